// Cursors: the record pointer, orders, seeks, filters, index upkeep on every write, temporary
// cursors and buffering within one session.
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

// The bytes are decoded as UTF-8, so accented literals such as "Čech" reach the table and the
// expected values as the same letters.
Value text(const char* s) { return Value(QString::fromUtf8(s)); }
Value num(int n) { return Value(Decimal(n)); }

// Each test gets a fresh folder, table and session. The members are destroyed in reverse order, so
// the session goes before the temporary folder its tables lie in; keep dir declared first.
class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record numbers 1 to 6 follow this list, and the tests use them directly. The names
        // sort differently by bytes and by Czech rules, and CISLO holds 3 twice (records 2 and 5)
        // so that ties show. KLIC is a candidate tag over live rows only, so no two undeleted
        // names may be equal once uppercased.
        path = makeTable(dir.filePath(QStringLiteral("lide.dbf")),
                         {FieldDef::make(QStringLiteral("JMENO"), 'C', 12),
                          FieldDef::make(QStringLiteral("CISLO"), 'N', 4), FieldDef::make(QStringLiteral("POZN"), 'M')},
                         {{text("Čech"), num(5)},
                          {text("Cibulka"), num(3)},
                          {text("Chalupa"), num(8)},
                          {text("Hora"), num(1)},
                          {text("Ivan"), num(3)},
                          {text("Adam"), num(6)}},
                         {tag(QStringLiteral("JMENO"), QStringLiteral("jmeno"), QStringLiteral("CZECH")),
                          tag(QStringLiteral("CISLO"), QStringLiteral("cislo")),
                          tag(QStringLiteral("KLIC"), QStringLiteral("UPPER(jmeno)"), QStringLiteral("MACHINE"), true,
                              QStringLiteral("NOT DELETED()"))});
    }
    // Collects one column in the current order and through the current filter. It moves the
    // pointer and leaves the cursor at the end, so a caller that needs a position must set it
    // again.
    std::vector<QString> walk(Cursor& c, int field = 0)
    {
        std::vector<QString> out;
        for (c.goTop(); !c.eof(); c.skip())
            out.push_back(c.value(field).toString().trimmed());
        return out;
    }
    QTemporaryDir dir;
    QString path;
    DataSession s;
};

} // namespace

TEST_F(CursorTest, PointerMovesOverVisibleRowsAndStopsAtBothEnds)
{
    Cursor& c = s.use(path, QStringLiteral("lide"));
    c.go(2);
    // Removing only marks the row: recordCount stays 6 below, and the row shows up again when
    // deleted rows are not hidden.
    c.remove();
    c.go(6);
    c.remove();
    struct Case
    {
        bool hidden;
        std::vector<qint64> order;
    } cases[] = {{true, {1, 3, 4, 5}}, {false, {1, 2, 3, 4, 5, 6}}};
    for (const Case& k : cases) {
        // The setting is switched while the cursor is open, and the next goTop must already
        // respect it.
        s.settings().deletedHidden = k.hidden;
        std::vector<qint64> fwd, back;
        for (c.goTop(); !c.eof(); c.skip())
            fwd.push_back(c.recNo());
        EXPECT_EQ(fwd, k.order);
        // With six records the end is at 7, even when record 6 is hidden and the last visible row
        // is 5.
        EXPECT_EQ(c.recNo(), 7); // at the end the pointer is past the last record
        EXPECT_FALSE(c.bof());
        // The backward walk stops on bof, which becomes true only when a skip tries to pass the
        // first visible row. That is why bof must still be false after the forward walk.
        for (c.goBottom(); !c.bof(); c.skip(-1))
            back.push_back(c.recNo());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, k.order);
        EXPECT_EQ(c.recNo(), k.order.front()); // before the first the pointer stays on it
        EXPECT_EQ(c.visibleCount(), qint64(k.order.size()));
        EXPECT_EQ(c.recordCount(), 6);
    }
    // The loop ended with deleted rows shown, so they are hidden again for the steps below.
    s.settings().deletedHidden = true;
    c.goTop();
    // Skips count visible rows only: from 1 the three steps land on 3, 4 and 5.
    c.skip(3);
    EXPECT_EQ(c.recNo(), 5);
    // A skip that is too long stops at the end without an error; only a further skip from there
    // raises one.
    c.skip(5);
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(errorOf([&] { c.skip(); }), err::EndOfFile);
    // Going back from the end, the first step reaches 5, as 6 is hidden, and the second reaches 4.
    c.skip(-2);
    EXPECT_EQ(c.recNo(), 4);
    c.go(2); // go reaches a hidden row
    EXPECT_EQ(c.recNo(), 2);
    EXPECT_TRUE(c.isDeleted());
    // Records run from 1 to 6, so 9 is an error and not a move to the end.
    EXPECT_EQ(errorOf([&] { c.go(9); }), err::RecordOutOfRange);

    c.setFilter(QStringLiteral("cislo > 9"));
    c.goTop();
    // With no visible row there is nothing to stand on, so both ends are reported at once.
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.value("JMENO").toString(), QString(12, QLatin1Char(' '))); // empty values at the end
}

TEST_F(CursorTest, OrdersWalkInCzechOrderBothWaysAndSeekFindsPrefixes)
{
    Cursor& c = s.use(path);
    c.setOrder(QStringLiteral("jmeno"));
    // In Czech "Č" is a letter after "C", and "Ch" is one letter after "H", which puts Chalupa
    // behind Hora. A plain byte order would fail here.
    EXPECT_EQ(walk(c), (std::vector<QString>{"Adam", "Cibulka", "Čech", "Hora", "Chalupa", "Ivan"}));
    c.setOrder(QStringLiteral("JMENO"), true);
    // Tag names match in either case: the tag was asked for as "jmeno" above and as "JMENO" here.
    EXPECT_EQ(walk(c), (std::vector<QString>{"Ivan", "Chalupa", "Hora", "Čech", "Cibulka", "Adam"}));
    c.setOrder(QStringLiteral("cislo"));
    // Cibulka and Ivan both have 3; equal keys come in record order, 2 before 5.
    EXPECT_EQ(walk(c), (std::vector<QString>{"Hora", "Cibulka", "Ivan", "Čech", "Adam", "Chalupa"}));

    // One seek each. With exact off, a text key matches as a prefix; with exact on, "Ch" no longer
    // finds Chalupa. A failed seek goes to the end unless near is set, which stops on the next key
    // in the order: 4 stops on Čech with 5, and "D" on Hora. "Zuzana" has no key after it, so near
    // ends at the end too. A descending order reverses ties as well, so 3 finds Ivan, record 5,
    // first.
    struct Case
    {
        const char* tag;
        bool descending;
        Value key;
        bool exact;
        bool near;
        bool found;
        const char* at; // "" = end of file
    } cases[] = {
        {"JMENO", false, text("Ch"), false, false, true, "Chalupa"},
        {"JMENO", false, text("Ch"), true, false, false, ""},
        {"JMENO", false, text("Č"), false, false, true, "Čech"},
        {"JMENO", false, text("D"), false, true, false, "Hora"},
        {"JMENO", false, text("Zuzana"), false, true, false, ""},
        {"CISLO", false, num(3), false, false, true, "Cibulka"},
        {"CISLO", true, num(3), false, false, true, "Ivan"},
        {"CISLO", false, num(4), false, true, false, "Čech"},
        {"KLIC", false, text("HORA"), false, false, true, "Hora"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        s.settings().exact = k.exact;
        c.setOrder(QString::fromLatin1(k.tag), k.descending);
        EXPECT_EQ(c.seek(k.key, k.near), k.found);
        // At the end the fields read as blanks, so eof is tested explicitly to tell it from a row
        // with an empty name.
        EXPECT_EQ(c.eof() ? QString() : c.value("JMENO").toString().trimmed(), QString::fromUtf8(k.at));
    }
    s.settings().exact = false;
    // An empty name returns to plain record order, where there is no index to seek in.
    c.setOrder({});
    EXPECT_EQ(errorOf([&] { c.seek(num(1)); }), err::NoIndexOrder);
    EXPECT_EQ(errorOf([&] { c.setOrder(QStringLiteral("nic")); }), err::IndexTagNotFound);

    // A deleted row is not found while deleted rows are hidden.
    c.setOrder(QStringLiteral("cislo"));
    // The first match is record 2. The CISLO tag has no filter on deletion, so after the removal
    // the seek has to step past that key to reach record 5.
    ASSERT_TRUE(c.seek(num(3)));
    c.remove();
    EXPECT_TRUE(c.seek(num(3)));
    EXPECT_EQ(c.value("JMENO").toString().trimmed(), "Ivan");
}

TEST_F(CursorTest, FiltersAndLocateSeeOnlyMatchingRows)
{
    Cursor& c = s.use(path);
    // The $ operator tests whether the left text occurs in the right one. Hora has an "a" but
    // fails on its number 1, and Čech has none.
    c.setFilter(QStringLiteral("cislo >= 3 AND \"a\" $ jmeno"));
    EXPECT_EQ(walk(c), (std::vector<QString>{"Cibulka", "Chalupa", "Ivan", "Adam"}));
    EXPECT_EQ(c.visibleCount(), 4);
    // A plain locate searches from the top; with true it continues behind the current row. So 3 is
    // found in record 2, then in 5, and the third call runs to the end.
    EXPECT_TRUE(c.locate(QStringLiteral("cislo = 3")));
    EXPECT_EQ(c.recNo(), 2);
    EXPECT_TRUE(c.locate(QStringLiteral("cislo = 3"), true));
    EXPECT_EQ(c.recNo(), 5);
    EXPECT_FALSE(c.locate(QStringLiteral("cislo = 3"), true));
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.hasFilter());
    // Field 1 is CISLO, counted from zero, so only Hora with 1 passes.
    c.setFilter([](const Cursor& cur) { return cur.value(1).toInt() == 1; });
    EXPECT_EQ(walk(c), (std::vector<QString>{"Hora"}));
    EXPECT_TRUE(c.hasFilter()); // a predicate has no text, yet it filters
    EXPECT_EQ(c.filter(), QString());
    c.setFilter(QString());
    EXPECT_FALSE(c.hasFilter());
    EXPECT_EQ(c.visibleCount(), 6);
    // An unknown name is reported when the filter is set, not at the first move, and the refused
    // filter is not left in place.
    EXPECT_EQ(errorOf([&] { c.setFilter(QStringLiteral("neznamepole = 1")); }), err::VariableNotFound);
    EXPECT_FALSE(c.hasFilter());
}

TEST_F(CursorTest, EveryWriteKeepsEveryTagTrue)
{
    Cursor& c = s.use(path);
    c.go(3);
    // A change to the name moves the row in both JMENO and KLIC, so one write touches several
    // tags.
    c.replace("JMENO", text("Bára"));
    c.replace("CISLO", num(2));
    c.append();
    // Both fields are given in one call, so the new record 7 is filled by a single replace.
    c.replace({{QStringLiteral("JMENO"), text("Žofie")}, {QStringLiteral("CISLO"), num(9)}});
    c.go(1);
    c.remove();
    // An empty text means that no tag differs from what its rows call for.
    EXPECT_EQ(tagsMismatch(c.table()), QString());
    // The candidate tag counts only live rows: a deleted name may come back.
    c.append();
    // UPPER turns "čech" into "ČECH", the key of record 1. That is allowed while record 1 is
    // deleted, but recalling it would give KLIC the same key twice, so the recall must fail and
    // leave the mark set.
    c.replace("JMENO", text("čech"));
    c.go(1);
    EXPECT_EQ(errorOf([&] { c.recall(); }), err::UniquenessViolated);
    EXPECT_TRUE(c.isDeleted());
    EXPECT_EQ(tagsMismatch(c.table()), QString());
    c.setOrder(QStringLiteral("jmeno"));
    // Record 1 is missing because it is still deleted and hidden; Chalupa is missing because
    // record 3 was renamed to Bára.
    EXPECT_EQ(walk(c), (std::vector<QString>{"Adam", "Bára", "Cibulka", "čech", "Hora", "Ivan", "Žofie"}));
}

TEST_F(CursorTest, ARefusedWriteLeavesEveryFileAsItWas)
{
    Cursor& c = s.use(path);
    // The bytes of the whole folder are compared, so a stray change in the table, the memo or the
    // index would show, not just a wrong value.
    const auto before = folderBytes(dir.path());
    c.go(2);
    // Each case fails for its own reason: "hora" uppercases to the live key HORA, 123456 has six
    // digits for a column of width 4, and a text does not fit a numeric column.
    struct Case
    {
        const char* field;
        Value value;
        int error;
    } cases[] = {
        {"JMENO", text("hora"), err::UniquenessViolated}, // UPPER() of another live name
        {"CISLO", num(123456), err::NumericOverflow},
        {"CISLO", text("x"), err::DataTypeMismatch},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(errorOf([&] { c.replace(QString::fromLatin1(k.field), k.value); }), k.error) << k.field;
        EXPECT_EQ(folderBytes(dir.path()), before) << k.field;
    }
    // A new row with a duplicate key is refused before anything is appended.
    c.setBuffering(Buffering::Row);
    // Under row buffering the append and the replace stay in memory. The duplicate is reported by
    // tableUpdate, as ADAM is already the key of record 6.
    c.append();
    c.replace("JMENO", text("ADAM"));
    EXPECT_EQ(errorOf([&] { c.tableUpdate(); }), err::UniquenessViolated);
    EXPECT_EQ(folderBytes(dir.path()), before);
    // Drops the pending row so that it does not stay in the buffer at the end of the test.
    c.tableRevert();
}

TEST_F(CursorTest, RowBufferingHoldsChangesUntilWrittenOrReverted)
{
    Cursor& c = s.use(path);
    c.setBuffering(Buffering::Row);
    c.go(4);
    // The first character is for the deletion mark, the rest for the fields in order, so three
    // fields give four characters. In a stored row 1 means untouched and 2 changed; in an appended
    // row these are 3 and 4.
    EXPECT_EQ(c.fieldStates(), "1111");
    c.replace("CISLO", Value(*Decimal::parse(std::string_view("39.6"))));
    // CISLO has no decimals, so 39.6 is rounded on its way into the buffer and reads as 40 before
    // anything is written.
    EXPECT_EQ(c.value("CISLO").toDecimal().toString(), "40"); // the buffer holds what will be stored
    c.replace("CISLO", num(40));
    EXPECT_EQ(c.fieldStates(), "1121");
    EXPECT_TRUE(c.rowChanged());
    EXPECT_EQ(c.value("CISLO").toInt(), 40);
    // The buffer shows 40 while the old value and the value in the file are both still 1.
    EXPECT_EQ(c.oldValue(1).toInt(), 1);
    EXPECT_EQ(c.storedValue(1).toInt(), 1);
    EXPECT_EQ(c.tableRevert(), 1);
    EXPECT_EQ(c.value("CISLO").toInt(), 1);
    EXPECT_FALSE(c.table().holdsRecordLock(4)); // the revert released the lock

    c.replace("POZN", text("poznámka"));
    c.remove();
    // The deletion mark and the memo are changed, the two fields between them are not.
    EXPECT_EQ(c.fieldStates(), "2112");
    EXPECT_TRUE(c.table().holdsRecordLock(4));
    c.skip(-1); // leaving the row writes it
    // Reading through the table goes past the cursor's buffer, so this shows what was really
    // written.
    EXPECT_EQ(c.table().readField(4, 2).toString(), "poznámka");
    EXPECT_TRUE(c.table().isDeleted(4));
    EXPECT_FALSE(c.table().holdsRecordLock(4));

    // An appended row: negative number and states 3 until something is filled in.
    c.append();
    // A pending row has no place in the file yet, so its number is negative. The cursor counts it,
    // giving 7, and the table does not, giving 6. The update gives it the real number 7.
    EXPECT_LT(c.recNo(), 0);
    EXPECT_EQ(c.fieldStates(), "3333");
    EXPECT_EQ(c.recordCount(), 7);
    EXPECT_EQ(c.table().recordCount(), 6);
    c.replace("JMENO", text("Nový"));
    EXPECT_EQ(c.fieldStates(), "3433");
    EXPECT_TRUE(c.tableUpdate());
    EXPECT_EQ(c.recNo(), 7);
    EXPECT_EQ(c.table().readField(7, 0).toString().trimmed(), "Nový");
    EXPECT_FALSE(c.tableUpdate()); // nothing left to write

    // Reverting an appended row drops it.
    c.append();
    c.tableRevert();
    // The reverted row was the current one, so the pointer has no row left and goes to the end.
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recordCount(), 7);
}

TEST_F(CursorTest, TableBufferingKeepsEveryChangedRowUntilTheUpdate)
{
    Cursor& c = s.use(path);
    c.setBuffering(Buffering::Table);
    // No order is set, so changing CISLO cannot move a row ahead of the pointer and visit it
    // twice. Unlike row buffering, skipping writes nothing here.
    for (c.goTop(); !c.eof(); c.skip())
        c.replace("CISLO", Value(Decimal(c.value("CISLO").toInt() * 10)));
    // The file still holds 5 although the buffer has 50, and all six changed rows stay locked
    // until the update.
    EXPECT_EQ(c.table().readField(1, 1).toInt(), 5);
    EXPECT_EQ(c.table().lockedRecords().size(), 6u);
    EXPECT_TRUE(c.hasBufferedChanges());
    // One call with true writes all the changed rows, not just the current one. None of the
    // original numbers divides by ten, so the check below fails for a row left out.
    EXPECT_TRUE(c.tableUpdate(true));
    for (qint64 r = 1; r <= 6; ++r)
        EXPECT_EQ(c.table().readField(r, 1).toInt() % 10, 0);
    EXPECT_TRUE(c.table().lockedRecords().empty());
    EXPECT_EQ(tagsMismatch(c.table()), QString());
}

TEST_F(CursorTest, TemporaryCursorsHaveTypedColumnsAndTagsOfTheirOwn)
{
    Cursor& t = s.createCursor(QStringLiteral("c_vysl"), {{QStringLiteral("klic"), 'C', 10},
                                                          {QStringLiteral("castka"), 'N', 10, 2},
                                                          {QStringLiteral("datum"), 'D'},
                                                          {QStringLiteral("ok"), 'L'}});
    EXPECT_TRUE(t.isTemporary());
    EXPECT_EQ(t.field(1).type, 'N');
    EXPECT_EQ(t.field(1).decimals, 2);
    // The path is taken now because the cursor is gone after the close, when the file is looked
    // for.
    const QString file = t.table().path();
    // The rows go in as 3, 1, 2 so that a walk in record order cannot pass for a sorted one. The
    // amounts are i times 1.50, so "k2" holds 3.00.
    for (int i : {3, 1, 2}) {
        Row r = t.table().blankRow();
        r.values[0] = Value(QStringLiteral("k%1").arg(i));
        r.values[1] = Value(Decimal::fromMantissa(i * 150, 2));
        r.values[2] = Value::date(QDate(2008, 1, i));
        t.appendRow(r);
    }
    // The new tag becomes the current order at once; the walk and the seek below set none.
    t.indexOn(QStringLiteral("klic"), QStringLiteral("klic"));
    EXPECT_EQ(walk(t), (std::vector<QString>{"k1", "k2", "k3"}));
    EXPECT_TRUE(t.seek(text("k2")));
    EXPECT_EQ(t.value("castka").toDecimal(), Decimal::fromMantissa(300, 2));
    // The last argument makes the order descending, so the latest date, that of k3, comes first.
    t.indexOn(QStringLiteral("datum"), QStringLiteral("datum"), true);
    EXPECT_EQ(walk(t), (std::vector<QString>{"k3", "k2", "k1"}));

    Cursor& src = s.use(path);
    // Only the structure is taken over: three fields with their widths and types, but no rows.
    Cursor& like = s.createCursorLike(QStringLiteral("kopie"), src);
    EXPECT_EQ(like.fieldCount(), 3);
    EXPECT_EQ(like.field(0).width, 12);
    EXPECT_EQ(like.field(2).type, 'M');
    EXPECT_EQ(like.recordCount(), 0);

    t.setReadOnly(true);
    // The walk above left the cursor at the end. A current row is needed so that the refusal comes
    // from the read-only state.
    t.goTop();
    EXPECT_EQ(errorOf([&] { t.replace("klic", text("x")); }), err::TableReadOnly);
    // The source table is open in shared mode, where adding a tag is refused.
    EXPECT_EQ(errorOf([&] { src.indexOn(QStringLiteral("cislo"), QStringLiteral("x")); }), err::FileAccessDenied);

    s.close(QStringLiteral("c_vysl"));
    EXPECT_FALSE(QFileInfo::exists(file)); // a temporary cursor leaves nothing behind
}

TEST_F(CursorTest, VisibleRecordsFollowOrderAndFilterForGrids)
{
    Cursor& c = s.use(path);
    c.setOrder(QStringLiteral("cislo"), true);
    c.setFilter(QStringLiteral("cislo <> 3"));
    // By falling CISLO the records are 3, 6, 1, 5, 2, 4; the filter takes out 5 and 2, which hold
    // 3.
    EXPECT_EQ(c.visibleRecords(), (std::vector<qint64>{3, 6, 1, 4}));
    c.go(1);
    // Positions count from zero, so record 1 is at 2. A row that the filter hides can still be
    // reached with go, but its position is -1.
    EXPECT_EQ(c.visiblePosition(), 2);
    c.go(2);
    EXPECT_EQ(c.visiblePosition(), -1);
}

TEST(CursorIndex, ATagWeCannotMaintainLeavesTheTableReadableButNotWritable)
{
    QTemporaryDir dir;
    const QString path =
        makeTable(dir.filePath(QStringLiteral("cizi.dbf")), {FieldDef::make(QStringLiteral("JMENO"), 'C', 10)},
                  {{Value(QStringLiteral("b"))}, {Value(QStringLiteral("a"))}},
                  {tag(QStringLiteral("JMENO"), QStringLiteral("jmeno"))});
    {
        // Another program's tag under a collation we have no tables for.
        auto cdx = CdxIndex::open(dir.filePath(QStringLiteral("cizi.cdx")), 1250, CdxIndex::Mode::ReadWrite);
        // The tag is written straight into the index, past the session layer. The key bytes are
        // made up; what counts is their order, which puts record 2 before record 1.
        CdxTagDef def;
        def.name = QStringLiteral("CIZI");
        def.keyExpression = QStringLiteral("jmeno");
        def.collation = QStringLiteral("GENERAL");
        def.keyLength = 20;
        CdxTag* t = cdx->addTag(def);
        t->setKeyType(KeyType::Character);
        t->insert(CdxEntry{QByteArray(20, '\x01'), 2});
        t->insert(CdxEntry{QByteArray(20, '\x02'), 1});
        // The tag must be in the file before the session opens the table and looks at its tags.
        cdx->flush();
    }
    const auto before = folderBytes(dir.path());
    DataSession s;
    Cursor& c = s.use(path);
    // A write could not keep the GENERAL tag true, so the whole table becomes read-only instead of
    // the tag going stale. The reason names the collation.
    EXPECT_TRUE(c.isReadOnly());
    EXPECT_TRUE(c.table().readOnlyReason().contains(QStringLiteral("GENERAL")))
        << c.table().readOnlyReason().toStdString();
    c.setOrder(QStringLiteral("cizi"));
    c.goTop();
    EXPECT_EQ(c.recNo(), 2); // its order still reads
    EXPECT_EQ(errorOf([&] { c.replace("JMENO", Value(QStringLiteral("c"))); }), err::TableReadOnly);
    EXPECT_EQ(errorOf([&] { c.append(); }), err::TableReadOnly);
    EXPECT_EQ(errorOf([&] { c.remove(); }), err::TableReadOnly);
    // The refused replace, append and remove, and the opening itself, must leave all files byte
    // for byte as they were.
    EXPECT_EQ(folderBytes(dir.path()), before);
}

TEST(CursorIndex, PackAndReindexOnAnExclusiveTable)
{
    QTemporaryDir dir;
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({Value(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'))), Value(Decimal(i))});
    const QString path =
        makeTable(dir.filePath(QStringLiteral("pack.dbf")),
                  {FieldDef::make(QStringLiteral("KLIC"), 'C', 4), FieldDef::make(QStringLiteral("N"), 'N', 3)}, rows,
                  {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true),
                   tag(QStringLiteral("N"), QStringLiteral("n"))});
    DataSession shared;
    Cursor& sc = shared.use(path);
    // Packing renumbers records, so it is refused while the table is open in shared mode.
    EXPECT_EQ(errorOf([&] { sc.table().pack(); }), err::FileAccessDenied);
    // The shared session has to let go of the table before it can be opened exclusively.
    shared.closeAll();

    DataSession s;
    Cursor& c = s.use(path, {}, OpenMode::Exclusive);
    // Marks 1, 4, 7, 10, 13, 16 and 19, seven rows, so 13 of 20 are left after the pack.
    for (int i = 1; i <= 20; i += 3) {
        c.go(i);
        c.remove();
    }
    c.table().pack();
    EXPECT_EQ(c.recordCount(), 13);
    EXPECT_EQ(tagsMismatch(c.table()), QString());
    c.table().reindex();
    EXPECT_EQ(tagsMismatch(c.table()), QString());
    c.setOrder(QStringLiteral("n"), true);
    c.goTop();
    EXPECT_EQ(c.value("KLIC").toString(), "r20 ");
    // The seek names its own tag while the order stays on "n". Record 3 has moved to 2, because
    // only record 1 before it was dropped.
    EXPECT_TRUE(c.seek(Value(QStringLiteral("r03")), QStringLiteral("klic")));
    EXPECT_EQ(c.recNo(), 2);

    // A rebuilt index reaches the file at once, so it would hold keys of uncommitted rows.
    s.transaction().begin();
    c.replace("N", Value(Decimal(99)));
    EXPECT_EQ(errorOf([&] { c.table().reindex(); }), err::NotSupported);
    s.transaction().rollback();
    EXPECT_EQ(tagsMismatch(c.table()), QString());
}

TEST(CursorIndex, ReindexRefusesACandidateKeyHeldTwiceAndKeepsTheFirstOfAUniqueKey)
{
    QTemporaryDir dir;
    xb::TagDefinition unique = tag(QStringLiteral("U"), QStringLiteral("n"));
    // A unique tag accepts repeated values but lists only the first row of each key, unlike a
    // candidate tag, which refuses them.
    unique.unique = true;
    const QString path =
        makeTable(dir.filePath(QStringLiteral("dvakrat.dbf")),
                  {FieldDef::make(QStringLiteral("KLIC"), 'C', 4), FieldDef::make(QStringLiteral("N"), 'N', 3)},
                  {{text("a"), num(1)}, {text("b"), num(2)}, {text("c"), num(2)}},
                  {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH"), true), unique});
    {
        // The block closes the table again, so that it can be opened exclusively a second time
        // below.
        auto t = Table::open(path, OpenMode::Exclusive);
        t->reindex();
        CdxTag* u = t->tag(QStringLiteral("U"));
        std::vector<quint32> recnos;
        for (const CdxEntry& e : u->entries())
            recnos.push_back(e.recno);
        EXPECT_EQ(recnos, (std::vector<quint32>{1, 2})); // the key 2 stays with record 2
    }
    {
        // Another program wrote a second "b" without keeping the index.
        auto raw = DbfTable::open(path, DbfTable::Mode::Exclusive);
        QByteArray rec = raw->blankRecord();
        raw->setValue(rec.data(), 0, text("b"));
        raw->setValue(rec.data(), 1, num(9));
        // Record 4 now repeats the "b" of record 2, and the KLIC tag knows nothing of it until the
        // reindex reads the rows.
        raw->appendRecord(rec.constData());
    }
    const auto before = folderBytes(dir.path());
    auto t = Table::open(path, OpenMode::Exclusive);
    EXPECT_EQ(errorOf([&] { t->reindex(); }), err::UniquenessViolated);
    // The table is closed before the comparison, so anything it wrote late would be caught too.
    t->close();
    EXPECT_EQ(folderBytes(dir.path()), before);
}

TEST(CursorIndex, TagsOverNullableFieldsCarryTheNullPrefix)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir.filePath(QStringLiteral("nuly.dbf")),
                                   {FieldDef::make(QStringLiteral("JMENO"), 'C', 6, 0, FieldDef::NullableFlag),
                                    FieldDef::make(QStringLiteral("N"), 'N', 4, 0, FieldDef::NullableFlag),
                                    FieldDef::make(QStringLiteral("PEVNE"), 'N', 4)},
                                   {{text("Beta"), num(2), num(1)},
                                    {Value::null(Value::Type::Character), Value::null(Value::Type::Numeric), num(2)},
                                    {text("Alfa"), num(1), num(3)}});
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        // The tags are added to a table that already has rows, so their keys are built from stored
        // values, nulls included.
        t->addTag(tag(QStringLiteral("JMENO"), QStringLiteral("jmeno"), QStringLiteral("CZECH")));
        t->addTag(tag(QStringLiteral("N"), QStringLiteral("n")));
        t->addTag(tag(QStringLiteral("PEVNE"), QStringLiteral("pevne")));
    }
    struct Case
    {
        const char* tag;
        bool nullable;
        int keyLength;
        std::vector<qint64> order;
    };
    // A nullable field adds one byte to the key: JMENO has 6 letters of two bytes plus one, 13,
    // and N has 8 plus one, 9, while PEVNE stays at 8. Nulls sort first, so record 2 leads both
    // nullable tags, followed by Alfa or 1 in record 3.
    const Case cases[] = {
        {"JMENO", true, 13, {2, 3, 1}}, // two bytes a letter under CZECH, then the null byte
        {"N", true, 9, {2, 3, 1}},
        {"PEVNE", false, 8, {1, 2, 3}},
    };
    // The first pass checks the tags as they were added, the second as a reindex rebuilds them.
    // Each pass opens the table anew.
    for (int pass = 0; pass < 2; ++pass) {
        DataSession s;
        Cursor& c = s.use(path, {}, OpenMode::Exclusive);
        if (pass == 1)
            c.table().reindex(); // rebuilt from the stored definitions, the option stays
        EXPECT_EQ(tagsMismatch(c.table()), QString());
        for (const Case& k : cases) {
            SCOPED_TRACE(k.tag);
            const CdxTagDef& def = c.table().tag(QString::fromLatin1(k.tag))->def();
            EXPECT_EQ(def.nullable, k.nullable);
            EXPECT_EQ(def.keyLength, k.keyLength);
            c.setOrder(QString::fromLatin1(k.tag));
            std::vector<qint64> order;
            for (c.goTop(); !c.eof(); c.skip())
                order.push_back(c.recNo());
            EXPECT_EQ(order, k.order);
        }
        c.setOrder(QStringLiteral("N"));
        // A null is an ordinary key to look for; it finds record 2 and not a row with zero or a
        // blank.
        EXPECT_TRUE(c.seek(Value::null(Value::Type::Numeric)));
        EXPECT_EQ(c.recNo(), 2);
    }
}
