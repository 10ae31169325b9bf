// The cursor of chosen tenants over a real data set: which keys find their flat, which
// addressee's fields each row carries, and the warnings when a cursor is missing.
#include "frame/messages.h"
#include "selection/vratcursornaj.h"
#include "xbase/utf8.h"

#include "datasetbuilder.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ::xb::u;

// One row of DATA to be built. The fields of the second addressee are derived from adr1, so each
// row can show which of the two was taken.
struct Flat
{
    const char* idc;
    int rok;
    const char* adr1; // p1_adr1; p2_adr1 is adr1 + " (2)"
    bool deleted;
};

// Flats whose idc begins with another flat's idc, a flat of another year and a deleted one.
const Flat kFlats[] = {
    {"AB1", 2009, "Novák Jan", false},
    {"AB12", 2009, "Dvořák Petr", false},
    {"C7", 2007, "Černá Věra", false},
    {"GONE", 2009, "Šťastný Ivo", true},
};

// Each test gets its own directory, a database built from the schema and an open session. The
// tests fill S_VYBRANO through choose() and then call the function, which finds both cursors in
// the session by name.
class VratCursorNajTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This creates the files, including the database container opened in the next step, so the
        // order cannot change.
        dataset::buildFromSchema(u(MORVADEL_SOURCE_DIR "/tablenew/schema.txt"), dir.path());
        session.setDatabase(xb::Database::open(dir.filePath("MORVADEL.DBC")));
        // DATA stays open in the session after SetUp, and the function under test looks for it
        // there.
        xb::Cursor& data = session.useTable("DATA");
        // The two addressees differ in name, postcode and date (11000 against 60200, 1 March
        // against 2 March), so a field taken from the wrong one shows up at once.
        for (const Flat& f : kFlats) {
            data.append();
            data.replace(std::vector<std::pair<QString, xb::Value>>{
                {"idc", xb::Value(u(f.idc))},
                {"rok", xb::Value(xb::Decimal(f.rok))},
                {"ab_ulice", xb::Value(u("Dlouhá"))},
                {"mesnajem", xb::Value(*xb::Decimal::parse(std::string_view("2634.20")))},
                {"p1_adr1", xb::Value(u(f.adr1))},
                {"p2_adr1", xb::Value(u(f.adr1) + " (2)")},
                {"p1_psc", xb::Value(u("11000"))},
                {"p2_psc", xb::Value(u("60200"))},
                {"p1_odes", xb::Value::date(QDate(2009, 3, 1))},
                {"p2_odes", xb::Value::date(QDate(2009, 3, 2))}});
            // Deletion acts on the current record, so it has to happen before the next append
            // moves on.
            if (f.deleted)
                data.remove();
        }
    }

    // Starts S_VYBRANO afresh on each call, so no keys are left over from an earlier case. Only
    // keyfield is filled, and the rows keep the order in which the keys were given.
    void choose(const QStringList& keys)
    {
        xb::Cursor& c =
            session.createCursor("S_VYBRANO", {{"keyfield", 'C', 11}, {"adresa", 'C', 80}, {"najemce", 'C', 26}});
        for (const QString& k : keys) {
            c.append();
            c.replace("keyfield", xb::Value(k));
        }
    }

    // "AB1" + "1" as the panel makes it: idc in its 10 characters, then the addressee.
    static QString key(const char* idc, char who) { return u(idc).leftJustified(10) + QLatin1Char(who); }

    // Declared before the session and therefore destroyed after it: the session lets go of its
    // files before the directory is removed.
    QTemporaryDir dir;
    xb::DataSession session;
};

TEST_F(VratCursorNajTest, RowsPerChosenTenantWithTheAddresseesFields)
{
    struct Case
    {
        const char* name;
        QStringList keys;
        bool result;
        QStringList rows; // idc|px|p_adr1|p_psc
    };
    // The key of AB1 is "AB1", seven blanks and the addressee's digit. Comparing only the trimmed
    // idc as a beginning would also find AB12, which the second case rules out. The last two cases
    // give false because no row is left, not because something is missing.
    const Case cases[] = {
        {"both addressees of one flat, in the order chosen",
         {key("AB1", '2'), key("AB1", '1')},
         true,
         {"AB1|2|Novák Jan (2)|60200", "AB1|1|Novák Jan|11000"}},
        {"an idc is matched whole, not as the beginning of a longer one",
         {key("AB1", '1')},
         true,
         {"AB1|1|Novák Jan|11000"}},
        {"the longer idc", {key("AB12", '2')}, true, {"AB12|2|Dvořák Petr (2)|60200"}},
        {"another working year is not filtered out", {key("C7", '1')}, true, {"C7|1|Černá Věra|11000"}},
        {"keys of deleted or unknown flats drop out",
         {key("GONE", '1'), key("NOSUCH", '1'), key("AB12", '1')},
         true,
         {"AB12|1|Dvořák Petr|11000"}},
        {"every chosen flat is gone", {key("GONE", '1'), key("GONE", '2')}, false, {}},
        {"nothing chosen", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.keys);
        frame::ScriptedResponder r;
        EXPECT_EQ(selection::VratCursorNaj(session, "PRIJEMCI"), c.result);
        // An empty outcome is told by the return value alone. Message boxes are kept for a missing
        // cursor, which the last test covers.
        EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join("|").toStdString();
        // The cursor is looked up even where false is expected: it must exist in the session and
        // simply have no rows.
        xb::Cursor& p = session.at("PRIJEMCI");
        QStringList rows;
        for (p.goTop(); !p.eof(); p.skip())
            rows << QStringList{p.value("idc").toString().trimmed(), p.value("px").toString(),
                                p.value("p_adr1").toString().trimmed(), p.value("p_psc").toString().trimmed()}
                        .join('|');
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(VratCursorNajTest, ColumnsAreTheFlatsFieldsWithTheirTypes)
{
    // The second addressee is chosen so that the date checked at the end can come only from the
    // p2_ fields.
    choose({key("AB1", '2')});
    ASSERT_TRUE(selection::VratCursorNaj(session, "TESTCURSOR", ""));
    xb::Cursor& p = session.at("TESTCURSOR");
    EXPECT_TRUE(p.isReadOnly());
    // The key's two parts come first, then the fields of the flat, then one set of addressee
    // fields under the neutral prefix p_. The order is part of what is checked.
    const QStringList expected{"IDC",      "PX",         "ROK",        "AB_CO",    "AB_CP",    "AB_OBEC",    "AB_ULICE",
                               "PODLAZI",  "TYP_OBJEKT", "BYTNIZKVAL", "KO",       "KC",       "CB",         "CP",
                               "CX",       "DATNASTEH",  "KAT",        "KRAJ",     "OBEC",     "PODLPLOCHA", "MESNAJEM",
                               "AKTNAJEM", "CN",         "MP",         "NNAJEM",   "ZCBYTU",   "ZVYSNAJ",    "NSAZBA",
                               "SLOZKA",   "NSLOZKA1",   "NSLOZKA2",   "OTHERKEY", "REALVKVR", "UDAJ1",      "UDAJ2",
                               "UDAJ3",    "UDAJ4",      "P_ADR1",     "P_ADR2",   "P_ULICE",  "P_CP",       "P_CO",
                               "P_PSC",    "P_OBEC",     "P_ODES",     "P_DORU"};
    QStringList names;
    for (int i = 0; i < p.fieldCount(); ++i)
        names << p.fieldName(i).toUpper();
    EXPECT_EQ(names, expected);

    const xb::Cursor& data = session.at("DATA");
    for (int i = 0; i < p.fieldCount(); ++i) {
        const QString name = p.fieldName(i);
        // PX is made from the last character of the key and has no counterpart in DATA, so its
        // width is checked separately below.
        if (name.compare("px", Qt::CaseInsensitive) == 0)
            continue;
        // For example, p_psc is compared with p1_psc, while podlazi lacks the underscore after its
        // p and is compared under its own name.
        const QString source = name.startsWith("p_", Qt::CaseInsensitive) ? "p1_" + name.mid(2) : name;
        const xb::FieldDef& want = data.field(data.requireField(source));
        EXPECT_EQ(p.field(i).type, want.type) << name.toStdString();
        EXPECT_EQ(p.field(i).width, want.width) << name.toStdString();
        EXPECT_EQ(p.field(i).decimals, want.decimals) << name.toStdString();
    }
    EXPECT_EQ(p.field(p.requireField("px")).width, 1);
    EXPECT_EQ(p.value("mesnajem").toDecimal(), *xb::Decimal::parse(std::string_view("2634.20")));
    EXPECT_EQ(p.value("ab_ulice").toString().trimmed(), u("Dlouhá"));
    // 2 March is the date of the second addressee; 1 March would mean that the first one's fields
    // were copied.
    EXPECT_EQ(p.value("p_odes").toDate(), QDate(2009, 3, 2));
}

TEST_F(VratCursorNajTest, MissingCursorOrTableIsReported)
{
    struct Case
    {
        const char* name;
        bool chosen;
        const char* table;
        const char* text;
    };
    // In the first case DATA is open and only the keys are missing, in the second it is the other
    // way round. The table name is passed in small letters and appears in capitals in the message.
    const Case cases[] = {
        {"no chosen keys", false, "DATA", "Neexistuje tabulka S_VYBRANO!"},
        {"table not open", true, "data2009", "Neexistuje tabulka DATA2009!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left behind. On the first pass no such cursor is open,
        // and the call has to accept that.
        session.close("S_VYBRANO");
        if (c.chosen)
            choose({key("AB1", '1')});
        frame::ScriptedResponder r;
        EXPECT_FALSE(selection::VratCursorNaj(session, "PRIJEMCI", u(c.table)));
        // An ASSERT, because the checks below read the first box and would index an empty list.
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text, u(c.text));
        EXPECT_EQ(r.boxes()[0].title, u("Chyba"));
        EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
        EXPECT_TRUE(r.boxes()[0].beeped);
        // After a missing input no result cursor is left in the session, unlike the case where the
        // chosen flats merely yield no rows.
        EXPECT_FALSE(session.isUsed("PRIJEMCI"));
    }
}

} // namespace
