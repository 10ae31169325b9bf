// What a set of keys becomes in S_VYBRANO, how picked houses and flats turn into a list's keys,
// FILTRTABLE's cut, and selection files read as outside input.
#include "selectionfixture.h"

#include "selection/chosenkeys.h"
#include "selection/flatlists.h"
#include "selection/frmvyber_cosp.h"
#include "selection/vytvor_ab_adresu.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace selection;
using seltest::house;
using seltest::idc;
using seltest::tenant;
using seltest::u;

namespace {

// The data folder is built once and shared by the tests of the class, while each test opens its
// own session over it. The tests may write key cursors into their session but must leave DATA and
// CONFIG as they are, or later tests would see the change.
class ChosenKeysTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        seltest::makeDataSet(dir->path());
    }
    // Deleting the object removes the folder. By then the session of each test is destroyed, as it
    // is a member of the test object.
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override
    {
        seltest::openHostTables(session, dir->path());
        // Needs the tables opened in the line above.
        year = yearFlatsOf(session);
    }

    static inline QTemporaryDir* dir = nullptr;
    xb::DataSession session;
    YearFlats year;
};

TEST_F(ChosenKeysTest, KeySetsBecomeTheRowsOfTheWorkingYear)
{
    // The helpers pad their keys to fixed widths: 10 characters for a flat, 10 + 1 for a tenant
    // and 25 + 8 + 5 + 20 = 58 for a house. Blanks are part of a key.
    const QString dlouha = house("Dlouhá", "12", "Brno");
    struct Case
    {
        const char* name;
        PanelKind kind;
        QStringList keys;
        QStringList rows;  // keyfield in the panel's order
        QStringList shown; // najemce (tenants) or adresa, trimmed
    };
    // Each case names keys as they might be stored and the rows that should be left. For instance
    // D1, D8 and X8 leave only D1, because the other two are flats of 2008. The order in `rows`
    // counts: the blank addressee of D2 sorts before Novák, and Chodská comes after Horní since Ch
    // follows H in Czech.
    const Case cases[] = {
        {"a flat of another year goes",
         PanelKind::Objekty,
         {idc("D1"), idc("D8"), idc("X8")},
         {idc("D1")},
         {u("(Byt: 1  ): Dlouhá 12, Brno")}},
        {"three flats of one house give one house row", PanelKind::Celky, {dlouha}, {dlouha}, {u("Dlouhá 12, Brno")}},
        {"a house only of another year goes",
         PanelKind::Celky,
         {house("Nová", "1", "Brno"), dlouha},
         {dlouha},
         {u("Dlouhá 12, Brno")}},
        {"a blank second addressee stays, first",
         PanelKind::Subjekty,
         {tenant("D1", '1'), tenant("D2", '2')},
         {tenant("D2", '2'), tenant("D1", '1')},
         {u(""), u("Novák Jan")}},
        {"a key ending neither 1 nor 2 goes",
         PanelKind::Subjekty,
         {tenant("D1", 'X'), tenant("D1", '2')},
         {tenant("D1", '2')},
         {u("Nováková Eva")}},
        {"a key of ten characters names no tenant", PanelKind::Subjekty, {idc("D1")}, {}, {}},
        {"a repeated key comes once",
         PanelKind::Objekty,
         {idc("C1"), idc("C1"), idc("R1")},
         {idc("C1"), idc("R1")},
         {u("(Byt: 1  ): Čechova 3, Brno"), u("(Byt: 1  ): Horní 7, Brno")}},
        {"a key differing in blanks is another key", PanelKind::Objekty, {u(" D1"), idc("D")}, {}, {}},
        {"Czech order: C, Č, H, CH",
         PanelKind::Celky,
         {house("Chodská", "5", "Šlapanice"), house("Horní", "7", "Brno"), house("Čechova", "3", "Brno"), dlouha},
         {house("Čechova", "3", "Brno"), dlouha, house("Horní", "7", "Brno"), house("Chodská", "5", "Šlapanice")},
         {u("Čechova 3, Brno"), u("Dlouhá 12, Brno"), u("Horní 7, Brno"), u("Chodská 5, Šlapanice")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The way of a real choice: raw keys are written, read back, turned into rows of the year
        // and written over the same cursor. All cases share one session, so rows left over from
        // the case before would show up here.
        writeKeys(session, "S_VYBRANO", keyKindOf(c.kind), c.keys);
        const auto rows = chosenRows(c.kind, readKeys(session.at("S_VYBRANO")), year);
        writeChosen(session, "S_VYBRANO", c.kind, rows);
        xb::Cursor& s = session.at("S_VYBRANO");
        // The key field must be exactly as wide as its kind of key; a narrower one would cut keys
        // and they would match nothing.
        EXPECT_EQ(s.field(s.requireField("keyfield")).width, keyKindOf(c.kind).width());
        QStringList keys, shown;
        // Walks the cursor in its own order, so the comparisons below check the order too. With no
        // rows the loop is skipped and both lists stay empty.
        for (s.goTop(); !s.eof(); s.skip()) {
            keys << s.value("keyfield").toString();
            shown << s.value(c.kind == PanelKind::Subjekty ? "najemce" : "adresa").toString().trimmed();
            // Checked untrimmed: the address fills its 80 characters even when its text is short.
            EXPECT_EQ(s.value("adresa").toString().size(), 80);
        }
        EXPECT_EQ(keys, c.rows);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(ChosenKeysTest, PickedHousesAndFlatsBecomeTheListsKeys)
{
    const QString dlouha = house("Dlouhá", "12", "Brno");
    // D3 has no addressee, D2 only the first; the 2008 flat of the house is not taken
    EXPECT_EQ(flatsOfHouses({dlouha, dlouha}, year), (QStringList{idc("D1"), idc("D2"), idc("D3")}));
    // Blank addressees are left out here, so D2 gives only its first. That differs from
    // chosenRows() above, which keeps a stored key of a blank second addressee.
    EXPECT_EQ(tenantsOfHouses({dlouha}, year), (QStringList{tenant("D1", '1'), tenant("D1", '2'), tenant("D2", '1')}));
    EXPECT_EQ(tenantsOfFlats({idc("D3")}, year), QStringList());
    // D8 belongs to 2008 and adds nothing, though its addressee is filled in.
    EXPECT_EQ(tenantsOfFlats({idc("C1"), idc("D8")}, year), (QStringList{tenant("C1", '1'), tenant("C1", '2')}));
    // a house key differing only in a blank is another house
    EXPECT_TRUE(flatsOfHouses({house("Dlouhá ", "12", "Brno").left(57) + u("o")}, year).isEmpty());

    // The union comes out sorted, and D1, present on both sides, and C1, repeated on one side,
    // each appear once.
    EXPECT_EQ(mergeKeys({idc("R1"), idc("D1")}, {idc("D1"), idc("C1"), idc("C1")}),
              (QStringList{idc("C1"), idc("D1"), idc("R1")}));

    // FILTRTABLE cuts exactly: blanks count
    EXPECT_EQ(cutToFilterTable(session, {idc("D1")}), QStringList{idc("D1")}); // none open: all pass
    // From here a FILTRTABLE is open in the session and the cut takes effect. Its second key
    // starts with a blank, so it does not let D2 through; C1 is not in it at all.
    writeKeys(session, "FILTRTABLE", FlatKey, {idc("D1"), u(" D2")});
    EXPECT_EQ(cutToFilterTable(session, {idc("D1"), idc("D2"), idc("C1")}), QStringList{idc("D1")});
    session.close("FILTRTABLE");
}

TEST(PickRechoose, ChosenRowsSurviveAResortAndANewQueryThatStillListsThem)
{
    // Makes rows whose only column repeats the key, since rechoosing is a matter of keys alone.
    const auto rows = [](std::initializer_list<const char*> keys) {
        std::vector<PickRow> out;
        for (const char* k : keys)
            out.push_back({u(k), {u(k)}});
        return out;
    };
    struct Case
    {
        const char* name;
        QStringList chosen;
        std::vector<PickRow> rows;
        std::vector<int> again;
    };
    // The result holds positions in the new rows, ascending. With B and D chosen and the rows now
    // D, C, B, A, D is at 0 and B at 2. The chosen keys are sorted in each case, while the rows
    // may stand in any order.
    const Case cases[] = {
        {"re-sorted: all chosen again", {"B", "D"}, rows({"D", "C", "B", "A"}), {0, 2}},
        {"filtered: rows gone are forgotten", {"A", "C", "E"}, rows({"E", "B"}), {0}},
        {"nothing chosen", {}, rows({"A"}), {}},
        {"nothing listed", {"A"}, rows({}), {}},
        {"chosen keys beyond every row", {"Y", "Z"}, rows({"A", "B"}), {}},
        {"keys exact: a prefix is not the key", {"A"}, rows({"A ", "AB"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rechoose(c.chosen, c.rows), c.again);
    }
}

TEST(PickSort, ColumnsSortCzechNumericAndLogical)
{
    // One list serves all three sorts: the result is a list of positions and the rows themselves
    // must stay put, or the later expectations would not hold.
    std::vector<PickRow> rows = {{"1", {u("Chodská"), u("10"), u("Ne")}},
                                 {"2", {u("Horní"), u("9"), u("Ano")}},
                                 {"3", {u("Čechova"), u("0"), u("Ne")}},
                                 {"4", {u("Cihlářská"), u("100"), u("Ano")}}};
    // Read through the positions: Cihlářská, Čechova, Horní, Chodská.
    EXPECT_EQ(sortedBy(rows, 0, SortAs::Text), (std::vector<int>{3, 2, 1, 0}));
    // By value 0, 9, 10, 100; as text "10" would come before "9".
    EXPECT_EQ(sortedBy(rows, 1, SortAs::Number), (std::vector<int>{2, 1, 0, 3}));
    // "Ne" comes before "Ano", the reverse of the alphabet, and rows of equal value keep their
    // order: 0 before 2, 1 before 3.
    EXPECT_EQ(sortedBy(rows, 2, SortAs::Logical), (std::vector<int>{0, 2, 1, 3}));
}

class KeyFileTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void writeBytes(const char* name, const QByteArray& bytes) const
    {
        // The local QFile closes on return, so the bytes are on disk before a test loads the file.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A DBF with one character field of the name and width, holding the keys.
    void writeDbf(const char* name, const char* field, int width, const QStringList& keys) const
    {
        xb::FieldDef f;
        f.name = QLatin1String(field);
        f.type = 'C';
        f.width = width;
        xb::FieldDef other;
        other.name = QStringLiteral("POZN");
        other.type = 'C';
        other.width = 5;
        // The key is the second field, so a reader has to find it by name and not by position. The
        // index 1 below depends on this order.
        auto t = xb::DbfTable::create(path(name), {other, f});
        // One record buffer serves all keys. Each key overwrites the whole field because the
        // helpers pad it to full width; the other field stays blank.
        QByteArray rec = t->blankRecord();
        for (const QString& k : keys) {
            t->setValue(rec.data(), 1, xb::Value(k));
            t->appendRecord(rec.constData());
        }
    }
    QTemporaryDir dir;
};

TEST_F(KeyFileTest, KeysComeOnceAndAFileThatIsNoSelectionIsRefused)
{
    // Must come first, as the cut file is made from this one.
    saveKeyFile(path("saved.dbf"), FlatKey, {idc("A"), idc("B")});
    writeDbf("repeat.dbf", "KEYFIELD", 10, {idc("B"), idc("A"), idc("B")});
    writeDbf("narrow.dbf", "keyfield", 10, {idc("A")});
    writeDbf("nokey.dbf", "klic", 11, {tenant("A", '1')});
    writeBytes("text.dbf", "keyfield\r\nD1\r\n");
    {
        // a DBF cut inside its records
        QFile f(path("saved.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A DBF header of 32 bytes, one field descriptor of 32 and the terminator make 65. A
        // record is 11 bytes, the deletion mark and ten characters, so 65 + 11 + 5 = 81 ends
        // inside the second record.
        writeBytes("cut.dbf", f.readAll().left(32 + 32 + 1 + 11 + 5));
    }
    struct Case
    {
        const char* file;
        const KeyKind* kind;
        QStringList keys;
        QString error;
    };
    // The two refusals differ: a file that cannot be read as a table gets the "cannot open"
    // message, a readable table without a fitting keyfield the "incompatible" one. "narrow" has
    // the right name but 10 characters instead of 11, "nokey" the right width but another name.
    // Repeated keys keep the place of their first appearance, B before A, and are not sorted.
    const Case cases[] = {
        {"saved.dbf", &FlatKey, {idc("A"), idc("B")}, {}},     {"repeat.dbf", &FlatKey, {idc("B"), idc("A")}, {}},
        {"narrow.dbf", &TenantKey, {}, incompatibleMessage()}, {"nokey.dbf", &TenantKey, {}, incompatibleMessage()},
        {"text.dbf", &FlatKey, {}, cannotOpenMessage()},       {"cut.dbf", &FlatKey, {}, cannotOpenMessage()},
        {"missing.dbf", &FlatKey, {}, cannotOpenMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const LoadedKeys got = loadKeyFile(path(c.file), *c.kind);
        EXPECT_EQ(got.keys, c.keys);
        EXPECT_EQ(got.error, c.error);
    }
    // The cases compare the message with itself, so only this line notices a changed wording.
    EXPECT_EQ(cannotOpenMessage(), u("Soubor se nepodařilo otevřít!"));
}

} // namespace
