// DbfTable: the runtime's own sample files, tables we write read back, the header kept true, pack,
// zap, shared appends and bad input.
#include "samplefiles.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/os/filename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace xb;

namespace {

const QString kSample = QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample");

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

int errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Error& e) {
        EXPECT_FALSE(e.message().isEmpty());
        return e.number();
    }
    return 0;
}

Value dec(const char* text) { return Value(*Decimal::parse(std::string_view(text))); }

Value valueAt(const DbfTable& t, quint32 recno, const char* field)
{
    const QByteArray r = t.readRecord(recno);
    const int i = t.fieldIndex(QString::fromLatin1(field));
    EXPECT_GE(i, 0) << field;
    return t.value(r.constData(), i);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files written by the runtime

TEST(DbfSample, EveryTableReadsCompletely)
{
    QDir dir(kSample);
    QStringList files = dir.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.dbc")}, QDir::Files);
    ASSERT_GE(files.size(), 14);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        auto t = DbfTable::open(dir.filePath(name), DbfTable::Mode::ReadOnly);
        DbfTable::Scanner scan(*t);
        quint32 n = 0;
        while (const char* r = scan.next()) {
            ++n;
            for (int i = 0; i < t->userFieldCount(); ++i)
                t->value(r, i);
        }
        EXPECT_EQ(n, t->recordCount());
        EXPECT_EQ(t->headerLength(), 32 + 32 * t->fieldCount() + 1 + 263);
    }
}

TEST(DbfSample, HeaderAndFields)
{
    auto t = DbfTable::open(kSample + QStringLiteral("/orders.dbf"), DbfTable::Mode::ReadOnly);
    EXPECT_EQ(t->version(), 0x31);
    EXPECT_EQ(t->recordCount(), 830u);
    EXPECT_EQ(t->headerLength(), 776);
    EXPECT_EQ(t->recordLength(), 207);
    EXPECT_EQ(t->codePage().number(), 1252);
    EXPECT_EQ(t->backlink(), QStringLiteral("northwind.dbc"));
    EXPECT_TRUE(t->hasStructuralIndex());
    EXPECT_EQ(t->userFieldCount(), 14);
    EXPECT_EQ(t->fieldCount(), 15);
    const FieldDef& id = t->field(0);
    EXPECT_TRUE(id.autoIncrement());
    EXPECT_EQ(id.autoIncNext, 11078u);
    EXPECT_EQ(id.autoIncStep, 1);
    EXPECT_EQ(t->fieldIndex(u"shipregion"), 11);
    EXPECT_EQ(t->fieldIndex(u"_NullFlags"), -1);
    EXPECT_EQ(t->field(11).nullBit, 10); // the bits follow the nullable fields in order
    EXPECT_TRUE(t->field(14).system());
}

TEST(DbfSample, SpotValues)
{
    auto orders = DbfTable::open(kSample + QStringLiteral("/orders.dbf"), DbfTable::Mode::ReadOnly);
    EXPECT_EQ(valueAt(*orders, 1, "ORDERID"), Value::integer(10248));
    EXPECT_EQ(valueAt(*orders, 1, "CUSTOMERID"), Value(QStringLiteral("VINET")));
    EXPECT_EQ(valueAt(*orders, 1, "ORDERDATE"), Value::date(QDate(1996, 7, 4)));
    EXPECT_EQ(valueAt(*orders, 1, "FREIGHT"), Value::currency(323800));
    EXPECT_EQ(valueAt(*orders, 1, "SHIPREGION"), Value::null(Value::Type::Character));
    EXPECT_EQ(valueAt(*orders, 2, "SHIPNAME").toString().trimmed(), QStringLiteral("Toms Spezialitäten"));
    EXPECT_EQ(valueAt(*orders, 3, "SHIPREGION").toString().trimmed(), QStringLiteral("RJ"));

    auto details = DbfTable::open(kSample + QStringLiteral("/orderdetails.dbf"), DbfTable::Mode::ReadOnly);
    const Value disc = valueAt(*details, 2155, "DISCOUNT");
    EXPECT_EQ(disc.type(), Value::Type::Numeric);
    EXPECT_EQ(disc.toDecimal().scale(), 5);

    auto employees = DbfTable::open(kSample + QStringLiteral("/employees.dbf"), DbfTable::Mode::ReadOnly);
    EXPECT_TRUE(
        valueAt(*employees, 1, "NOTES").toString().startsWith(QStringLiteral("Education includes a BA in psychology")));
    EXPECT_EQ(valueAt(*employees, 1, "PHOTO").type(), Value::Type::Binary); // binary memo
    EXPECT_EQ(valueAt(*employees, 2, "REPORTSTO"), Value::integer(0));
    EXPECT_EQ(valueAt(*employees, 1, "BIRTHDATE"), Value::date(QDate(1968, 12, 8)));

    auto products = DbfTable::open(kSample + QStringLiteral("/products.dbf"), DbfTable::Mode::ReadOnly);
    int discontinued = 0;
    for (quint32 i = 1; i <= products->recordCount(); ++i)
        discontinued += valueAt(*products, i, "DISCONTINU").toBool();
    EXPECT_EQ(discontinued, 8);

    auto categories = DbfTable::open(kSample + QStringLiteral("/categories.dbf"), DbfTable::Mode::ReadOnly);
    const Value pic = valueAt(*categories, 1, "PICTURE");
    EXPECT_EQ(pic.type(), Value::Type::Binary);
    EXPECT_GT(pic.toBinary().size(), 1000);
    EXPECT_EQ(valueAt(*categories, 1, "DESCRIPTIO"),
              Value(QStringLiteral("Soft drinks, coffees, teas, beers, and ales")));

    // The container's own memo is .DCT.
    auto dbc = DbfTable::open(kSample + QStringLiteral("/northwind.dbc"), DbfTable::Mode::ReadOnly);
    EXPECT_TRUE(dbc->isDatabaseContainer());
    ASSERT_NE(dbc->memo(), nullptr);
    EXPECT_TRUE(dbc->memo()->path().endsWith(QStringLiteral("northwind.dct")));
}

TEST(DbfSample, CompanionsFoundRegardlessOfCase)
{
    EXPECT_TRUE(indexFileFor(kSample + QStringLiteral("/customers.dbf")).endsWith(QStringLiteral("/Customers.CDX")));
    EXPECT_TRUE(indexFileFor(kSample + QStringLiteral("/orders.dbf")).endsWith(QStringLiteral("/orders.cdx")));
    EXPECT_TRUE(findFileNoCase(kSample + QStringLiteral("/CUSTOMERS.DBF")).endsWith(QStringLiteral("/customers.dbf")));
    EXPECT_TRUE(findFileNoCase(kSample + QStringLiteral("/nothere.dbf")).isEmpty());
    auto t = DbfTable::open(kSample + QStringLiteral("/CATEGORIES.DBF"), DbfTable::Mode::ReadOnly);
    EXPECT_TRUE(t->path().endsWith(QStringLiteral("/categories.dbf")));
    EXPECT_TRUE(t->memo()->path().endsWith(QStringLiteral("/categories.fpt")));
}

// ---------------------------------------------------------------------------------------------
// Tables we write

namespace {

std::vector<FieldDef> everyType()
{
    return {
        FieldDef::make("NAZEV", 'C', 20),
        FieldDef::make("CASTKA", 'N', 12, 2, FieldDef::NullableFlag),
        FieldDef::make("KOEF", 'F', 10, 4),
        FieldDef::make("DATUM", 'D', 0, 0, FieldDef::NullableFlag),
        FieldDef::make("PLATI", 'L'),
        FieldDef::make("POZN", 'M', 0, 0, FieldDef::NullableFlag),
        FieldDef::make("POCET", 'I'),
        FieldDef::make("PODIL", 'B', 0, 3),
        FieldDef::make("CENA", 'Y'),
        FieldDef::make("ZMENA", 'T'),
        FieldDef::make("OBR", 'G'),
        FieldDef::make("ULICE", 'V', 30, 0, FieldDef::NullableFlag),
        FieldDef::make("KOD", 'Q', 8),
        FieldDef::make("DATA", 'W'),
        FieldDef::make("SUROVE", 'C', 6, 0, FieldDef::BinaryFlag),
    };
}

std::vector<Value> sampleRow()
{
    return {
        Value(QStringLiteral("Žluťoučký kůň")),
        dec("-12345.67"),
        dec("3.1416"),
        Value::date(QDate(2008, 1, 31)),
        Value::logical(true),
        Value(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.\r\nDruhý řádek")),
        Value::integer(-2147483647),
        Value::dbl(0.1),
        Value::currency(123456789),
        Value::dateTime({2454497, 45296789}),
        Value::binary(QByteArray("\x00\x01\x02object", 9)),
        Value(QStringLiteral("Národní třída")),
        Value::binary(QByteArray("\xff\x00\x7f", 3)),
        Value::binary(QByteArray(5000, 'x')),
        Value(QStringLiteral("a\xe9\xff")),
    };
}

} // namespace

TEST(DbfWrite, EveryTypeRoundTrips)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("vse.dbf"));
    const std::vector<Value> row = sampleRow();
    {
        auto t = DbfTable::create(path, everyType());
        EXPECT_EQ(t->version(), 0x32);
        EXPECT_EQ(t->codePage().number(), 1250);
        QByteArray r = t->blankRecord();
        for (int i = 0; i < int(row.size()); ++i)
            t->setValue(r.data(), i, row[size_t(i)]);
        EXPECT_EQ(t->appendRecord(r.constData()), 1u);
        EXPECT_EQ(t->appendRecord(t->blankRecord().constData()), 2u);
    }
    auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(t->fieldIndex(u"_NULLFLAGS"), -1);
    const QByteArray r = t->readRecord(1);
    for (int i = 0; i < int(row.size()); ++i) {
        SCOPED_TRACE(t->field(i).name.toStdString());
        Value expect = row[size_t(i)];
        if (i == 0) // padded to the width
            expect = Value(QStringLiteral("Žluťoučký kůň       "));
        if (i == 14)
            expect = Value(QStringLiteral("a\xe9\xff   "));
        EXPECT_EQ(t->value(r.constData(), i), expect) << t->value(r.constData(), i).debugText().toStdString();
    }
    // The blank record: blanks, zeros, and .NULL. in the nullable fields.
    const QByteArray b = t->readRecord(2);
    EXPECT_EQ(t->value(b.constData(), 0), Value(QString(20, u' ')));
    EXPECT_TRUE(t->value(b.constData(), 1).isNull());
    EXPECT_EQ(t->value(b.constData(), 2), Value(Decimal::fromMantissa(0, 4)));
    EXPECT_TRUE(t->value(b.constData(), 3).isNull());
    EXPECT_TRUE(t->value(b.constData(), 4).isEmptyLogical());
    EXPECT_EQ(t->value(b.constData(), 6), Value::integer(0));
    EXPECT_TRUE(t->value(b.constData(), 9).toDateTime().isEmpty());
    EXPECT_EQ(t->value(b.constData(), 10), Value::binary({}));
    EXPECT_TRUE(t->value(b.constData(), 11).isNull());
    EXPECT_EQ(t->value(b.constData(), 12), Value::binary({}));
}

TEST(DbfWrite, DecodingIntoOneRowGivesWhatAFreshDecodeGives)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("radek.dbf"));
    {
        auto t = DbfTable::create(path, everyType());
        QByteArray r = t->blankRecord();
        const std::vector<Value> row = sampleRow();
        for (int i = 0; i < int(row.size()); ++i)
            t->setValue(r.data(), i, row[size_t(i)]);
        t->appendRecord(r.constData());
        t->appendRecord(t->blankRecord().constData()); // nulls where the first has text
        r = t->blankRecord();
        t->setValue(r.data(), 0, Value(QStringLiteral("Ab")));
        t->setValue(r.data(), 11, Value(QStringLiteral("Krátká")));
        t->appendRecord(r.constData());
    }
    auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    std::vector<Value> row(size_t(t->userFieldCount()));
    std::vector<Value> kept; // copies taken before the row is decoded again
    for (quint32 recno : {1u, 2u, 3u, 1u, 3u}) {
        const QByteArray r = t->readRecord(recno);
        for (int i = 0; i < t->userFieldCount(); ++i) {
            SCOPED_TRACE(recno);
            SCOPED_TRACE(t->field(i).name.toStdString());
            t->value(r.constData(), i, row[size_t(i)]);
            EXPECT_EQ(row[size_t(i)], t->value(r.constData(), i));
        }
        if (recno == 1)
            kept = row;
    }
    EXPECT_EQ(kept[0], Value(QStringLiteral("Žluťoučký kůň       ")));
    EXPECT_EQ(kept[11], Value(QStringLiteral("Národní třída")));
}

TEST(DbfWrite, HeaderLayoutAndFlags)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("hlav.dbf"));
    DbfCreateOptions o;
    o.backlink = QStringLiteral("..\\data\\morvadel.dbc");
    o.structuralIndex = true;
    FieldDef id = FieldDef::make("ID", 'I', 0, 0, FieldDef::AutoIncFlag);
    id.autoIncNext = 5;
    id.autoIncStep = 3;
    DbfTable::create(path,
                     {id, FieldDef::make("JMENO", 'C', 10, 0, FieldDef::NullableFlag), FieldDef::make("TEXT", 'M')}, o);
    const QByteArray h = fileBytes(path);
    const int n = 4; // ID, JMENO, TEXT, _NullFlags
    ASSERT_EQ(h.size(), 32 + 32 * n + 1 + 263 + 1);
    EXPECT_EQ(uchar(h[0]), 0x31);
    EXPECT_EQ(qFromLittleEndian<quint32>(h.constData() + 4), 0u);
    EXPECT_EQ(qFromLittleEndian<quint16>(h.constData() + 8), 32 + 32 * n + 1 + 263);
    EXPECT_EQ(qFromLittleEndian<quint16>(h.constData() + 10), 1 + 4 + 10 + 4 + 1);
    EXPECT_EQ(uchar(h[28]), 0x03);
    EXPECT_EQ(uchar(h[29]), 0xC8);
    EXPECT_EQ(uchar(h[32 + 18]), 0x0C); // autoinc I fields are marked binary, as the runtime does
    EXPECT_EQ(qFromLittleEndian<quint32>(h.constData() + 32 + 19), 5u);
    EXPECT_EQ(uchar(h[32 + 23]), 3);
    EXPECT_EQ(QByteArray(h.constData() + 32 * 4, 10), QByteArray("_NullFlags"));
    EXPECT_EQ(uchar(h[32 * 4 + 11]), '0');
    EXPECT_EQ(uchar(h[32 * 4 + 18]), 0x05);
    EXPECT_EQ(uchar(h[32 + 32 * n]), 0x0D);
    EXPECT_EQ(QByteArray(h.constData() + 32 + 32 * n + 1), QByteArray("..\\data\\morvadel.dbc"));
    EXPECT_EQ(uchar(h[h.size() - 1]), 0x1A);
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("hlav.fpt"))));

    auto t = DbfTable::open(path, DbfTable::Mode::Exclusive);
    EXPECT_EQ(t->takeAutoIncrement(0), 5);
    EXPECT_EQ(t->takeAutoIncrement(0), 8);
    auto again = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(again->field(0).autoIncNext, 11u);
    t->setBacklink(QString());
    EXPECT_EQ(DbfTable::open(path, DbfTable::Mode::ReadOnly)->backlink(), QString());
}

TEST(DbfWrite, AppendKeepsCountDateAndEofByte)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("a.dbf"));
    auto t = DbfTable::create(path, {FieldDef::make("X", 'C', 3)});
    QByteArray r = t->blankRecord();
    for (int i = 0; i < 3; ++i) {
        t->setValue(r.data(), 0, Value(QString::number(i)));
        t->appendRecord(r.constData());
    }
    const QByteArray b = fileBytes(path);
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4), 3u);
    EXPECT_EQ(b.size(), t->headerLength() + 3 * 4 + 1);
    EXPECT_EQ(b.back(), 0x1A);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(uchar(b[1]), today.year() % 100);
    EXPECT_EQ(uchar(b[2]), today.month());
    EXPECT_EQ(uchar(b[3]), today.day());

    // Rewrite, delete mark, out-of-range records.
    t->setValue(r.data(), 0, Value(QStringLiteral("xyz")));
    DbfTable::setDeleted(r.data(), true);
    t->writeRecord(2, r.constData());
    const QByteArray back = t->readRecord(2);
    EXPECT_TRUE(DbfTable::isDeleted(back.constData()));
    EXPECT_EQ(t->value(back.constData(), 0), Value(QStringLiteral("xyz")));
    EXPECT_EQ(errorOf([&] { t->readRecord(4); }), err::RecordOutOfRange);
    EXPECT_EQ(errorOf([&] { t->readRecord(0); }), err::RecordOutOfRange);
    EXPECT_EQ(errorOf([&] { t->writeRecord(4, r.constData()); }), err::RecordOutOfRange);
}

qint64 g_now = 0;
qint64 fakeNow() { return g_now; }

// A table kept open across midnight: the write after it dates the header with the new day, and
// an append's date follows the clock whichever way it goes.
TEST(DbfWrite, TheHeaderDateFollowsTheDayOfEachWrite)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("d.dbf"));
    auto at = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
    };
    auto headerDay = [&] {
        const QByteArray b = fileBytes(path);
        return QDate(2000 + uchar(b[1]), uchar(b[2]), uchar(b[3]));
    };
    g_now = at(2008, 3, 31, 23, 59);
    DbfTable::setClockForTests(fakeNow);
    auto t = DbfTable::create(path, {FieldDef::make("X", 'C', 3)});
    const QByteArray r = t->blankRecord();
    t->appendRecord(r.constData());
    EXPECT_EQ(headerDay(), QDate(2008, 3, 31));
    const struct
    {
        qint64 now;
        bool append;
        QDate day;
    } steps[] = {
        {at(2008, 3, 31, 23, 59) + 50000, false, QDate(2008, 3, 31)},
        {at(2008, 4, 1, 0, 0) + 500, false, QDate(2008, 4, 1)},
        {at(2008, 4, 1, 18, 0), false, QDate(2008, 4, 1)},
        {at(2008, 3, 30, 12, 0), true, QDate(2008, 3, 30)}, // the clock set back
        {at(2009, 1, 2, 8, 0), false, QDate(2009, 1, 2)},
    };
    for (const auto& s : steps) {
        g_now = s.now;
        if (s.append)
            t->appendRecord(r.constData());
        else
            t->writeRecord(1, r.constData());
        EXPECT_EQ(headerDay(), s.day) << s.now;
        EXPECT_EQ(t->lastUpdate(), s.day);
    }
    DbfTable::setClockForTests(nullptr);
}

TEST(DbfWrite, SharedAppendsSeeEachOther)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("s.dbf"));
    DbfTable::create(path, {FieldDef::make("X", 'C', 3)});
    auto a = DbfTable::open(path, DbfTable::Mode::Shared);
    auto b = DbfTable::open(path, DbfTable::Mode::Shared);
    QByteArray r = a->blankRecord();
    a->setValue(r.data(), 0, Value(QStringLiteral("aaa")));
    EXPECT_EQ(a->appendRecord(r.constData()), 1u);
    b->setValue(r.data(), 0, Value(QStringLiteral("bbb")));
    EXPECT_EQ(b->appendRecord(r.constData()), 2u); // not over a's record
    EXPECT_EQ(a->recordCount(), 1u);
    EXPECT_EQ(a->refreshHeader(), 2u);
    EXPECT_EQ(valueAt(*a, 1, "X"), Value(QStringLiteral("aaa")));
    EXPECT_EQ(valueAt(*a, 2, "X"), Value(QStringLiteral("bbb")));
}

TEST(DbfWrite, EncodingRefusalsLeaveTheBufferAlone)
{
    QTemporaryDir tmp;
    auto t = DbfTable::create(tmp.filePath(QStringLiteral("e.dbf")),
                              {FieldDef::make("N", 'N', 6, 2), FieldDef::make("C", 'C', 4), FieldDef::make("I", 'I'),
                               FieldDef::make("D", 'D'), FieldDef::make("Y", 'Y'), FieldDef::make("L", 'L'),
                               FieldDef::make("NN", 'N', 3, 0, FieldDef::NullableFlag)});
    struct Case
    {
        int field;
        Value value;
        int error; // 0 = accepted
    };
    const Case cases[] = {
        {0, dec("999.99"), 0},
        {0, dec("-99.99"), 0},
        {0, dec("1000"), err::NumericOverflow},
        {0, dec("-100"), err::NumericOverflow},
        {0, dec("999.995"), err::NumericOverflow}, // rounds up past the width
        {0, Value::dbl(1e300), err::NumericOverflow},
        {0, Value::integer(12), 0},
        {0, Value(QStringLiteral("12")), err::DataTypeMismatch},
        {0, Value::null(Value::Type::Numeric), err::NullNotAllowed}, // not nullable
        {6, Value::null(Value::Type::Numeric), 0},
        {6, Value::integer(-99), 0},
        {6, Value::integer(1000), err::NumericOverflow},
        {1, Value(QStringLiteral("delší text")), 0}, // cut to the width as the runtime does
        {1, Value::integer(1), err::DataTypeMismatch},
        {2, dec("2147483647.4"), 0},
        {2, dec("2147483648"), err::NumericOverflow},
        {2, Value::dbl(-2147483649.0), err::NumericOverflow},
        {3, Value::logical(true), err::DataTypeMismatch},
        {3, Value::date(QDate()), 0},
        {4, dec("922337203685477.5807"), 0},
        {4, dec("922337203685477.5808"), err::NumericOverflow},
        {5, Value::integer(1), err::DataTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(t->field(c.field).name, c.value.debugText()).toStdString());
        QByteArray r = t->blankRecord();
        const QByteArray before = r;
        const int e = errorOf([&] { t->setValue(r.data(), c.field, c.value); });
        EXPECT_EQ(e, c.error);
        if (e) {
            EXPECT_EQ(r, before);
        }
    }
    QByteArray r = t->blankRecord();
    t->setValue(r.data(), 0, dec("-1.5"));
    EXPECT_EQ(QByteArray(r.constData() + 1, 6), QByteArray(" -1.50"));
    t->setValue(r.data(), 1, Value(QStringLiteral("delší text")));
    EXPECT_EQ(t->value(r.constData(), 1), Value(QStringLiteral("delš")));
    t->setValue(r.data(), 2, dec("2.5"));
    EXPECT_EQ(t->value(r.constData(), 2), Value::integer(3));
    t->setValue(r.data(), 4, dec("0.00005"));
    EXPECT_EQ(t->value(r.constData(), 4), Value::currency(1));
}

TEST(DbfWrite, NumericTextReadsExactly)
{
    QTemporaryDir tmp;
    auto t = DbfTable::create(tmp.filePath(QStringLiteral("n.dbf")), {FieldDef::make("N", 'N', 12, 3)});
    struct Case
    {
        const char* stored;
        const char* expect;
    };
    const Case cases[] = {
        {"    2344.175", "2344.175"}, {"            ", "0.000"},  {"      -0.001", "-0.001"}, {"          .5", "0.500"},
        {"************", "0.000"},    {"12          ", "12.000"}, {"  1.2.3     ", "1.200"},
    };
    for (const Case& c : cases) {
        QByteArray r = t->blankRecord();
        std::memcpy(r.data() + 1, c.stored, 12);
        const Value v = t->value(r.constData(), 0);
        EXPECT_EQ(v.toDecimal().toString(), c.expect) << c.stored;
        EXPECT_EQ(v.toDecimal().scale(), 3);
    }
    // A wide field of another writer with nearly all of it decimals: the digits read must not
    // overflow when they are scaled to the field's decimals.
    const QString wpath = tmp.filePath(QStringLiteral("w.dbf"));
    {
        auto w = DbfTable::create(wpath, {FieldDef::make("N", 'C', 32)});
        QByteArray r = w->blankRecord();
        w->setValue(r.data(), 0, Value(QString(32, u'9')));
        w->appendRecord(r.constData());
    }
    QByteArray bytes = fileBytes(wpath);
    bytes[32 + 11] = 'N';
    bytes[32 + 17] = 30;
    writeBytes(wpath, bytes);
    auto w = DbfTable::open(wpath, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(valueAt(*w, 1, "N").toDecimal().toString(), std::string(32, '9'));
}

TEST(DbfWrite, CodePagesOfText)
{
    QTemporaryDir tmp;
    const QString text = QStringLiteral("Řeřicha ČŠŽ ďťň ů");
    struct Case
    {
        quint8 mark;
        int number;
        char r; // the byte of 'Ř'
    };
    const Case cases[] = {{0xC8, 1250, char(0xD8)}, {0x64, 852, char(0xFC)}, {0x68, 895, char(0x9E)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        DbfCreateOptions o;
        o.codePageMark = c.mark;
        const QString path = tmp.filePath(QStringLiteral("cp%1.dbf").arg(c.number));
        {
            auto t = DbfTable::create(path, {FieldDef::make("T", 'C', 20), FieldDef::make("M", 'M')}, o);
            QByteArray r = t->blankRecord();
            t->setValue(r.data(), 0, Value(text));
            t->setValue(r.data(), 1, Value(text));
            EXPECT_EQ(r[1], c.r);
            t->appendRecord(r.constData());
        }
        auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
        EXPECT_EQ(t->codePage().number(), c.number);
        EXPECT_EQ(valueAt(*t, 1, "T").toString().trimmed(), text);
        EXPECT_EQ(valueAt(*t, 1, "M").toString(), text);
    }
}

TEST(DbfWrite, NameCaseOfExistingFilesIsKept)
{
    QTemporaryDir tmp;
    DbfTable::create(tmp.filePath(QStringLiteral("Byty.DBF")), {FieldDef::make("X", 'M')});
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("Byty.FPT"))));
    // Written over through another spelling: the same two files, no new ones.
    DbfTable::create(tmp.filePath(QStringLiteral("byty.dbf")), {FieldDef::make("Y", 'M')});
    QStringList names = QDir(tmp.path()).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Byty.DBF"), QStringLiteral("Byty.FPT")}));
    auto t = DbfTable::open(tmp.filePath(QStringLiteral("BYTY.dbf")), DbfTable::Mode::ReadOnly);
    EXPECT_EQ(t->fieldIndex(u"y"), 0);
}

TEST(DbfWrite, BadFieldListsAreRefused)
{
    QTemporaryDir tmp;
    const std::vector<std::vector<FieldDef>> lists = {
        {},
        {FieldDef::make("", 'C', 5)},
        {FieldDef::make("JMENOPRILISDLOUHE", 'C', 5)},
        {FieldDef::make("ŘADA", 'C', 5)},
        {FieldDef::make("A", 'C', 5), FieldDef::make("a", 'N', 5)},
        {FieldDef::make("A", 'X', 5)},
        {FieldDef::make("A", 'C', 0)},
        {FieldDef::make("A", 'C', 255)},
        {FieldDef::make("A", 'N', 21)},
        {FieldDef::make("A", 'N', 5, 4)},
        {FieldDef::make("A", 'C', 5, 0, FieldDef::AutoIncFlag)},
    };
    for (const auto& fields : lists) {
        EXPECT_EQ(errorOf([&] { DbfTable::create(tmp.filePath(QStringLiteral("bad.dbf")), fields); }), err::NotATable);
        EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("bad.dbf"))));
    }
}

// ---------------------------------------------------------------------------------------------
// Pack and zap

TEST(DbfPack, KeepsLiveRecordsAndCompactsMemos)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("p.dbf"));
    auto t = DbfTable::create(path, {FieldDef::make("K", 'I'), FieldDef::make("M", 'M')});
    QByteArray r = t->blankRecord();
    for (int i = 1; i <= 10; ++i) {
        r = t->blankRecord();
        t->setValue(r.data(), 0, Value::integer(i));
        t->setValue(r.data(), 1, Value(QStringLiteral("memo %1 ").arg(i).repeated(i * 10)));
        DbfTable::setDeleted(r.data(), i % 3 == 0);
        t->appendRecord(r.constData());
    }
    // A memo that grows is appended; its old blocks become garbage that pack removes.
    r = t->readRecord(1);
    t->setValue(r.data(), 1, Value(QString(3000, u'g')));
    t->writeRecord(1, r.constData());
    const qint64 memoBefore = QFileInfo(tmp.filePath(QStringLiteral("p.fpt"))).size();

    const std::vector<quint32> map = t->pack();
    ASSERT_EQ(map.size(), 11u);
    const std::vector<quint32> expect = {0, 1, 2, 0, 3, 4, 0, 5, 6, 0, 7};
    EXPECT_EQ(map, expect);
    EXPECT_EQ(t->recordCount(), 7u);
    EXPECT_LT(QFileInfo(tmp.filePath(QStringLiteral("p.fpt"))).size(), memoBefore);
    for (int old = 1; old <= 10; ++old) {
        if (!map[size_t(old)])
            continue;
        const QByteArray rec = t->readRecord(map[size_t(old)]);
        EXPECT_EQ(t->value(rec.constData(), 0), Value::integer(old));
        const QString m = old == 1 ? QString(3000, u'g') : QStringLiteral("memo %1 ").arg(old).repeated(old * 10);
        EXPECT_EQ(t->value(rec.constData(), 1), Value(m));
    }
    QStringList names = QDir(tmp.path()).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("p.dbf"), QStringLiteral("p.fpt")})); // no temporary left
    // Reopened from disk it is the same.
    auto again = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(again->recordCount(), 7u);
    EXPECT_EQ(QFileInfo(path).size(), again->headerLength() + 7 * again->recordLength() + 1);
}

// Other users of a shared folder keep their access to a packed table and its memo.
TEST(DbfPack, KeepsTheFilesPermissions)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("s.dbf"));
    const QString memo = tmp.filePath(QStringLiteral("s.fpt"));
    const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                        QFile::WriteGroup | QFile::ReadOther;
    {
        auto t = DbfTable::create(path, {FieldDef::make("K", 'I'), FieldDef::make("M", 'M')});
        for (int i = 1; i <= 3; ++i) {
            QByteArray r = t->blankRecord();
            t->setValue(r.data(), 0, Value::integer(i));
            t->setValue(r.data(), 1, Value(QStringLiteral("poznámka %1").arg(i)));
            DbfTable::setDeleted(r.data(), i == 2);
            t->appendRecord(r.constData());
        }
    }
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ASSERT_TRUE(QFile::setPermissions(memo, shared));
    auto t = DbfTable::open(path, DbfTable::Mode::Exclusive);
    t->pack();
    EXPECT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(QFile::permissions(path), shared);
    EXPECT_EQ(QFile::permissions(memo), shared);
}

TEST(DbfPack, NeedsExclusiveUseAndZapEmpties)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("z.dbf"));
    {
        auto t = DbfTable::create(path, {FieldDef::make("M", 'M')});
        QByteArray r = t->blankRecord();
        t->setValue(r.data(), 0, Value(QStringLiteral("x")));
        t->appendRecord(r.constData());
    }
    auto shared = DbfTable::open(path, DbfTable::Mode::Shared);
    EXPECT_EQ(errorOf([&] { shared->pack(); }), err::FileInUse);
    EXPECT_EQ(errorOf([&] { shared->zap(); }), err::FileInUse);
    auto ro = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(errorOf([&] { ro->appendRecord(ro->blankRecord().constData()); }), err::TableReadOnly);
    shared.reset();
    ro.reset();
    auto t = DbfTable::open(path, DbfTable::Mode::Exclusive);
    t->zap();
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_EQ(QFileInfo(path).size(), t->headerLength() + 1);
    EXPECT_EQ(QFileInfo(tmp.filePath(QStringLiteral("z.fpt"))).size(), 512);
    EXPECT_EQ(t->memo()->nextFreeBlock(), 8u);
}

// ---------------------------------------------------------------------------------------------
// Older versions

TEST(DbfOld, FoxPro2MemoPointersAreDigits)
{
    QTemporaryDir tmp;
    DbfCreateOptions o;
    o.version = 0xF5;
    o.codePageMark = 0x64;
    const QString path = tmp.filePath(QStringLiteral("f2.dbf"));
    {
        auto t = DbfTable::create(path, {FieldDef::make("C", 'C', 5), FieldDef::make("M", 'M')}, o);
        EXPECT_EQ(t->headerLength(), 32 + 64 + 1);
        QByteArray r = t->blankRecord();
        EXPECT_EQ(QByteArray(r.constData() + 6, 10), QByteArray(10, ' '));
        t->setValue(r.data(), 1, Value(QStringLiteral("Žába")));
        EXPECT_EQ(QByteArray(r.constData() + 6, 10), QByteArray("         8"));
        t->appendRecord(r.constData());
    }
    auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(valueAt(*t, 1, "M"), Value(QStringLiteral("Žába")));
    EXPECT_EQ(t->backlink(), QString());
    // VFP types do not exist there.
    EXPECT_EQ(errorOf([&] { DbfTable::create(tmp.filePath(QStringLiteral("x.dbf")), {FieldDef::make("I", 'I')}, o); }),
              err::NotATable);
}

TEST(DbfOld, DBaseIIIWithDbtMemo)
{
    // A small dBase III table with a DBT memo, as its writers lay it out.
    QTemporaryDir tmp;
    QByteArray h(32 + 64 + 1, '\0');
    h[0] = char(0x83);
    h[1] = 95;
    h[2] = 6;
    h[3] = 1;
    qToLittleEndian<quint32>(2, h.data() + 4);
    qToLittleEndian<quint16>(quint16(h.size()), h.data() + 8);
    qToLittleEndian<quint16>(1 + 4 + 10, h.data() + 10);
    std::memcpy(h.data() + 32, "NAME", 4);
    h[32 + 11] = 'C';
    h[32 + 16] = 4;
    std::memcpy(h.data() + 64, "NOTE", 4);
    h[64 + 11] = 'M';
    h[64 + 16] = 10;
    h[96] = 0x0D;
    h += QByteArray(" abcd         1 efgh          ") + char(0x1A);
    writeBytes(tmp.filePath(QStringLiteral("old.dbf")), h);
    QByteArray dbt(512, '\0');
    qToLittleEndian<quint32>(2, dbt.data());
    dbt[16] = 3;
    dbt += QByteArray("first memo\r\nline") + char(0x1A) + char(0x1A);
    writeBytes(tmp.filePath(QStringLiteral("OLD.DBT")), dbt);

    auto t = DbfTable::open(tmp.filePath(QStringLiteral("old.dbf")), DbfTable::Mode::ReadOnly);
    EXPECT_EQ(t->lastUpdate(), QDate(1995, 6, 1));
    ASSERT_NE(t->memo(), nullptr);
    EXPECT_EQ(t->memo()->format(), MemoFile::Format::Dbt);
    EXPECT_EQ(valueAt(*t, 1, "NOTE"), Value(QStringLiteral("first memo\r\nline")));
    EXPECT_EQ(valueAt(*t, 2, "NOTE"), Value(QString()));
    EXPECT_EQ(valueAt(*t, 2, "NAME"), Value(QStringLiteral("efgh")));
}

// ---------------------------------------------------------------------------------------------
// Bad input: an error with a message, never a crash, never a write

namespace {

QByteArray goodTable(const QString& dir)
{
    const QString path = dir + QStringLiteral("/good.dbf");
    auto t = DbfTable::create(path, {FieldDef::make("A", 'C', 4), FieldDef::make("M", 'M'),
                                     FieldDef::make("N", 'N', 5, 0, FieldDef::NullableFlag)});
    QByteArray r = t->blankRecord();
    t->setValue(r.data(), 0, Value(QStringLiteral("abcd")));
    t->setValue(r.data(), 1, Value(QStringLiteral("memo text")));
    t->appendRecord(r.constData());
    t->appendRecord(r.constData());
    t.reset();
    return fileBytes(path);
}

} // namespace

TEST(DbfCorrupt, HeaderFaultsAreErrors)
{
    QTemporaryDir tmp;
    const QByteArray good = goodTable(tmp.path());
    const int hl = qFromLittleEndian<quint16>(good.constData() + 8);
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        int error;
    };
    const Case cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, err::NotATable},
        {"cut in the header", [](QByteArray& b) { b.truncate(40); }, err::NotATable},
        {"cut in the records", [&](QByteArray& b) { b.truncate(hl + 10); }, err::TableCorrupt},
        {"count past the end", [](QByteArray& b) { qToLittleEndian<quint32>(1000, b.data() + 4); }, err::TableCorrupt},
        {"huge count", [](QByteArray& b) { qToLittleEndian<quint32>(0xFFFFFFFF, b.data() + 4); }, err::TableCorrupt},
        {"header length past the end", [](QByteArray& b) { qToLittleEndian<quint16>(60000, b.data() + 8); },
         err::NotATable},
        {"header length too small", [](QByteArray& b) { qToLittleEndian<quint16>(20, b.data() + 8); }, err::NotATable},
        {"record length too short", [](QByteArray& b) { qToLittleEndian<quint16>(5, b.data() + 10); }, err::NotATable},
        {"record length zero", [](QByteArray& b) { qToLittleEndian<quint16>(0, b.data() + 10); }, err::NotATable},
        {"unknown field type", [](QByteArray& b) { b[32 + 11] = 'X'; }, err::NotATable},
        {"unknown version", [](QByteArray& b) { b[0] = char(0x8B); }, err::NotATable},
        {"unknown code page", [](QByteArray& b) { b[29] = char(0x65); }, err::NotATable},
        {"no terminator", [&](QByteArray& b) { std::memset(b.data() + 32, 'A', size_t(hl - 32)); }, err::NotATable},
        {"memo field width", [](QByteArray& b) { b[64 + 16] = 7; }, err::NotATable},
        {"date width", [](QByteArray& b) { b[64 + 11] = 'D'; }, err::NotATable},
        {"more decimals than width", [](QByteArray& b) { b[96 + 17] = 6; }, err::NotATable},
        {"null flags too narrow",
         [](QByteArray& b) {
             b[96 + 18] = 0x00;
             b[64 + 18] = 0x02;
             b[32 + 18] = 0x02;
             b[128 + 16] = 0;
         },
         err::NotATable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        c.damage(bytes);
        const QString path = tmp.filePath(QStringLiteral("bad.dbf"));
        writeBytes(path, bytes);
        QFile::copy(tmp.filePath(QStringLiteral("good.fpt")), tmp.filePath(QStringLiteral("bad.fpt")));
        EXPECT_EQ(errorOf([&] { DbfTable::open(path, DbfTable::Mode::Shared); }), c.error);
        EXPECT_EQ(fileBytes(path), bytes);
        QFile::remove(tmp.filePath(QStringLiteral("bad.fpt")));
    }
}

TEST(DbfCorrupt, MemoFaultsAreErrors)
{
    QTemporaryDir tmp;
    const QByteArray good = goodTable(tmp.path());
    const QByteArray memo = fileBytes(tmp.filePath(QStringLiteral("good.fpt")));
    const QString path = tmp.filePath(QStringLiteral("good.dbf"));
    // Missing memo file.
    QFile::remove(tmp.filePath(QStringLiteral("good.fpt")));
    EXPECT_EQ(errorOf([&] { DbfTable::open(path, DbfTable::Mode::ReadOnly); }), err::MemoFileMissing);

    struct Case
    {
        const char* what;
        std::function<void(QByteArray& dbf, QByteArray& fpt)> damage;
        int openError;
        int readError;
    };
    const int hl = qFromLittleEndian<quint16>(good.constData() + 8);
    const Case cases[] = {
        {"pointer past the end",
         [&](QByteArray& d, QByteArray&) { qToLittleEndian<quint32>(100000, d.data() + hl + 5); }, 0,
         err::MemoFileMissing},
        {"pointer into the header", [&](QByteArray& d, QByteArray&) { qToLittleEndian<quint32>(2, d.data() + hl + 5); },
         0, err::MemoFileMissing},
        {"length past the end",
         [](QByteArray&, QByteArray& f) { qToBigEndian<quint32>(0x7FFFFFFF, f.data() + 512 + 4); }, 0,
         err::MemoFileMissing},
        {"memo cut in the value", [](QByteArray&, QByteArray& f) { f.truncate(512 + 10); }, 0, err::MemoFileMissing},
        {"memo header cut", [](QByteArray&, QByteArray& f) { f.truncate(100); }, err::MemoFileMissing, 0},
        {"block size zero",
         [](QByteArray&, QByteArray& f) {
             f[6] = 0;
             f[7] = 0;
         },
         err::MemoFileMissing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray d = good, f = memo;
        c.damage(d, f);
        writeBytes(path, d);
        writeBytes(tmp.filePath(QStringLiteral("good.fpt")), f);
        std::unique_ptr<DbfTable> t;
        EXPECT_EQ(errorOf([&] { t = DbfTable::open(path, DbfTable::Mode::Shared); }), c.openError);
        if (t) {
            const QByteArray r = t->readRecord(1);
            EXPECT_EQ(errorOf([&] { t->value(r.constData(), 1); }), c.readError);
            EXPECT_EQ(t->value(r.constData(), 0), Value(QStringLiteral("abcd")));
        }
        EXPECT_EQ(fileBytes(path), d);
        EXPECT_EQ(fileBytes(tmp.filePath(QStringLiteral("good.fpt"))), f);
    }
}

TEST(DbfCorrupt, MissingAndUnreadableFiles)
{
    QTemporaryDir tmp;
    EXPECT_EQ(errorOf([&] { DbfTable::open(tmp.filePath(QStringLiteral("none.dbf"))); }), err::FileNotFound);
    goodTable(tmp.path());
    QFile::setPermissions(tmp.filePath(QStringLiteral("good.dbf")), QFile::ReadOwner);
    if (QFileInfo(tmp.filePath(QStringLiteral("good.dbf"))).isWritable())
        GTEST_SKIP() << "running as a user who can write anything";
    EXPECT_EQ(errorOf([&] { DbfTable::open(tmp.filePath(QStringLiteral("good.dbf")), DbfTable::Mode::Shared); }),
              err::FileAccessDenied);
    EXPECT_EQ(errorOf([&] { DbfTable::open(tmp.filePath(QStringLiteral("good.dbf")), DbfTable::Mode::ReadOnly); }), 0);
}
