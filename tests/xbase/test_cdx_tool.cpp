// xbtool check and reindex on the sample tables, on copies of the two damaged indexes, and on an
// index we damage ourselves.
#include "cdxtestutil.h"
#include "samplefiles.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the xbtool program as a separate process and judges it by its exit code and printed text.
// xbtool() starts the tool and returns a ToolRun, and copyTable() gives the tests that modify
// files a writable copy in a temporary folder, so the samples stay unchanged. Tables and indexes
// must be closed before the tool is started, since it works on the files on disk.
struct ToolRun
{
    int code;
    // Standard output followed by standard error, so a comparison with "OK\n" also proves that
    // nothing was printed as an error.
    QString out;
};

ToolRun xbtool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MORVADEL_PROGRAM_DIR "/xbtool"), args);
    // Waits at most 60 seconds for the tool to end.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Copies a sample table with its memo and index into the folder, writable.
QString copyTable(const QTemporaryDir& dir, const QString& base)
{
    const QDir sample(QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample"));
    for (const QString& f : sample.entryList(QDir::Files)) {
        // The comparison ignores case because file names differ in it: customers.dbf belongs with
        // Customers.CDX. Each copy keeps the spelling of its source.
        if (QFileInfo(f).completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        QFile::copy(sample.filePath(f), dir.filePath(f));
        // QFile::copy takes over the permissions of the source, so a read-only sample would give a
        // copy that reindex could not write.
        QFile::setPermissions(dir.filePath(f), QFile::ReadOwner | QFile::WriteOwner);
    }
    return dir.filePath(base + ".dbf");
}

} // namespace

TEST(CdxTool, CheckSaysOkOnEverySoundSampleTable)
{
    for (const char* t : {"customercustomerdemo", "customerdemographics", "employees", "employeeterritories",
                          "orderdetails", "orders", "products", "region", "shippers", "suppliers", "territories"}) {
        const ToolRun r = xbtool({"check", cdxtest::fixture(QString::fromLatin1(t) + ".dbf")});
        EXPECT_EQ(r.code, 0) << t << ": " << r.out.toStdString();
        EXPECT_EQ(r.out, "OK\n") << t;
    }
}

TEST(CdxTool, CheckReportsTheDamagedIndexesAndReindexRepairsThem)
{
    for (const char* t : {"customers", "categories"}) {
        SCOPED_TRACE(t);
        QTemporaryDir dir;
        const QString table = copyTable(dir, QString::fromLatin1(t));
        // Exit code 1 means that the check found faults; 0 goes with the plain "OK" output.
        ToolRun r = xbtool({"check", table});
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        // The primary key is empty although the table has rows.
        const QString pk = QString::fromLatin1(t) == "customers" ? "CUSTOMERID" : "CATEGORYID";
        // The texts are the tool's own Czech messages, so a change of wording there has to be made
        // here too.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Tag %1: obsahuje 0 klíčů").arg(pk))) << r.out.toStdString();
        // Only Customers has tags out of order as well; for Categories the empty primary key is
        // the fault looked for.
        if (QString::fromLatin1(t) == "customers") {
            EXPECT_TRUE(r.out.contains("Tag CITY: klíče nejsou v pořadí")) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains("Tag COMPANYNAM: klíče nejsou v pořadí")) << r.out.toStdString();
        }
        r = xbtool({"reindex", table});
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        // The second check reads the files again in a new process, so it sees what reindex really
        // left on disk.
        r = xbtool({"check", table});
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        EXPECT_EQ(r.out, "OK\n");
    }
}

TEST(CdxTool, CheckFindsAKeyWeChangedInAnIndexWeWrote)
{
    QTemporaryDir dir;
    const QString table = copyTable(dir, "employees");
    // Rebuilding first and checking for "OK" makes sure that the only fault found later is the one
    // put in below.
    ASSERT_EQ(xbtool({"reindex", table}).code, 0);
    ASSERT_EQ(xbtool({"check", table}).out, "OK\n");
    // The LASTNAME keys are the upper-case names: spoil one stored name in its leaf.
    QFile f(dir.filePath("employees.cdx"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The search needs the name to stand whole in the leaf, which holds only for a key with no
    // leading bytes left out as shared with the key before it.
    const int at = int(bytes.indexOf("BUCHANAN"));
    ASSERT_GE(at, 0);
    // One byte is replaced and the length stays the same, so the page layout remains valid; only
    // the key is wrong. XUCHANAN no longer matches its row and sorts after DAVOLIO.
    bytes[at] = 'X';
    f.seek(0);
    f.write(bytes);
    // Closing writes out buffered data before the tool opens the file.
    f.close();
    const ToolRun r = xbtool({"check", table});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains("Tag LASTNAME")) << r.out.toStdString();
}

TEST(CdxTool, CheckSaysOkOnATableOurEngineMade)
{
    using namespace xb;
    QTemporaryDir dir;
    const QString table = dir.filePath("byty.dbf");
    DbfTable::create(table, {FieldDef::make("ULICE", 'C', 20), FieldDef::make("NAJEM", 'N', 10, 2),
                             FieldDef::make("OD", 'D', 0, 0, FieldDef::NullableFlag), FieldDef::make("ID", 'I'),
                             FieldDef::make("OBEC", 'C', 15, 0, FieldDef::NullableFlag), FieldDef::make("POZN", 'M')});
    {
        // The inner block ends the exclusive use of the table before xbtool opens it.
        auto t = Table::open(table, OpenMode::Exclusive);
        auto tag = [](const char* name, const char* key, const char* coll = "MACHINE") {
            TagDefinition d;
            d.name = QString::fromLatin1(name);
            d.keyExpression = QString::fromLatin1(key);
            d.collation = QString::fromLatin1(coll);
            return d;
        };
        TagDefinition id = tag("ID", "id");
        id.candidate = true;
        TagDefinition desc = tag("NAJEMD", "najem");
        desc.descending = true;
        TagDefinition drahe = tag("DRAHE", "ulice", "CZECH");
        drahe.forExpression = "najem > 5000";
        for (const TagDefinition& d : {tag("ULICE", "ulice", "CZECH"), tag("OBEC", "UPPER(obec)", "CZECH"),
                                       tag("OD", "od"), id, desc, drahe, tag("SLOZENY", "obec+ulice")})
            t->addTag(d);
        const QString streets[] = {"Čechova", "Chmelová", "Hradní", "Žitná", "Cihlářská"};
        for (int i = 1; i <= 600; ++i) {
            Row r = t->blankRow();
            // Since 5 divides 40, i % 40 also fixes the street: 7 and 47 both give "Hradní7". That
            // makes 40 distinct values with 15 records each, so the tags hold long runs of equal
            // keys.
            r.values[0] = Value(streets[i % 5] + QString::number(i % 40));
            // The remainder is taken before the addition, so rents lie between 1000.00 and
            // 9999.99, on both sides of the 5000 in the FOR clause. For i = 1 the mantissa is
            // 101733, or 1017.33.
            r.values[1] = Value(Decimal::fromMantissa(100000 + i * 1733 % 900000, 2));
            // Each seventh date is null, and below each fifth town, so OD, OBEC and the joined key
            // of SLOZENY have to deal with nulls.
            r.values[2] = i % 7 ? Value::date(QDate(2008, 1, 1).addDays(i)) : Value::null(Value::Type::Date);
            r.values[3] = Value::integer(i);
            r.values[4] = i % 5 ? Value(QStringLiteral("Obec %1").arg(i % 13)) : Value::null(Value::Type::Character);
            r.values[5] = Value(QStringLiteral("Poznámka %1").arg(i));
            t->append(r);
        }
        // Marks 55 records, from 3 to 597; after the pack 545 remain under new numbers, and the
        // tags must refer to those.
        for (int i = 3; i <= 600; i += 11)
            t->setDeleted(i, true);
        t->pack();
    }
    const ToolRun r = xbtool({"check", table});
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(r.code, 0);
}
