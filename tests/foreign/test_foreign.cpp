// The import's cell rules, bad input of every reader, the name rule of the type lists, and the
// safety of the writers (protected targets, a failed write keeps the old file, letters a page
// lacks).
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/foreign/foreignreader.h"
#include "xbase/foreign/foreignwriter.h"
#include "xbase/foreign/importlayout.h"
#include "xbase/session/datasession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xb;
using namespace xb::foreign;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A source row by position with `cell` in column `column` and the rest empty.
SourceTable oneCell(int column, const Value& cell)
{
    SourceTable t;
    t.rows.push_back(std::vector<Value>(27));
    t.rows[0][size_t(column)] = cell;
    return t;
}

int columnOf(const QString& name)
{
    const auto& cols = importColumns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].name == name)
            return int(i);
    }
    return -1;
}

} // namespace

TEST(ImportLayout, SdfRowIs365Characters)
{
    int sum = 0;
    for (int w : importSdfWidths())
        sum += w;
    EXPECT_EQ(sum, 365);
    EXPECT_EQ(importColumns().size(), 27u);
}

TEST(ImportLayout, CellRules)
{
    struct Case
    {
        const char* column;
        Value cell;
        Value want; // null: the row fails
        bool cut;
    };
    const Value fails;
    const std::vector<Case> cases = {
        {"mesnajem", Value(u"12,50"_qs), Value(Decimal::fromMantissa(1250, 2)), false},
        {"mesnajem", Value(u" 12.5 "_qs), Value(Decimal::fromMantissa(1250, 2)), false},
        {"mesnajem", Value(Decimal::fromDouble(2501.5)), Value(Decimal::fromMantissa(250150, 2)), false},
        {"mesnajem", Value(u"abc"_qs), fails, false},
        {"mesnajem", Value(u"1,2,3"_qs), fails, false},
        {"mesnajem", Value(u"12345678,50"_qs), fails, false}, // N(10,2) holds 9999999.99
        {"mesnajem", Value(u""_qs), Value(Decimal::fromMantissa(0, 2)), false},
        {"podlazi", Value(Decimal(100)), fails, false},
        {"podlazi", Value(Decimal(99)), Value(Decimal(99)), false},
        {"podlazi", Value(Decimal(-9)), Value(Decimal(-9)), false},
        {"podlazi", Value(Decimal(-10)), fails, false},
        {"kat", Value(u"4"_qs), Value(Decimal(4)), false},
        {"kat", Value::date(QDate(2008, 1, 1)), fails, false},
        {"bytnizkval", Value(u"T"_qs), Value::logical(true), false},
        {"bytnizkval", Value(u"y"_qs), Value::logical(true), false},
        {"bytnizkval", Value(u"A"_qs), Value::logical(true), false},
        {"bytnizkval", Value(Decimal(1)), Value::logical(true), false},
        {"bytnizkval", Value(u"F"_qs), Value::logical(false), false},
        {"bytnizkval", Value(u"n"_qs), Value::logical(false), false},
        {"bytnizkval", Value(u"0"_qs), Value::logical(false), false},
        {"bytnizkval", Value(u""_qs), Value::logical(false), false},
        {"bytnizkval", Value(u"ano"_qs), fails, false},
        {"bytnizkval", Value(Decimal(2)), fails, false},
        {"cb", Value(u"12345"_qs), Value(u"123"_qs), true},
        {"cb", Value(Decimal(12)), Value(u"12"_qs), false},
        {"ab_obec", Value(u"Ústí nad Labem   "_qs), Value(u"Ústí nad Labem"_qs), false},
        {"p1_psc", Value(Decimal::fromDouble(40001.0)), Value(u"40001"_qs), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.cell.debugText().toStdString());
        const int col = columnOf(QString::fromLatin1(c.column));
        ASSERT_GE(col, 0);
        const ImportedRow r = importRow(oneCell(col, c.cell), 0, 7);
        if (c.want.isNull()) {
            EXPECT_TRUE(r.failure.startsWith(u"Záznam číslo: 7, pole "_qs + QString::fromLatin1(c.column)))
                << r.failure.toStdString();
            continue;
        }
        EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        EXPECT_EQ(r.values[size_t(col)], c.want) << r.values[size_t(col)].debugText().toStdString();
        EXPECT_EQ(r.warnings.size(), c.cut ? 1 : 0);
    }
}

TEST(ImportLayout, EmptyAndIncompleteRows)
{
    SourceTable t;
    t.rows.push_back(std::vector<Value>(27));
    t.rows[0][size_t(columnOf(u"bytnizkval"_qs))] = Value(u"A"_qs); // takes no part in the rule
    t.rows[0][size_t(columnOf(u"p2_adr1"_qs))] = Value(u"Anežka"_qs);
    t.rows[0][size_t(columnOf(u"mesnajem"_qs))] = Value(u"0"_qs); // a rent of 0 counts as empty
    EXPECT_TRUE(importRowEmpty(importRow(t, 0, 1).values));
    t.rows[0][size_t(columnOf(u"cb"_qs))] = Value(u"1"_qs);
    const auto v = importRow(t, 0, 1).values;
    EXPECT_FALSE(importRowEmpty(v));
    EXPECT_TRUE(importRowIncomplete(v));
}

TEST(ImportLayout, DbfColumnsByName)
{
    SourceTable t;
    t.names = {u"JINE"_qs, u"P1_PSC"_qs, u"CB"_qs};
    t.rows.push_back({Value(u"x"_qs), Value(u"40001"_qs), Value(u"7"_qs)});
    const ImportedRow r = importRow(t, 0, 1);
    EXPECT_EQ(r.values[0].toString(), u"7"_qs);
    EXPECT_EQ(r.values[size_t(columnOf(u"p1_psc"_qs))].toString(), u"40001"_qs);
    EXPECT_EQ(r.values[size_t(columnOf(u"ab_obec"_qs))].toString(), QString());
}

TEST(ForeignReaders, TextFormats)
{
    ReadOptions o;
    o.codePage = 1250;
    o.separator = QLatin1Char(';');
    // Quoted separators and quotes, a line end inside quotes, CR LF and LF, no final line end.
    SourceTable t = parseDelimited("\"a;b\";\"say \"\"hi\"\"\";3\r\n\"x\ny\";;\nlast", o);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0][0].toString(), u"a;b"_qs);
    EXPECT_EQ(t.rows[0][1].toString(), u"say \"hi\""_qs);
    EXPECT_EQ(t.rows[1][0].toString(), u"x\ny"_qs);
    EXPECT_EQ(t.rows[1].size(), 3u);
    EXPECT_EQ(t.rows[2][0].toString(), u"last"_qs);
    o.separator = QChar();
    t = parseDelimited("\"Nov\xE1 ulice\" 12\r\n", o);
    ASSERT_EQ(t.rows[0].size(), 2u);
    EXPECT_EQ(t.rows[0][0].toString(), u"Nová ulice"_qs);

    o.sdfWidths = {3, 2};
    t = parseSdf("abc12\r\nx\n\x1a", o); // a short row is padded
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1][0].toString(), u"x"_qs);
    EXPECT_EQ(t.rows[1][1].toString(), QString());

    t = parseSylk("ID;PTEST\r\nC;Y1;X1;K\"a;;b\"\r\nC;X2;K12.5\r\nF;Y3;X1\r\nC;K\"z\"\r\nE\r\n", o);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0][0].toString(), u"a;b"_qs);
    EXPECT_EQ(t.rows[0][1].toDecimal(), Decimal::fromMantissa(125, 1));
    EXPECT_EQ(t.rows[2][0].toString(), u"z"_qs);

    t = parseDif("TABLE\r\n0,1\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"x\"\r\n0,2.5\r\nV\r\n-1,0\r\n"
                 "EOD\r\n",
                 o);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][1].toDecimal(), Decimal::fromMantissa(25, 1));
}

// Every reader answers a broken file with error 15 and a message, never a crash or an empty
// success.
TEST(ForeignReaders, BadInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(u"dobra.dbf"_qs);
    {
        auto t = DbfTable::create(good, {FieldDef::make(u"cb"_qs, 'C', 3)});
        QByteArray rec = t->blankRecord();
        t->setValue(rec.data(), 0, Value(u"1"_qs));
        t->appendRecord(rec.constData());
        t->appendRecord(rec.constData());
    }
    QByteArray dbfBytes = fileBytes(good);
    QByteArray claimsMore = dbfBytes;
    claimsMore[4] = char(50); // 50 records in the header, 2 in the file
    struct Case
    {
        const char* label;
        FileType type;
        QByteArray bytes;
        QString sheet;
    };
    const QByteArray garbage("\x01\x02garbage\xff\xfe not a file of any kind\x00\x00\x00", 34);
    const std::vector<Case> cases = {
        {"empty DBF", FileType::Dbf, QByteArray(), {}},
        {"DBF claiming more records than it holds", FileType::Dbf, claimsMore, {}},
        {"truncated DBF header", FileType::Dbf, dbfBytes.left(40), {}},
        {"DBF chosen as XLS", FileType::Xls, dbfBytes, {}},
        {"DBF chosen as Excel 97", FileType::Xl8, dbfBytes, {}},
        {"empty XLS", FileType::Xl5, QByteArray(), {}},
        {"garbage as XLS", FileType::Xl8, garbage, {}},
        {"compound file cut short", FileType::Xl5, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + garbage, {}},
        {"garbage as Lotus", FileType::Wk1, garbage, {}},
        {"empty Lotus", FileType::Wks, QByteArray(), {}},
        {"DBF chosen as Symphony", FileType::Wrk, dbfBytes, {}},
        {"unclosed quote", FileType::Delimited, QByteArray("\"abc;1\r\n2;3\r\n"), {}},
        {"SYLK without ID", FileType::Sylk, QByteArray("C;Y1;X1;K1\r\nE\r\n"), {}},
        {"SYLK cut before E", FileType::Sylk, QByteArray("ID;P\r\nC;Y1;X1;K1\r\n"), {}},
        {"SYLK cell far outside the sheet", FileType::Sylk, QByteArray("ID;P\r\nC;Y99999999;X1;K1\r\nE\r\n"), {}},
        {"SYLK address not a number", FileType::Sylk, QByteArray("ID;P\r\nC;Yx;X1;K1\r\nE\r\n"), {}},
        {"DIF without header", FileType::Dif, garbage, {}},
        {"DIF cut short",
         FileType::Dif,
         QByteArray("TABLE\r\n0,1\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n"),
         {}},
        {"DIF bad number",
         FileType::Dif,
         QByteArray("TABLE\r\n0,1\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n0,abc\r\nV\r\n-1,0\r\nEOD\r\n"),
         {}},
        {"garbage as Paradox", FileType::Pdox, garbage + QByteArray(200, 'x'), {}},
        {"DBF chosen as Paradox", FileType::Pdox, dbfBytes + QByteArray(100, '\0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dir.filePath(u"vstup.bin"_qs);
        writeFile(path, c.bytes);
        ReadOptions o;
        o.type = c.type;
        o.sheet = c.sheet;
        o.sdfWidths = importSdfWidths();
        try {
            readForeign(path, o);
            ADD_FAILURE() << "read without an error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.number() == err::NotATable || e.number() == err::TableCorrupt) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"vstup.bin"_qs)) << e.message().toStdString();
        }
    }
    // A missing file and the types without a reader.
    ReadOptions o;
    o.type = FileType::Sdf;
    try {
        readForeign(dir.filePath(u"neni.txt"_qs), o);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    writeFile(dir.filePath(u"x.fw2"_qs), "x");
    for (FileType t : {FileType::Fw2, FileType::Rpd}) {
        o.type = t;
        EXPECT_FALSE(canRead(t));
        try {
            readForeign(dir.filePath(u"x.fw2"_qs), o);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::NotSupported);
        }
    }
}

TEST(ForeignReaders, MissingSheet)
{
    QTemporaryDir dir;
    DataSession s;
    Cursor& c = s.createCursor(u"X"_qs, {{u"a"_qs, 'C', 5}});
    c.append();
    c.replace(u"a"_qs, Value(u"q"_qs));
    WriteOptions w;
    w.type = FileType::Xl5;
    const QString path = dir.filePath(u"sesit.xls"_qs);
    writeForeign(c, path, w);
    ReadOptions o;
    o.type = FileType::Xl5;
    o.sheet = u"  list1 "_qs; // trimmed, letter case ignored
    EXPECT_EQ(readForeign(path, o).rows.size(), 2u);
    o.sheet = u"Jiný"_qs;
    try {
        readForeign(path, o);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u"Jiný"_qs)) << e.message().toStdString();
    }
    // A MOD file must hold the Excel 2.1 layout.
    o.type = FileType::Mod;
    o.sheet.clear();
    EXPECT_THROW(readForeign(path, o), Error);
}

TEST(ForeignTypes, NameRule)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"/home/u/BezJmena.DBF", "TXT", "/home/u/BezJmena.TXT"},
        {"/home/u/seznam.html", "TXT", "/home/u/seznam.TXT"},
        {"/data/seznam.xls", "TXT", "/data/seznam.TXT"},
        {"/home/u/bezpripony", "DBF", "/home/u/bezpripony.DBF"},
        {"/home/u.d/bezpripony", "SLK", "/home/u.d/bezpripony.SLK"},
        {"C:\\data\\soubor.txt", "XLS", "C:\\data\\soubor.XLS"},
        {"/home/u/tabulka.DB", "XLS", "/home/u/tabulka.XLS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withExtension(QString::fromUtf8(c.path), QString::fromLatin1(c.ext)), QString::fromUtf8(c.want));
    EXPECT_EQ(fileFilter(u"DBF"_qs), u"Soubory DBF (*.dbf *.DBF)"_qs);
    EXPECT_EQ(importTypes().size(), 16u);
    EXPECT_EQ(exportTypes().size(), 12u);
    EXPECT_EQ(importTypes()[11].extension, u"SLK"_qs);
}

class ForeignWriters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Cursor& c = m_session.createCursor(u"X"_qs, {{u"jmeno"_qs, 'C', 20}, {u"castka"_qs, 'N', 8, 2}});
        c.append();
        c.replace(u"jmeno"_qs, Value(u"Řehoř"_qs));
        c.replace(u"castka"_qs, Value(Decimal(5)));
        m_cursor = &c;
    }
    QTemporaryDir m_dir;
    DataSession m_session;
    Cursor* m_cursor = nullptr;
};

TEST_F(ForeignWriters, RefusesTablesOfProtectedFolders)
{
    const QString data = m_dir.filePath(u"DATA"_qs);
    QDir().mkpath(data);
    writeFile(data + u"/DATA.DBF"_qs, "live table");
    writeFile(data + u"/DATA.CDX"_qs, "live index");
    writeFile(data + u"/POZNAMKA.TXT"_qs, "a note");
    QFile::link(data, m_dir.filePath(u"odkaz"_qs));
    const QStringList folders{data};
    struct Case
    {
        QString target;
        FileType type;
        bool refused;
    };
    const std::vector<Case> cases = {
        {data + u"/DATA.DBF"_qs, FileType::Dbf, true},
        {data + u"/data.dbf"_qs, FileType::Dbf, true},               // letter case does not matter
        {m_dir.filePath(u"odkaz/DATA.DBF"_qs), FileType::Dbf, true}, // through a link
        {data + u"/DATA.CDX"_qs, FileType::Sdf, true},
        {data + u"/DATA.TXT"_qs, FileType::Sdf, false},
        {data + u"/NOVA.DBF"_qs, FileType::Dbf, false},
        {data + u"/POZNAMKA.TXT"_qs, FileType::Delimited, false},
        {m_dir.filePath(u"DATA.DBF"_qs), FileType::Dbf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(isProtectedTarget(c.target, c.type, folders), c.refused);
    }
    WriteOptions o;
    o.protectedFolders = folders;
    try {
        writeForeign(*m_cursor, data + u"/data.DBF"_qs, o);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::FileAccessDenied);
    }
    EXPECT_EQ(fileBytes(data + u"/DATA.DBF"_qs), QByteArray("live table"));
    EXPECT_EQ(QDir(data).entryList(QDir::Files).size(), 3);
}

TEST_F(ForeignWriters, FailedWriteKeepsTheOldFile)
{
    const QString target = m_dir.filePath(u"vystup.txt"_qs);
    writeFile(target, "old contents");
    WriteOptions o;
    o.type = FileType::Wks;
    // More columns than a worksheet has: the write fails before anything replaces the file.
    std::vector<ColumnDef> cols;
    for (int i = 0; i < 300; ++i)
        cols.push_back({QStringLiteral("f%1").arg(i), 'C', 1});
    Cursor& wide = m_session.createCursor(u"SIROKY"_qs, cols);
    wide.append();
    EXPECT_THROW(writeForeign(wide, target, o), Error);
    EXPECT_EQ(fileBytes(target), QByteArray("old contents"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);

    o.type = FileType::Delimited;
    writeForeign(*m_cursor, target, o);
    EXPECT_EQ(fileBytes(target), QByteArray("\"\xD8"
                                            "eho\xF8\"\t5.00\r\n"));

    // A folder that does not exist, one we may not write.
    EXPECT_THROW(writeForeign(*m_cursor, m_dir.filePath(u"neni/x.txt"_qs), o), Error);
}

TEST_F(ForeignWriters, LettersThePageLacks)
{
    EXPECT_FALSE(findUnencodable(*m_cursor, 852).has_value());
    m_cursor->append();
    m_cursor->replace(u"jmeno"_qs, Value(u"Cena „100 €“"_qs)); // page 1250 has them, 852 not
    EXPECT_FALSE(findUnencodable(*m_cursor, 1250).has_value());
    const auto bad = findUnencodable(*m_cursor, 852);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->field, u"JMENO"_qs);
    EXPECT_EQ(bad->row, 2);
    // The record pointer stays where it was.
    EXPECT_EQ(m_cursor->recNo(), 2);
}

TEST_F(ForeignWriters, OlderDbfKinds)
{
    struct Case
    {
        FileType type;
        quint8 version;
    };
    for (const Case& c : {Case{FileType::Dbf, 0x30}, Case{FileType::Dbf2x, 0x03}, Case{FileType::DbfOld, 0x03}}) {
        const QString path = m_dir.filePath(u"T.DBF"_qs);
        WriteOptions o;
        o.type = c.type;
        o.codePage = 852;
        writeForeign(*m_cursor, path, o);
        auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
        EXPECT_EQ(t->version(), c.version);
        EXPECT_EQ(t->codePage().number(), 852);
        EXPECT_EQ(t->value(t->readRecord(1).constData(), 0).toString().trimmed(), u"Řehoř"_qs);
    }
}
