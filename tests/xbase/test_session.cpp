// Data sessions: numbers, aliases and settings; the record-edit protocol between two sessions
// (two users) on one table.
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/dbc/database.h"
#include "xbase/session/datasession.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

Value text(const char* s) { return Value(QString::fromUtf8(s)); }

// A table of two tenants whose IDC tag is the primary key. The tests open it in several sessions
// at once, each session standing for one user.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = makeTable(
            dir.filePath(QStringLiteral("byty.dbf")),
            {FieldDef::make(QStringLiteral("IDC"), 'C', 10), FieldDef::make(QStringLiteral("NAJEMCE"), 'C', 20),
             FieldDef::make(QStringLiteral("NAJEM"), 'N', 10, 2)},
            {{text("A1"), text("Novák"), Value(Decimal(1000))}, {text("A2"), text("Svoboda"), Value(Decimal(2000))}},
            {tag(QStringLiteral("IDC"), QStringLiteral("idc"), QStringLiteral("MACHINE"), true)});
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(SessionTest, SessionsHaveNumbersAliasesAndTheirOwnSettings)
{
    DataSession first; // made before the global one, still not number 1
    EXPECT_NE(first.number(), 1);
    EXPECT_EQ(DataSession::global().number(), 1);
    EXPECT_NE(&DataSession::global(), &first);
    EXPECT_EQ(DataSession::find(1), &DataSession::global());
    // Kept outside the block so that the number can still be looked up after its session is gone.
    int number = 0;
    {
        DataSession s;
        number = s.number();
        EXPECT_GT(number, 1);
        EXPECT_EQ(DataSession::find(number), &s);
        const SessionSettings& st = s.settings();
        EXPECT_TRUE(st.deletedHidden);
        EXPECT_FALSE(st.exact);
        EXPECT_EQ(st.lockRetryMs, 5000);
        EXPECT_EQ(st.collation, "CZECH");
        EXPECT_EQ(st.formatDate(QDate(2008, 12, 21)), "21.12.2008");
        EXPECT_EQ(st.formatDateTime(QDateTime(QDate(2026, 12, 21), QTime(5, 15, 22))), "21.12.2026 05:15:22");

        Cursor& a = s.use(path, QStringLiteral("data"));
        Cursor& b = s.use(path, QStringLiteral("kopie"));
        // Two aliases are two cursors with their own positions, but they share the table object.
        EXPECT_EQ(&a.table(), &b.table()); // one file, one open table within a session
        EXPECT_EQ(s.selectedAlias(), "KOPIE");
        // Aliases are stored in upper case and found in any case.
        s.select(QStringLiteral("Data"));
        EXPECT_EQ(s.selected(), &a);
        EXPECT_EQ(s.aliases(), (QStringList{"DATA", "KOPIE"}));
        EXPECT_EQ(errorOf([&] { s.use(path, QStringLiteral("DATA")); }), 24);
        EXPECT_EQ(errorOf([&] { s.select(QStringLiteral("nic")); }), err::AliasNotFound);
        // A missing file in an existing directory and a missing directory give different errors.
        EXPECT_EQ(errorOf([&] { s.use(dir.filePath(QStringLiteral("nic.dbf"))); }), err::FileNotFound);
        EXPECT_EQ(errorOf([&] { s.use(dir.filePath(QStringLiteral("neni/byty.dbf"))); }), err::InvalidPath);
        // A form working in another form's session finds it by number.
        DataSession* same = DataSession::find(number);
        ASSERT_NE(same, nullptr);
        EXPECT_TRUE(same->isUsed(QStringLiteral("kopie")));
        s.close(QStringLiteral("data"));
        // The cursor just closed was the selected one. Nothing takes its place, although KOPIE is
        // still open.
        EXPECT_EQ(s.selected(), nullptr);
        s.closeAll();
        EXPECT_TRUE(s.aliases().isEmpty());
    }
    // A destroyed session must leave the registry, or find() would return a dangling pointer.
    EXPECT_EQ(DataSession::find(number), nullptr);
}

TEST_F(SessionTest, TheFirstChangeLocksAndTheOtherUserWaitsThenGets109)
{
    DataSession a, b;
    // Shortens the wait from the default 5000 ms, so that the expected refusal comes quickly.
    b.settings().lockRetryMs = 100;
    Cursor& ca = a.use(path);
    Cursor& cb = b.use(path);
    // With row buffering a change stays in the cursor until tableUpdate(), which makes the time
    // between lock and save visible to the test.
    ca.setBuffering(Buffering::Row);
    cb.setBuffering(Buffering::Row);
    ca.go(1);
    cb.go(1);
    EXPECT_FALSE(ca.table().holdsRecordLock(1)); // reading locks nothing
    ca.replace("NAJEM", Value(Decimal(1100)));
    EXPECT_TRUE(ca.table().holdsRecordLock(1));
    EXPECT_EQ(errorOf([&] { cb.replace("NAJEMCE", text("Dvořák")); }), err::RecordInUseByAnother);
    // One leading character, then one for each of the three fields; 1 means unchanged. A change to
    // IDC, the first field, would give "1211".
    EXPECT_EQ(cb.fieldStates(), "1111"); // the refused change left nothing behind
    cb.go(2);
    cb.replace("NAJEMCE", text("Dvořák")); // another record is free
    EXPECT_TRUE(cb.tableUpdate());
    EXPECT_TRUE(ca.tableUpdate());
    EXPECT_FALSE(ca.table().holdsRecordLock(1));
    // The save released A's lock, so B can now change the same record. B writes another field, and
    // A's new rent has to survive that.
    cb.go(1);
    cb.replace("NAJEMCE", text("Malý"));
    EXPECT_TRUE(cb.tableUpdate());
    // Going to the record again reads it afresh, so A sees B's name next to its own rent.
    ca.go(1);
    EXPECT_EQ(ca.value("NAJEMCE").toString().trimmed(), "Malý");
    EXPECT_EQ(ca.value("NAJEM").toDecimal(), Decimal(1100));
}

TEST_F(SessionTest, ALateEditorKeepsTheFieldAnotherUserSavedMeanwhile)
{
    DataSession a, b;
    Cursor& ca = a.use(path);
    Cursor& cb = b.use(path);
    ca.setBuffering(Buffering::Row);
    cb.setBuffering(Buffering::Row);
    ca.go(2);
    // This read matters: it gives A a copy of the row that B's save then makes stale. Without the
    // re-read at A's first change, saving the row would put Svoboda back over Černý.
    EXPECT_EQ(ca.value("NAJEMCE").toString().trimmed(), "Svoboda"); // A looks at the row
    cb.go(2);
    cb.replace("NAJEMCE", text("Černý")); // B edits and saves first
    ASSERT_TRUE(cb.tableUpdate());
    ca.replace("NAJEM", Value(Decimal(2500))); // A's first change re-reads the stored row
    EXPECT_EQ(ca.value("NAJEMCE").toString().trimmed(), "Černý");
    ASSERT_TRUE(ca.tableUpdate(false, true));
    // Reads the stored record from the table, past the cursor and its buffer. Values are numbered
    // from 0, so 1 is NAJEMCE and 2 is NAJEM.
    Row stored = ca.table().read(2);
    EXPECT_EQ(stored.values[1].toString().trimmed(), "Černý");
    EXPECT_EQ(stored.values[2].toDecimal(), Decimal(2500));
}

TEST_F(SessionTest, AFailedSaveKeepsBufferAndLockSoTheUserCanCorrectIt)
{
    DataSession a, b;
    b.settings().lockRetryMs = 50;
    Cursor& ca = a.use(path);
    Cursor& cb = b.use(path);
    ca.setBuffering(Buffering::Row);
    ca.go(2);
    // Record 1 already has A1. The change itself is accepted into the buffer; the key is checked
    // only when the row is saved.
    ca.replace("IDC", text("A1")); // a duplicate primary key
    EXPECT_EQ(errorOf([&] { ca.tableUpdate(); }), err::UniquenessViolated);
    EXPECT_EQ(ca.fieldStates(), "1211");
    EXPECT_EQ(ca.value("IDC").toString().trimmed(), "A1");
    cb.go(2);
    // A still holds the lock after its failed save, so B can't slip in before A has corrected the
    // row.
    EXPECT_EQ(errorOf([&] { cb.lockRecord(); }), err::RecordInUseByAnother);
    // Leaving the row tries the write again and fails the same way, the pointer stays.
    EXPECT_EQ(errorOf([&] { ca.skip(-1); }), err::UniquenessViolated);
    EXPECT_EQ(ca.recNo(), 2);
    ca.replace("IDC", text("A3"));
    EXPECT_TRUE(ca.tableUpdate());
    // B has stood on record 2 all along and sees the new key without moving.
    EXPECT_EQ(cb.value("IDC").toString().trimmed(), "A3");
    // The successful save has also given up the lock.
    EXPECT_EQ(errorOf([&] { cb.lockRecord(); }), 0);
}

TEST_F(SessionTest, ClosingACursorWritesItsBufferedRow)
{
    {
        DataSession a;
        Cursor& c = a.use(path);
        c.setBuffering(Buffering::Row);
        c.go(1);
        c.replace("NAJEMCE", text("Zavřený"));
        // There is no tableUpdate() before this: closing alone has to save the change.
        a.close(c.alias());
    }
    // A new session shares no cursor or buffer with the first, so the name it reads can only come
    // from the stored table.
    DataSession b;
    Cursor& c = b.use(path);
    c.go(1);
    EXPECT_EQ(c.value("NAJEMCE").toString().trimmed(), "Zavřený");
}

TEST_F(SessionTest, AMemberTableOfTheDatabaseTakesDefaultsAndRules)
{
    const QString dbc = dir.filePath(QStringLiteral("evidence.dbc"));
    {
        // The inner block lets go of the new database before it is opened again below, so the
        // session works with what was saved.
        auto db = Database::create(dbc, 1250);
        DbcTable def;
        def.name = QStringLiteral("byty");
        def.path = QStringLiteral("byty.dbf");
        DbcField idc;
        idc.name = QStringLiteral("idc");
        // Defaults, rules and rule texts are expressions to be evaluated, not plain values. That
        // is why the literal texts below carry quotes of their own.
        idc.defaultValue = QStringLiteral("newidcx()");
        DbcField najemce;
        najemce.name = QStringLiteral("najemce");
        najemce.defaultValue = QStringLiteral("\"bez nájemce\"");
        DbcField najem;
        najem.name = QStringLiteral("najem");
        najem.ruleExpression = QStringLiteral("najem >= 0");
        najem.ruleText = QStringLiteral("\"Nájem nesmí být záporný.\"");
        def.fields = {idc, najemce, najem};
        db->addTable(def);
    }
    DataSession s;
    s.setDatabase(Database::open(dbc));
    Cursor& c = s.useTable(QStringLiteral("byty"));
    // Appended before buffering is turned on, so the record is in the table at once, with its
    // defaults filled in. newidcx() yields 10 characters, the full width of IDC.
    c.append();
    EXPECT_EQ(c.recNo(), 3);
    EXPECT_EQ(c.value("IDC").toString().trimmed().size(), 10);
    EXPECT_EQ(c.value("NAJEMCE").toString().trimmed(), "bez nájemce");
    c.setBuffering(Buffering::Row);
    // Stands outside the try block because the rule is not applied on a change to the buffer, only
    // on saving it.
    c.replace("NAJEM", Value(Decimal(-5)));
    // Caught by hand, since errorOf() gives only the number and the rule's own text is to be
    // checked too.
    try {
        c.tableUpdate();
        ADD_FAILURE() << "the rule let a negative rent through";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::FieldRuleViolated);
        EXPECT_EQ(e.message(), "Nájem nesmí být záporný.");
    }
    // The table still has the 0 from the append; the refused -5 exists only in the buffer.
    EXPECT_EQ(c.table().readField(3, 2).toDecimal(), Decimal(0));
    // Corrects the row still in the buffer; 5 satisfies najem >= 0 and the same save now succeeds.
    c.replace("NAJEM", Value(Decimal(5)));
    EXPECT_TRUE(c.tableUpdate());
    EXPECT_EQ(errorOf([&] { s.useTable(QStringLiteral("nic")); }), err::FileNotFound);
}
