// xbtool dump writes its lines straight from the record bytes; here its output is compared byte for
// byte with the lines the tool wrote before, through Value and a text stream (kept below as the
// reference), on tables of every field type, nulls, Czech text, odd bytes and deleted rows.
#include "xbase/dbf/dbftable.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace xb;

namespace {

// ---- the reference: the dump as the tool wrote it through Value -----------------------------

void jsonString(QTextStream& out, const QString& s)
{
    out << '"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\n': out << "\\n"; break;
        case '\r': out << "\\r"; break;
        case '\t': out << "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out << QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out << c;
        }
    }
    out << '"';
}

void jsonValue(QTextStream& out, const Value& v)
{
    using T = Value::Type;
    if (v.isNull()) {
        out << "null";
        return;
    }
    switch (v.type()) {
    case T::Null: out << "null"; break;
    case T::Character: jsonString(out, v.toString()); break;
    case T::Numeric: out << v.toDecimal().toQString(); break;
    case T::Integer: out << v.toInt(); break;
    case T::Double:
        if (std::isfinite(v.toDouble())) {
            char buf[32];
            const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble());
            out << QLatin1String(buf, res.ptr - buf);
        } else
            jsonString(out, QString::number(v.toDouble()));
        break;
    case T::Currency: out << Decimal::fromMantissa(v.toCurrency(), 4).toQString(); break;
    case T::Date: jsonString(out, v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QString()); break;
    case T::DateTime: {
        const DateTime dt = v.toDateTime();
        jsonString(out,
                   dt.isEmpty() ? QString() : dt.toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        break;
    }
    case T::Logical: out << (v.toBool() ? "true" : "false"); break;
    case T::Binary: jsonString(out, QString::fromLatin1(v.toBinary().toBase64())); break;
    }
}

// The reference output of a whole table; a table that ends inside a record gives the lines read
// before the failure, as the tool's output did.
QByteArray referenceDump(const QString& path)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    DbfTable::Scanner scan(*t);
    try {
        while (const char* r = scan.next()) {
            out << "{\"_deleted\": " << (DbfTable::isDeleted(r) ? "true" : "false");
            for (int i = 0; i < t->userFieldCount(); ++i) {
                out << ", ";
                jsonString(out, t->field(i).name);
                out << ": ";
                jsonValue(out, t->value(r, i));
            }
            out << "}\n";
        }
    } catch (const Error&) {
    }
    out.flush();
    return bytes;
}

struct ToolRun
{
    int code;
    QByteArray out;
    QByteArray err;
};

ToolRun dump(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(MORVADEL_PROGRAM_DIR "/xbtool"), {QStringLiteral("dump"), path});
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// ---- the tables ------------------------------------------------------------------------------

// Stored bytes the readers must take as they are, traps included: numbers with a second point,
// stars of an overflow, a lone sign, NUL padding; impossible, blank and early dates.
const char* const kNumbers[] = {"   12.50", "   -0.00", "     .5 ", "1.2.3   ", "********", "        ",
                                "+0000012", "- 5     ", "12abc   ", "00000000", "-.      ", "  1e5   ",
                                ".       ", "-0000.01", "99999.99", "-9999.99", "  0.0005", "  007.10"};
const char* const kDates[] = {"20240229", "20230229", "19000229", "20000229", "00000000", "05000101", "20231301",
                              "20230132", "        ", "2023-1-1", "99991231", "00010101", "20101231", "1999\0\0\0\0"};
const char kLogicals[] = "TF? yYnNxt";
const char* const kTexts[] = {"Příliš žluťoučký kůň úpěl ďábelské ódy",
                              "ŘEŽU ČÁP Ťuk Ďas Ň",
                              "\"uvozovky\" a \\lomítko\\",
                              "řádek\nnový\r\ttab",
                              "",
                              "   "};

void putRaw(char* record, const FieldDef& f, const char* bytes, size_t size)
{
    std::memset(record + f.offset, ' ', size_t(f.width));
    std::memcpy(record + f.offset, bytes, std::min(size, size_t(f.width)));
}

// A table of every type the version allows, `rows` rows from a fixed seed: values through the
// engine where it accepts them, raw bytes where a file from elsewhere may hold anything.
void writeTable(const QString& path, quint8 version, quint8 codePage, int rows)
{
    const bool vfp = version == 0;
    const quint8 nul = vfp ? FieldDef::NullableFlag : 0;
    std::vector<FieldDef> fields = {
        FieldDef::make("TEXT", 'C', 24, 0, nul),  FieldDef::make("BYTES", 'C', 12, 0, FieldDef::BinaryFlag),
        FieldDef::make("AMOUNT", 'N', 8, 2, nul), FieldDef::make("WHOLE", 'N', 20, 0),
        FieldDef::make("FINE", 'N', 20, 18),      FieldDef::make("FLOAT", 'F', 8, 3),
        FieldDef::make("DAY", 'D', 8, 0, nul),    FieldDef::make("FLAG", 'L', 1, 0, nul),
        FieldDef::make("NOTE", 'M', 4, 0, nul),
    };
    if (vfp) {
        for (const FieldDef& f :
             {FieldDef::make("SHORT", 'V', 10, 0, nul), FieldDef::make("RAWV", 'V', 6, 0, FieldDef::BinaryFlag),
              FieldDef::make("COUNT", 'I', 4, 0, nul), FieldDef::make("REAL", 'B', 8, 2, nul),
              FieldDef::make("MONEY", 'Y', 8, 4, nul), FieldDef::make("STAMP", 'T', 8, 0, nul),
              FieldDef::make("BLOB", 'M', 4, 0, FieldDef::BinaryFlag | nul), FieldDef::make("PICT", 'G', 4, 0),
              FieldDef::make("WIDE", 'W', 4, 0), FieldDef::make("VARB", 'Q', 8, 0, nul)})
            fields.push_back(f);
    }
    DbfCreateOptions options;
    options.version = version;
    options.codePageMark = codePage;
    auto t = DbfTable::create(path, fields, options);
    std::mt19937 rng(uint32_t(codePage) * 7 + version);
    auto rnd = [&](size_t n) { return size_t(rng() % n); };
    auto randomBytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(rng());
        return b;
    };
    const double doubles[] = {0.0,
                              -0.0,
                              1.5,
                              -1e300,
                              5e-324,
                              0.1,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (int row = 0; row < rows; ++row) {
        QByteArray rec = t->blankRecord();
        char* r = rec.data();
        auto f = [&](const char* name) { return t->fieldIndex(QString::fromLatin1(name)); };
        auto def = [&](const char* name) -> const FieldDef& { return t->field(f(name)); };
        // The blank record is .NULL. in every nullable field: each one takes an empty value first,
        // so that the bytes written below are what the readers see.
        for (int i = 0; i < t->userFieldCount(); ++i) {
            using T = Value::Type;
            const FieldDef& d = t->field(i);
            if (!d.nullable())
                continue;
            switch (d.valueType()) {
            case T::Character: t->setValue(r, i, Value(QString())); break;
            case T::Numeric: t->setValue(r, i, Value(Decimal())); break;
            case T::Integer: t->setValue(r, i, Value::integer(0)); break;
            case T::Double: t->setValue(r, i, Value::dbl(0)); break;
            case T::Currency: t->setValue(r, i, Value::currency(0)); break;
            case T::Date: t->setValue(r, i, Value::date(QDate())); break;
            case T::DateTime: t->setValue(r, i, Value::dateTime({})); break;
            case T::Logical: t->setValue(r, i, Value::logical(false)); break;
            default: t->setValue(r, i, Value::binary({})); break;
            }
        }
        // Text: Czech through the code page, or any byte at all as another writer may leave it.
        if (row % 3 == 0)
            putRaw(r, def("TEXT"), randomBytes(24).constData(), 24);
        else
            t->setValue(r, f("TEXT"), Value(QString::fromUtf8(kTexts[rnd(std::size(kTexts))])));
        putRaw(r, def("BYTES"), randomBytes(12).constData(), 12);
        putRaw(r, def("AMOUNT"), kNumbers[rnd(std::size(kNumbers))], 8);
        const QByteArray whole = QByteArray::number(qint64(rng()) * qint64(rng()) * (row % 2 ? -1 : 1));
        putRaw(r, def("WHOLE"), whole.rightJustified(20).constData(), 20);
        const QByteArray fine = "0." + QByteArray::number(rng()).rightJustified(18, '0');
        putRaw(r, def("FINE"), fine.rightJustified(20).constData(), 20);
        putRaw(r, def("FLOAT"), kNumbers[rnd(std::size(kNumbers))], 8);
        putRaw(r, def("DAY"), kDates[rnd(std::size(kDates))], 8);
        r[def("FLAG").offset] = kLogicals[rnd(std::size(kLogicals) - 1)];
        if (row % 4 == 0) {
            // Memo text of any byte, written as the memo file stores it.
            const quint32 block = t->memo()->write(randomBytes(int(rnd(300))), MemoFile::Text);
            t->setMemoPointer(r, f("NOTE"), block);
        } else if (row % 4 == 1) {
            t->setValue(r, f("NOTE"), Value(QString::fromUtf8(kTexts[rnd(std::size(kTexts))]).repeated(int(rnd(5)))));
        }
        if (vfp) {
            t->setValue(r, f("SHORT"), Value(QString::fromUtf8(kTexts[rnd(std::size(kTexts))]).left(int(rnd(11)))));
            t->setValue(r, f("RAWV"), Value(QString::fromLatin1(randomBytes(int(rnd(7))))));
            const qint32 counts[] = {0, -1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                                     qint32(rng())};
            t->setValue(r, f("COUNT"), Value::integer(counts[rnd(std::size(counts))]));
            t->setValue(r, f("REAL"),
                        Value::dbl(row % 5 == 4 ? std::bit_cast<double>(quint64(rng()) << 32 | rng())
                                                : doubles[rnd(std::size(doubles))]));
            t->setValue(r, f("MONEY"), Value::currency(qint64(rng()) * qint64(rng()) * (row % 2 ? -1 : 1)));
            const DateTime stamps[] = {{}, {2451545, 0}, {2455197, 86399999}, {2440588, 3723004}};
            t->setValue(r, f("STAMP"), Value::dateTime(stamps[rnd(std::size(stamps))]));
            if (row % 6 == 5)
                putRaw(r, def("STAMP"), "        ", 8);
            t->setValue(r, f("BLOB"), Value::binary(randomBytes(int(rnd(40)))));
            t->setValue(r, f("PICT"), Value::binary(row % 2 ? randomBytes(int(rnd(20))) : QByteArray()));
            t->setValue(r, f("WIDE"), Value::binary(randomBytes(int(rnd(20)))));
            t->setValue(r, f("VARB"), Value::binary(randomBytes(int(rnd(9)))));
        }
        if (vfp && row % 5 == 0) // every nullable field .NULL.
            for (int i = 0; i < t->userFieldCount(); ++i)
                if (t->field(i).nullable())
                    t->setValue(r, i, Value::null());
        DbfTable::setDeleted(r, row % 7 == 3);
        t->appendRecord(r);
    }
}

} // namespace

TEST(DumpTool, WritesTheLinesItWroteThroughValueByteForByte)
{
    struct Case
    {
        const char* what;
        quint8 version;
        quint8 codePage;
        int rows;
    };
    // The first case writes several output blocks.
    const Case cases[] = {{"1250, every type", 0, 0xC8, 4000},
                          {"852", 0, 0x64, 300},
                          {"Kamenický", 0, 0x68, 300},
                          {"1252", 0, 0x03, 300},
                          {"FoxPro 2 with memo", 0xF5, 0xC8, 300},
                          {"dBase III", 0x03, 0x64, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        // dBase III has no memo: its table is the same without the memo field.
        if (c.version == 0x03) {
            std::vector<FieldDef> fields = {FieldDef::make("TEXT", 'C', 24), FieldDef::make("AMOUNT", 'N', 8, 2),
                                            FieldDef::make("DAY", 'D', 8), FieldDef::make("FLAG", 'L', 1)};
            DbfCreateOptions o;
            o.version = 0x03;
            o.codePageMark = c.codePage;
            auto t = DbfTable::create(path, fields, o);
            for (int row = 0; row < c.rows; ++row) {
                QByteArray rec = t->blankRecord();
                char* r = rec.data();
                for (int i = 0; i < 24; ++i)
                    r[t->field(0).offset + i] = char(row * 24 + i);
                putRaw(r, t->field(1), kNumbers[size_t(row) % std::size(kNumbers)], 8);
                putRaw(r, t->field(2), kDates[size_t(row) % std::size(kDates)], 8);
                r[t->field(3).offset] = kLogicals[size_t(row) % (std::size(kLogicals) - 1)];
                DbfTable::setDeleted(r, row % 5 == 0);
                t->appendRecord(r);
            }
        } else {
            ASSERT_NO_THROW(writeTable(path, c.version, c.codePage, c.rows));
        }
        const QByteArray expected = referenceDump(path);
        ASSERT_EQ(expected.count('\n'), c.rows);
        const ToolRun run = dump(path);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        ASSERT_EQ(run.out.size(), expected.size());
        for (qsizetype at = 0, line = 1; at < expected.size(); ++line) {
            const qsizetype end = expected.indexOf('\n', at) + 1;
            ASSERT_EQ(run.out.mid(at, end - at).toStdString(), expected.mid(at, end - at).toStdString())
                << "line " << line;
            at = end;
        }
    }
}

TEST(DumpTool, AMemoBlockPastTheEndOfTheMemoFileEndsTheOutputWhereTheLinesDid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    writeTable(path, 0, 0xC8, 3000);
    {
        auto t = DbfTable::open(path, DbfTable::Mode::Exclusive);
        QByteArray rec = t->readRecord(2500);
        t->setMemoPointer(rec.data(), t->fieldIndex(u"NOTE"), 1000000);
        t->writeRecord(2500, rec.constData());
    }
    const QByteArray expected = referenceDump(path);
    ASSERT_EQ(expected.count('\n'), 2499);
    ASSERT_TRUE(expected.endsWith("\"NOTE\": ")) << expected.right(40).toStdString();
    const ToolRun run = dump(path);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("(41)")) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);
}
