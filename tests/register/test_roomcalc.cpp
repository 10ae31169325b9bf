// The room arithmetic as one table (with the halves a double would miss), the heated-walls steps,
// the room number, and which rows a flat counts when one room number stands under its key more
// than once.
#include "register/roomcalc.h"

#include "bulkfixture.h"
#include "xbase/session/cursor.h"

#include <gtest/gtest.h>

namespace {

using xb::Decimal;

Decimal d(const char* t) { return *Decimal::parse(std::string_view(t)); }

TEST(RoomCalc, InputsToTheFiveResults)
{
    struct Case
    {
        const char* what;
        const char *plocha, *k_par3, *sazba;
        bool rocni, otapena;
        const char *k_otop, *k_strop, *otap_sten, *plocha_tr;
        // typed over: k_sten ("" = from the walls), counted and heated area (with nepocitat)
        const char* k_sten_typed;
        bool nepocitat;
        const char *naj_typed, *vyt_typed;
        // results
        const char *plocha_naj, *kc_plocha, *k_trub, *k_sten, *plocha_vyt;
    };
    const Case cases[] = {
        // 5 x 0.5 / 20 = 0.125 is kept as 0.13 by the two decimals of k_trub: 20 x 0.33.
        {"worked example", "20", "1.00", "40.00", false, false, "0", "1.00", "2", "0.5", "", false, "", "", "20.0000",
         "800.00", "0.13", "0.2", "6.6000"},
        {"yearly rate", "20", "1.00", "480.00", true, false, "0", "1.00", "2", "0.5", "", false, "", "", "20.0000",
         "800.00", "0.13", "0.2", "6.6000"},
        {"heated with 1.0", "20", "1.00", "40.00", false, true, "1.0", "1.00", "0", "0", "", false, "", "", "20.0000",
         "800.00", "0", "0", "20.0000"},
        {"no area: no pipe coefficient", "0", "1.00", "40.00", false, false, "0", "1.00", "0", "0.5", "", false, "", "",
         "0.0000", "0.00", "0", "0", "0.0000"},
        {"pipes of 2 m2 held to 0.25", "20", "1.00", "40.00", false, false, "0", "1.00", "0", "2", "", false, "", "",
         "20.0000", "800.00", "0.25", "0", "5.0000"},
        {"k_trub + k_sten above 1 capped", "20", "1.00", "40.00", false, false, "0", "1.00", "0", "2", "0.90", false,
         "", "", "20.0000", "800.00", "0.25", "0.90", "20.0000"},
        {"typed areas", "20", "0", "40.00", false, false, "0", "0", "0", "0", "", true, "15.5000", "12.3000", "15.5000",
         "620.00", "0", "0", "12.3000"},
        {"half of a heller up", "46.8835", "1.00", "50.00", false, false, "0", "1.00", "0", "0", "", false, "", "",
         "46.8835", "2344.18", "0", "0", "0.0000"},
        {"yearly half up", "85.2400", "1.00", "835.50", true, false, "0", "1.00", "0", "0", "", false, "", "",
         "85.2400", "5934.84", "0", "0", "0.0000"},
        {"counted area half up", "35.6815", "0.30", "0", false, false, "0", "1.00", "0", "0", "", false, "", "",
         "10.7045", "0.00", "0", "0", "0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reg::Mistnost m;
        m.plocha = d(c.plocha);
        m.k_par3 = d(c.k_par3);
        m.sazba = d(c.sazba);
        m.rocnisazba = c.rocni;
        m.otapena = c.otapena;
        m.k_otop = d(c.k_otop);
        m.k_strop = d(c.k_strop);
        m.otap_sten = d(c.otap_sten);
        m.plocha_tr = d(c.plocha_tr);
        m.nepocitat = c.nepocitat;
        if (c.nepocitat) {
            m.plocha_naj = d(c.naj_typed);
            m.plocha_vyt = d(c.vyt_typed);
        }
        m.k_trub = reg::koefneizolpotrubi(m.plocha, m.plocha_tr);
        m.k_sten = *c.k_sten_typed ? d(c.k_sten_typed) : reg::koefotapsten(m.otap_sten);
        reg::prepocitej(m);
        EXPECT_EQ(m.plocha_naj.toString(), d(c.plocha_naj).toString());
        EXPECT_EQ(m.kc_plocha.toString(), d(c.kc_plocha).toString());
        EXPECT_EQ(m.k_trub, d(c.k_trub));
        EXPECT_EQ(m.k_sten, d(c.k_sten));
        EXPECT_EQ(m.plocha_vyt.toString(), d(c.plocha_vyt).toString());
    }
}

TEST(RoomCalc, HeatedWallsStepsAndTheSavingRule)
{
    const std::pair<const char*, const char*> steps[] = {{"0", "0"},     {"0.5", "0.1"}, {"1.9", "0.1"},  {"2", "0.2"},
                                                         {"2.9", "0.2"}, {"3", "0.35"},  {"3.9", "0.35"}, {"4", "0.5"},
                                                         {"4.9", "0.5"}, {"5", "0.75"},  {"9.9", "0.75"}};
    for (const auto& [walls, k] : steps)
        EXPECT_EQ(reg::koefotapsten(d(walls)), d(k)) << walls;

    reg::Mistnost m;
    m.k_sten = d("0.80");
    m.k_trub = d("0.25");
    EXPECT_FALSE(reg::koeficientyvporadku(m));
    m.k_sten = d("0.75");
    EXPECT_TRUE(reg::koeficientyvporadku(m));
}

TEST(RoomCalc, RoomNumberPaddedWithZero)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5", "05"}, {" 7 ", "07"}, {"12", "12"}, {"", ""}, {"  ", ""}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(reg::cisloMistnosti(QString::fromLatin1(typed)), QString::fromLatin1(stored)) << typed;
}

// Rooms under one flat key, some linked to this row (A), some to the row of another year (B),
// some without a link: each room number counts once.
TEST(RoomCalc, AFlatCountsEachRoomNumberOnce)
{
    struct Room
    {
        const char* cm;
        const char* idc;
        const char* naj;
    };
    struct Case
    {
        const char* what;
        std::vector<Room> rooms;
        const char* area;
    };
    const Case cases[] = {
        {"linked to this row wins",
         {{"01", "B000000002", "10.0000"}, {"01", "A000000001", "12.5000"}, {"01", "", "9.0000"}},
         "12.5000"},
        {"else the unlinked", {{"01", "", "9.0000"}, {"01", "B000000002", "10.0000"}}, "9.0000"},
        {"else the newest", {{"01", "B000000002", "10.0000"}, {"01", "C000000003", "11.0000"}}, "11.0000"},
        {"different numbers all count", {{"01", "B000000002", "10.0000"}, {"02", "", "5.2500"}}, "15.2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bulktest::DataSet set;
        auto s = set.session();
        xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
        for (const Room& room : c.rooms) {
            r.append();
            r.replace({{QStringLiteral("ko"), xb::Value(QStringLiteral("01"))},
                       {QStringLiteral("kc"), xb::Value(QStringLiteral("02"))},
                       {QStringLiteral("cp"), xb::Value(QStringLiteral("0012A"))},
                       {QStringLiteral("cb"), xb::Value(QStringLiteral("003"))},
                       {QStringLiteral("cm"), xb::Value(QString::fromLatin1(room.cm))},
                       {QStringLiteral("plocha_naj"), xb::Value(d(room.naj))},
                       {QStringLiteral("idc_data"), xb::Value(QString::fromLatin1(room.idc))}});
        }
        // A room of another flat never counts.
        r.append();
        r.replace({{QStringLiteral("ko"), xb::Value(QStringLiteral("01"))},
                   {QStringLiteral("kc"), xb::Value(QStringLiteral("02"))},
                   {QStringLiteral("cp"), xb::Value(QStringLiteral("0012A"))},
                   {QStringLiteral("cb"), xb::Value(QStringLiteral("004"))},
                   {QStringLiteral("cm"), xb::Value(QStringLiteral("01"))},
                   {QStringLiteral("plocha_naj"), xb::Value(d("99"))}});
        const auto rooms = reg::nactiMistnosti(r, QStringLiteral("01020012A003"), QStringLiteral("A000000001"));
        EXPECT_EQ(reg::secti(rooms).plocha_naj, d(c.area));
    }
}

} // namespace
