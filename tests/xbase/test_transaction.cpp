// Transactions: nothing reaches the files before the end; rollback and a failing end leave every
// file byte for byte as it was.
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>

using namespace xb;
using namespace testutil;

namespace {

Value text(const QString& s) { return Value(s); }

class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three tables of the kind a bulk task changes together: character, numeric, memo, tags.
        for (const char* name : {"data", "plochy", "config"}) {
            std::vector<std::vector<Value>> rows;
            for (int i = 1; i <= 5; ++i)
                rows.push_back({text(QStringLiteral("%1-%2").arg(QString::fromLatin1(name)).arg(i)),
                                Value(Decimal(i * 10)), text(QStringLiteral("poznámka %1").arg(i))});
            makeTable(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".dbf")),
                      {FieldDef::make(QStringLiteral("KLIC"), 'C', 12),
                       FieldDef::make(QStringLiteral("HODNOTA"), 'N', 8, 1),
                       FieldDef::make(QStringLiteral("POZN"), 'M')},
                      rows,
                      {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true),
                       tag(QStringLiteral("HODNOTA"), QStringLiteral("hodnota"))});
        }
    }

    // Changes of every kind to the three tables: replace (key, number, memo), append, delete.
    void change(DataSession& s)
    {
        for (const char* name : {"data", "plochy", "config"}) {
            Cursor& c = s.at(QString::fromLatin1(name));
            c.go(2);
            c.replace("KLIC", text(QStringLiteral("změněno")));
            c.replace("POZN", text(QString(300, QLatin1Char('x'))));
            c.go(4);
            c.remove();
            c.append();
            c.replace({{QStringLiteral("KLIC"), text(QStringLiteral("nový"))},
                       {QStringLiteral("HODNOTA"), Value(Decimal(99))}});
        }
    }

    void openAll(DataSession& s)
    {
        for (const char* name : {"data", "plochy", "config"})
            s.use(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".dbf")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TransactionTest, RollbackLeavesEveryFileByteForByte)
{
    const auto before = folderBytes(dir.path());
    DataSession s, other;
    openAll(s);
    openAll(other);
    EXPECT_EQ(s.transaction().begin(), 1);
    change(s);
    // The session sees its own changes, in every order; the files and the other user do not.
    Cursor& c = s.at(QStringLiteral("data"));
    EXPECT_EQ(c.recordCount(), 6);
    c.setOrder(QStringLiteral("klic"));
    EXPECT_TRUE(c.seek(text(QStringLiteral("změněno"))));
    EXPECT_EQ(c.recNo(), 2);
    EXPECT_TRUE(c.seek(text(QStringLiteral("nový"))));
    EXPECT_EQ(c.recNo(), 6);
    EXPECT_EQ(folderBytes(dir.path()), before);
    Cursor& o = other.at(QStringLiteral("data"));
    EXPECT_EQ(o.recordCount(), 5);
    o.go(2);
    EXPECT_EQ(o.value("KLIC").toString().trimmed(), "data-2");

    s.transaction().rollback();
    EXPECT_EQ(s.transactionLevel(), 0);
    EXPECT_EQ(folderBytes(dir.path()), before);
    EXPECT_EQ(c.recordCount(), 5);
    c.go(2);
    EXPECT_EQ(c.value("KLIC").toString().trimmed(), "data-2");
    EXPECT_FALSE(c.seek(text(QStringLiteral("nový"))));
    // The transaction's locks are gone with it.
    EXPECT_EQ(errorOf([&] { o.table().lockRecord(2); }), 0);
    EXPECT_EQ(errorOf([&] { o.append(); }), 0);
}

TEST_F(TransactionTest, EndWritesEverythingAndKeepsTheIndexesTrue)
{
    DataSession s, other;
    openAll(s);
    openAll(other);
    s.transaction().begin();
    change(s);
    s.transaction().end();
    for (const char* name : {"data", "plochy", "config"}) {
        Cursor& o = other.at(QString::fromLatin1(name));
        EXPECT_EQ(o.recordCount(), 6);
        o.go(2);
        EXPECT_EQ(o.value("KLIC").toString().trimmed(), "změněno");
        EXPECT_EQ(o.value("POZN").toString(), QString(300, QLatin1Char('x')));
        o.go(4);
        EXPECT_TRUE(o.isDeleted());
        o.go(6);
        EXPECT_EQ(o.value("HODNOTA").toDecimal(), Decimal(99));
        EXPECT_EQ(tagsMismatch(o.table()), QString()) << name;
    }
    EXPECT_EQ(errorOf([&] { other.at(QStringLiteral("data")).table().lockRecord(2); }), 0);
}

TEST_F(TransactionTest, ARollbackOfAnInnerLevelForgetsOnlyThatLevel)
{
    const auto before = folderBytes(dir.path());
    DataSession s;
    openAll(s);
    Cursor& c = s.at(QStringLiteral("data"));
    EXPECT_EQ(s.transaction().begin(), 1);
    c.go(1);
    c.replace("HODNOTA", Value(Decimal(11)));
    EXPECT_EQ(s.transaction().begin(), 2);
    EXPECT_EQ(s.transactionLevel(), 2);
    c.go(3);
    c.replace("HODNOTA", Value(Decimal(33)));
    c.append();
    c.replace("KLIC", text(QStringLiteral("vnitřní")));
    s.transaction().rollback();
    EXPECT_EQ(s.transactionLevel(), 1);
    EXPECT_EQ(c.recordCount(), 5);
    c.go(3);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(30));
    c.go(1);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(11));
    c.setOrder(QStringLiteral("hodnota"));
    c.goTop();
    EXPECT_EQ(c.recNo(), 1);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(11));

    s.transaction().begin();
    c.go(5);
    c.replace("HODNOTA", Value(Decimal(55)));
    s.transaction().end(); // the inner end: still nothing in the files
    EXPECT_EQ(folderBytes(dir.path()), before);
    s.transaction().end();
    EXPECT_EQ(s.transactionLevel(), 0);
    DataSession other;
    Cursor& o = other.use(c.table().path());
    o.go(1);
    EXPECT_EQ(o.value("HODNOTA").toDecimal(), Decimal(11));
    o.go(3);
    EXPECT_EQ(o.value("HODNOTA").toDecimal(), Decimal(30));
    o.go(5);
    EXPECT_EQ(o.value("HODNOTA").toDecimal(), Decimal(55));
    EXPECT_EQ(o.recordCount(), 5);
    EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::NoTransaction);
}

TEST_F(TransactionTest, AFailureHalfwayThroughTheEndPutsEveryFileBack)
{
    const auto before = folderBytes(dir.path());
    // Three writes per table: the failure comes after the first table and part of the second.
    for (int failAfter : {1, 4, 8}) {
        SCOPED_TRACE(failAfter);
        DataSession s;
        openAll(s);
        s.transaction().begin();
        change(s);
        s.transaction().injectFailureAfter(failAfter);
        EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::WriteFailed);
        EXPECT_EQ(s.transactionLevel(), 0);
        EXPECT_EQ(folderBytes(dir.path()), before);
        Cursor& c = s.at(QStringLiteral("plochy"));
        EXPECT_EQ(c.recordCount(), 5);
        c.setOrder(QStringLiteral("klic"));
        EXPECT_FALSE(c.seek(text(QStringLiteral("nový"))));
        EXPECT_EQ(tagsMismatch(c.table()), QString());
    }
}

TEST_F(TransactionTest, AKeyTakenByAnotherUserMeanwhileFailsTheEndAndUndoesIt)
{
    const QString file = dir.filePath(QStringLiteral("data.dbf"));
    DataSession s, other;
    Cursor& c = s.use(file);
    Cursor& o = other.use(file);
    s.transaction().begin();
    c.go(1);
    c.replace("HODNOTA", Value(Decimal(1)));
    c.append();
    c.replace("KLIC", text(QStringLiteral("sporný")));
    o.go(3);
    o.replace("KLIC", text(QStringLiteral("sporný"))); // saved at once, outside the transaction
    const auto before = folderBytes(dir.path());
    EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::UniquenessViolated);
    EXPECT_EQ(folderBytes(dir.path()), before);
}

TEST_F(TransactionTest, AKeyGivenUpAndTakenWithinOneTransactionEnds)
{
    // Written in record order at the end, the row taking the key comes before the one leaving it.
    const QString file = dir.filePath(QStringLiteral("data.dbf"));
    DataSession s;
    Cursor& c = s.use(file);
    s.transaction().begin();
    c.go(5);
    c.replace("KLIC", text(QStringLiteral("uvolněný")));
    c.go(2);
    c.replace("KLIC", text(QStringLiteral("data-5")));
    EXPECT_EQ(errorOf([&] { s.transaction().end(); }), 0);
    EXPECT_EQ(tagsMismatch(c.table()), QString());
    c.setOrder(QStringLiteral("klic"));
    EXPECT_TRUE(c.seek(text(QStringLiteral("data-5"))));
    EXPECT_EQ(c.recNo(), 2);
}

// A level that ends hands its changes to the level around it; rolling that one back undoes both,
// and a row the outer level had written comes back as the outer level wrote it.
TEST_F(TransactionTest, AnEndedInnerLevelIsUndoneWithTheLevelAroundIt)
{
    DataSession s;
    openAll(s);
    Cursor& c = s.at(QStringLiteral("data"));
    s.transaction().begin();
    c.go(1);
    c.replace("HODNOTA", Value(Decimal(11)));
    s.transaction().begin();
    c.go(1);
    c.replace("HODNOTA", Value(Decimal(12)));
    s.transaction().begin();
    c.go(1);
    c.replace("HODNOTA", Value(Decimal(13)));
    c.go(2);
    c.replace("HODNOTA", Value(Decimal(22)));
    c.append();
    c.replace("KLIC", text(QStringLiteral("třetí úroveň")));
    s.transaction().end();
    EXPECT_EQ(s.transactionLevel(), 2);
    s.transaction().rollback();
    EXPECT_EQ(s.transactionLevel(), 1);
    EXPECT_EQ(c.recordCount(), 5);
    c.go(1);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(11));
    c.go(2);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(20));
    s.transaction().rollback();
    c.go(1);
    EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(10));
}

TEST_F(TransactionTest, TheFatalExitRollsBackEveryLevelAndClosedCursorsKeepTheirWrites)
{
    const auto before = folderBytes(dir.path());
    DataSession s;
    openAll(s);
    s.transaction().begin();
    s.transaction().begin();
    s.transaction().begin();
    change(s);
    s.transaction().rollbackAll();
    EXPECT_EQ(s.transactionLevel(), 0);
    EXPECT_EQ(folderBytes(dir.path()), before);

    s.transaction().begin();
    change(s);
    s.closeAll(); // the transaction keeps the tables until it ends
    s.transaction().end();
    DataSession other;
    Cursor& o = other.use(dir.filePath(QStringLiteral("config.dbf")));
    EXPECT_EQ(o.recordCount(), 6);
}

TEST_F(TransactionTest, ABufferedSaveInsideATransactionKeepsItsLockUntilTheEnd)
{
    const QString file = dir.filePath(QStringLiteral("data.dbf"));
    DataSession s, other;
    other.settings().lockRetryMs = 50;
    Cursor& c = s.use(file);
    Cursor& o = other.use(file);
    c.setBuffering(Buffering::Row);
    s.transaction().begin();
    c.go(3);
    c.replace("HODNOTA", Value(Decimal(3)));
    ASSERT_TRUE(c.tableUpdate());
    o.go(3);
    EXPECT_EQ(errorOf([&] { o.replace("HODNOTA", Value(Decimal(4))); }), err::RecordInUseByAnother);
    c.append();
    c.replace("KLIC", text(QStringLiteral("nový")));
    ASSERT_TRUE(c.tableUpdate());
    EXPECT_EQ(errorOf([&] { o.append(); }), err::FileInUseByAnother); // the header stays locked too
    s.transaction().end();
    EXPECT_EQ(o.value("HODNOTA").toDecimal(), Decimal(3));
    EXPECT_EQ(errorOf([&] { o.replace("HODNOTA", Value(Decimal(4))); }), 0);
    EXPECT_EQ(o.recordCount(), 6);
}

namespace {

// The entries a tag must hold for the table as the session sees it: a unique tag keeps the first
// record of each key, the others every record its FOR clause lets in.
std::vector<CdxEntry> expectedEntries(Table& t, CdxTag& tg)
{
    std::vector<CdxEntry> out;
    for (qint64 r = 1; r <= t.recordCount(); ++r) {
        const Row row = t.read(r);
        if (t.inTag(tg, row, r))
            out.push_back(CdxEntry{t.keyFor(tg, row, r), quint32(r)});
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.key != b.key ? a.key < b.key : a.recno < b.recno; });
    if (tg.def().unique)
        out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
                  out.end());
    return out;
}

QString wrongTag(Table& t)
{
    t.prepareRead();
    for (const auto& tg : t.index()->tags())
        if (tg->entries() != expectedEntries(t, *tg))
            return tg->name();
    return {};
}

// How the appended rows wait for the end: as their records (plain fields), or as rows, for a memo
// field or for a field that takes .NULL. (whose rows are made into records by several threads).
enum class Waiting
{
    AsRecords,
    AsRowsForAMemo,
    AsRowsForNulls
};

// Thousands of rows appended in one transaction, in no key order, beside changes to stored and
// to appended rows: enough for their keys to split leaves and interior pages of every tag.
class BulkAppendTest : public ::testing::TestWithParam<Waiting>
{
protected:
    void SetUp() override
    {
        std::vector<std::vector<Value>> rows;
        for (int i = 1; i <= 40; ++i)
            rows.push_back(values(i * 7919 % 100000));
        std::vector<FieldDef> fields = {
            FieldDef::make(QStringLiteral("KLIC"), 'C', 12), FieldDef::make(QStringLiteral("SKUPINA"), 'C', 6),
            FieldDef::make(QStringLiteral("HODNOTA"), 'N', 8, 1), FieldDef::make(QStringLiteral("KOD"), 'C', 4)};
        if (memo())
            fields.push_back(FieldDef::make(QStringLiteral("POZN"), 'M'));
        if (nulls())
            fields.push_back(FieldDef::make(QStringLiteral("POCET"), 'N', 4, 0, FieldDef::NullableFlag));
        file = makeTable(dir.filePath(QStringLiteral("byty.dbf")), fields, rows,
                         {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true),
                          tag(QStringLiteral("SKUPINA"), QStringLiteral("skupina+str(hodnota,8,1)")),
                          tag(QStringLiteral("VELKE"), QStringLiteral("skupina"), QStringLiteral("MACHINE"), false,
                              QStringLiteral("hodnota > 500")),
                          tag(QStringLiteral("PORADI"), QStringLiteral("recno()"))});
        // A unique tag: only the first record of each code.
        auto t = Table::open(file, OpenMode::Exclusive);
        TagDefinition kod = tag(QStringLiteral("KOD"), QStringLiteral("kod"));
        kod.unique = true;
        t->addTag(kod);
    }

    static bool memo() { return GetParam() == Waiting::AsRowsForAMemo; }
    static bool nulls() { return GetParam() == Waiting::AsRowsForNulls; }

    // The values of the row numbered `n`: keys scattered, groups and codes repeating.
    static std::vector<Value> values(int n)
    {
        std::vector<Value> v = {Value(QStringLiteral("K%1").arg(n, 6, 10, QLatin1Char('0'))),
                                Value(QStringLiteral("S%1").arg(n % 37)), Value(Decimal(n % 1000)),
                                Value(QStringLiteral("%1").arg(n % 211))};
        if (memo())
            v.push_back(Value(n % 5 ? QString() : QStringLiteral("poznámka %1").arg(n)));
        if (nulls())
            v.push_back(n % 3 ? Value(Decimal(n % 100)) : Value::null(Value::Type::Numeric));
        return v;
    }

    Row row(Table& t, int n)
    {
        Row r = t.blankRow();
        r.values = values(n);
        return r;
    }

    // Appends `count` rows numbered from `from` in a scattered order.
    void appendMany(Table& t, int from, int count)
    {
        for (int i = 0; i < count; ++i)
            t.append(row(t, from + (i * 11 + 3) % count));
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_P(BulkAppendTest, ReadsInsideTheTransactionSeeTheAppendedRowsAndTheEndOrRollbackKeepsTheFilesTrue)
{
    const auto before = folderBytes(dir.path());
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "end" : "rollback");
        DataSession s;
        Cursor& c = s.use(file);
        Table& t = c.table();
        s.transaction().begin();
        appendMany(t, 200000, 3000);
        // A candidate key held back by this transaction or stored refuses the row, which leaves
        // nothing behind.
        EXPECT_EQ(errorOf([&] { t.append(row(t, 200005)); }), err::UniquenessViolated);
        EXPECT_EQ(errorOf([&] { t.append(row(t, 7919)); }), err::UniquenessViolated);
        EXPECT_EQ(t.recordCount(), 3040);

        // Seek, skip and locate through the tags see the appended rows and the changed ones.
        c.setOrder(QStringLiteral("klic"));
        ASSERT_TRUE(c.seek(Value(QStringLiteral("K201234"))));
        EXPECT_EQ(c.value("HODNOTA").toDecimal(), Decimal(201234 % 1000));
        c.skip();
        EXPECT_EQ(c.value("KLIC").toString().trimmed(), "K201235");
        t.writeFields(3, {{0, Value(QStringLiteral("K300000"))}}); // a stored row
        t.writeFields(41, {{2, Value(Decimal(999))}});             // an appended row
        c.goBottom();
        EXPECT_EQ(c.recNo(), 3);
        c.setOrder(QStringLiteral("poradi"));
        c.goBottom();
        EXPECT_EQ(c.recNo(), 3040);
        EXPECT_TRUE(c.locate(QStringLiteral("klic = 'K202999'")));
        EXPECT_EQ(wrongTag(t), QString());

        // More rows after those reads, and an inner level rolled back with its own appends.
        appendMany(t, 210000, 500);
        s.transaction().begin();
        appendMany(t, 220000, 700);
        t.writeFields(42, {{1, Value(QStringLiteral("X"))}});
        s.transaction().rollback();
        EXPECT_EQ(t.recordCount(), 3540);
        c.setOrder(QStringLiteral("klic"));
        EXPECT_FALSE(c.seek(Value(QStringLiteral("K220001"))));
        EXPECT_TRUE(c.seek(Value(QStringLiteral("K210001"))));
        EXPECT_EQ(wrongTag(t), QString());

        if (!commit) {
            s.transaction().rollback();
            EXPECT_EQ(folderBytes(dir.path()), before);
            EXPECT_EQ(t.recordCount(), 40);
            EXPECT_EQ(wrongTag(t), QString());
            continue;
        }
        s.transaction().end();
    }
    DataSession other;
    Table& o = other.use(file).table();
    EXPECT_EQ(o.recordCount(), 3540);
    EXPECT_EQ(o.read(3).values[0].toString().trimmed(), "K300000");
    EXPECT_EQ(o.read(41).values[2].toDecimal(), Decimal(999));
    for (qint64 r = 41; (memo() || nulls()) && r <= o.recordCount(); ++r) { // memos and nulls as appended
        const Row got = o.read(r);
        ASSERT_EQ(got.values[4], values(got.values[0].toString().mid(1).toInt())[4]) << r;
    }
    EXPECT_EQ(wrongTag(o), QString());
    QProcess check;
    check.start(QStringLiteral(XBTOOL), {QStringLiteral("check"), file});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST_P(BulkAppendTest, AHeldBackKeyTakenByAnotherUserMeanwhileFailsTheEndAndUndoesIt)
{
    DataSession s, other;
    Table& t = s.use(file).table();
    Table& o = other.use(file).table();
    s.transaction().begin();
    appendMany(t, 200000, 2000);
    o.writeFields(5, {{0, Value(QStringLiteral("K201500"))}}); // saved at once, outside the transaction
    const auto before = folderBytes(dir.path());
    EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::UniquenessViolated);
    EXPECT_EQ(folderBytes(dir.path()), before);
    EXPECT_EQ(t.recordCount(), 40);
    EXPECT_EQ(wrongTag(t), QString());
}

// Runs long enough that keys are made beside the appends, piece by piece: a row written again in
// a finished piece, and an inner level rolled back across the end of a piece, leave every tag
// as the rows are.
TEST_P(BulkAppendTest, LongRunsKeepTheTagsTrueThroughRewritesAndRollbacks)
{
    DataSession s;
    Table& t = s.use(file).table();
    s.transaction().begin();
    appendMany(t, 300000, 20000);
    t.writeFields(100, {{1, Value(QStringLiteral("ZMENA"))}, {2, Value(Decimal(777))}});
    s.transaction().begin();
    appendMany(t, 400000, 16000);
    t.writeFields(200, {{1, Value(QStringLiteral("VNITRNI"))}});
    s.transaction().rollback();
    appendMany(t, 500000, 100);
    EXPECT_EQ(t.recordCount(), 20140);
    s.transaction().end();
    EXPECT_EQ(t.read(100).values[1].toString().trimmed(), "ZMENA");
    EXPECT_NE(t.read(200).values[1].toString().trimmed(), "VNITRNI");
    DataSession other;
    Table& o = other.use(file).table();
    EXPECT_EQ(o.recordCount(), 20140);
    EXPECT_EQ(wrongTag(o), QString());
    for (qint64 r = 41; (memo() || nulls()) && r <= o.recordCount(); ++r) { // memos and nulls as appended
        const Row got = o.read(r);
        ASSERT_EQ(got.values[4], values(got.values[0].toString().mid(1).toInt())[4]) << r;
    }
    QProcess check;
    check.start(QStringLiteral(XBTOOL), {QStringLiteral("check"), file});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

INSTANTIATE_TEST_SUITE_P(AsRowsOrRecords, BulkAppendTest,
                         ::testing::Values(Waiting::AsRecords, Waiting::AsRowsForAMemo, Waiting::AsRowsForNulls),
                         [](const auto& info) {
                             switch (info.param) {
                             case Waiting::AsRecords: return "WithoutMemo";
                             case Waiting::AsRowsForAMemo: return "WithMemo";
                             case Waiting::AsRowsForNulls: return "WithNulls";
                             }
                             return "";
                         });

// Rows appended in a transaction take their autoincrement values as the end writes them: keys
// over that field are made from the values written.
TEST(TransactionAutoIncrement, ManyAppendsTakeTheirValuesInOrderAndTheTagsFollow)
{
    QTemporaryDir dir;
    FieldDef id = FieldDef::make("ID", 'I', 0, 0, FieldDef::AutoIncFlag);
    id.autoIncNext = 5;
    id.autoIncStep = 3;
    const QString file =
        makeTable(dir.filePath(QStringLiteral("cisla.dbf")), {id, FieldDef::make(QStringLiteral("KLIC"), 'C', 10)}, {},
                  {tag(QStringLiteral("ID"), QStringLiteral("id")),
                   tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true)});
    DataSession s;
    Cursor& c = s.use(file);
    Table& t = c.table();
    s.transaction().begin();
    for (int i = 0; i < 2500; ++i) {
        Row r = t.blankRow();
        r.values[1] = Value(QStringLiteral("K%1").arg((i * 7) % 2500, 5, 10, QLatin1Char('0')));
        t.append(r);
    }
    c.setOrder(QStringLiteral("id"));
    ASSERT_TRUE(c.seek(Value::integer(5 + 3 * 1000)));
    EXPECT_EQ(c.recNo(), 1001);
    s.transaction().end();

    DataSession other;
    Table& o = other.use(file).table();
    ASSERT_EQ(o.recordCount(), 2500);
    for (qint64 r = 1; r <= 2500; r += 499)
        EXPECT_EQ(o.read(r).values[0], Value::integer(qint32(5 + 3 * (r - 1)))) << r;
    EXPECT_EQ(o.dbf().field(0).autoIncNext, quint32(5 + 3 * 2500));
    EXPECT_EQ(wrongTag(o), QString());
}

// A row appended inside a transaction is stored with the very bytes an append outside one gives,
// whatever the values need on the way (rounding, cutting, blanks, letters the code page lacks).
TEST(TransactionRecords, AppendedRowsAreStoredAsAnAppendOutsideStoresThem)
{
    const std::vector<FieldDef> fields = {
        FieldDef::make(QStringLiteral("NAZEV"), 'C', 8), FieldDef::make(QStringLiteral("KOD"), 'C', 3),
        FieldDef::make(QStringLiteral("CASTKA"), 'N', 8, 1), FieldDef::make(QStringLiteral("POCET"), 'N', 4),
        FieldDef::make(QStringLiteral("DATUM"), 'D'), FieldDef::make(QStringLiteral("PLATI"), 'L')};
    struct Case
    {
        const char* what;
        std::vector<Value> values; // an empty value keeps the blank row's
        bool deleted = false;
    };
    const std::vector<Case> cases = {
        {"blank row", {}},
        {"zeros", {Value(QString()), Value(QString()), Value(Decimal(0)), Value(Decimal(0))}},
        {"a number that rounds to zero", {Value(QStringLiteral("a")), Value(), Value(Decimal::fromMantissa(4, 2))}},
        {"text longer than the field", {Value(QStringLiteral("Žluťoučký kůň")), Value(QStringLiteral("ABCDEF"))}},
        {"letters the code page lacks", {Value(QStringLiteral("Ωmega ☃")), Value(QStringLiteral("ß"))}},
        {"every field",
         {Value(QStringLiteral("Čtvrť")), Value(QStringLiteral("07")), Value(Decimal::fromMantissa(-12345, 1)),
          Value(Decimal(9999)), Value::date(QDate(2009, 12, 31)), Value::logical(true)}},
        {"deleted", {Value(QStringLiteral("pryč"))}, true},
    };
    QTemporaryDir dir;
    const std::vector<TagDefinition> tags = {tag(QStringLiteral("NAZEV"), QStringLiteral("nazev+kod"),
                                                 QStringLiteral("CZECH")),
                                             tag(QStringLiteral("CASTKA"), QStringLiteral("castka"))};
    const QString inside = makeTable(dir.filePath(QStringLiteral("uvnitr.dbf")), fields, {}, tags);
    const QString outside = makeTable(dir.filePath(QStringLiteral("venku.dbf")), fields, {}, tags);
    {
        DataSession s, plain; // the one writes in a transaction, the other record by record
        Table& in = s.use(inside).table();
        Table& out = plain.use(outside).table();
        auto rowOf = [](Table& t, const Case& c) {
            Row r = t.blankRow();
            for (size_t i = 0; i < c.values.size(); ++i)
                if (c.values[i].type() != Value::Type::Null)
                    r.values[i] = c.values[i];
            r.deleted = c.deleted;
            return r;
        };
        s.transaction().begin();
        for (const Case& c : cases) {
            in.append(rowOf(in, c));
            out.append(rowOf(out, c));
        }
        // Rows read inside the transaction are the rows the records hold.
        for (qint64 r = 1; r <= qint64(cases.size()); ++r) {
            SCOPED_TRACE(cases[size_t(r - 1)].what);
            EXPECT_EQ(in.read(r).values, out.read(r).values);
            EXPECT_EQ(in.read(r).deleted, out.read(r).deleted);
            EXPECT_EQ(in.readField(r, 2), out.readField(r, 2));
        }
        s.transaction().end();
        EXPECT_EQ(wrongTag(in), QString());
    }
    auto records = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        const int headerLength = quint8(all[8]) | quint8(all[9]) << 8;
        return all.mid(headerLength);
    };
    const QByteArray a = records(inside), b = records(outside);
    const int length = int(a.size() / qsizetype(cases.size()));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(a.mid(qsizetype(i) * length, length), b.mid(qsizetype(i) * length, length));
    }
}

// A candidate key held back in a transaction is refused again whether the keys so far came in
// rising order (found by their order) or not (found by their hash).
TEST(TransactionRecords, ACandidateKeyIsRefusedBeforeAndAfterTheKeysLeaveTheirOrder)
{
    QTemporaryDir dir;
    const QString file = makeTable(dir.filePath(QStringLiteral("klice.dbf")),
                                   {FieldDef::make(QStringLiteral("KLIC"), 'C', 6)}, {{Value(QStringLiteral("A0000"))}},
                                   {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true)});
    DataSession s;
    Table& t = s.use(file).table();
    auto add = [&](int n) {
        Row r = t.blankRow();
        r.values[0] = Value(QStringLiteral("K%1").arg(n, 4, 10, QLatin1Char('0')));
        return errorOf([&] { t.append(r); });
    };
    s.transaction().begin();
    for (int n = 1; n <= 500; ++n)
        ASSERT_EQ(add(n), 0) << n;
    Row stored = t.blankRow();
    stored.values[0] = Value(QStringLiteral("A0000"));
    EXPECT_EQ(errorOf([&] { t.append(stored); }), err::UniquenessViolated); // in the file
    for (int n : {1, 250, 500})
        EXPECT_EQ(add(n), err::UniquenessViolated) << n;
    EXPECT_EQ(add(1000), 0);
    EXPECT_EQ(add(600), 0); // out of order from here on
    for (int n : {1, 250, 500, 600, 1000})
        EXPECT_EQ(add(n), err::UniquenessViolated) << n;
    EXPECT_EQ(add(700), 0);
    s.transaction().end();
    EXPECT_EQ(t.recordCount(), 504);
    EXPECT_EQ(wrongTag(t), QString());
}
