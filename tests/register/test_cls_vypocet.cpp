/*
 * Feeds year, rounding code, rent, floor area and target rent to the calculator and compares its
 * message and results as exact decimals. The table test takes a fresh object per row; two later
 * tests reuse one object to show that inputs and the rounding unit survive a run while old results
 * do not. The setters come before vypocet, whose returned text is empty on success and otherwise
 * gives the reason for refusal; the dej_ getters are read after it. An amount too large for exact
 * arithmetic leaves as an exception instead of a text.
 */
#include "register/cls_vypocet.h"
#include "xbase/error.h"

#include <gtest/gtest.h>

using xb::Decimal;

namespace {

// The parse result is dereferenced at once, so the text must be a valid decimal. Amounts are
// written as text because 25.49 has no exact binary double.
Decimal d(const char* s) { return *Decimal::parse(std::string_view(s)); }

struct Case
{
    const char* what;
    int year;
    // Selects the unit the new rent is cut down to: 0 is 0.01, 3 is 0.10, 1 is 0.50 and 2 is 1.00.
    // The example's 28.08 x 25.49 = 715.7592 becomes 715.75, 715.70, 715.50 or 715.00.
    int code;
    const char* rent;
    const char* area;
    const char* target;
    const char* error; // "" when the computation succeeds
    // Rent / area rounded half up to two decimals; the later steps start from this rounded value.
    const char* rate;
    const char* percent;
    const char* perM2;
    const char* newRate;
    const char* newRent;
};

// The increase is a root of target / rate of degree 2011 - year: fourth in 2007, cube in 2008,
// square in 2009, the plain ratio in 2010. A target not above the rate keeps the rent uncut, as
// 600.03 with code 2 shows. A bad year or target still leaves the rate 23.54, since rent and area
// are handled first.
const Case Cases[] = {
    // the worked example: 600 / 25.49 = 23.54, cube root of 40 / 23.54 gives 19.3 %
    {"example code 0", 2008, 0, "600.00", "25.49", "40.00", "", "23.54", "19.3", "4.54", "28.08", "715.75"},
    {"example code 3", 2008, 3, "600.00", "25.49", "40.00", "", "23.54", "19.3", "4.54", "28.08", "715.70"},
    {"example code 1", 2008, 1, "600.00", "25.49", "40.00", "", "23.54", "19.3", "4.54", "28.08", "715.50"},
    {"example code 2", 2008, 2, "600.00", "25.49", "40.00", "", "23.54", "19.3", "4.54", "28.08", "715.00"},
    {"target below rate", 2008, 2, "600.00", "25.49", "20.00", "", "23.54", "0", "0", "23.54", "600.00"},
    {"rent kept off the unit", 2008, 2, "600.03", "25.49", "20.00", "", "23.54", "0", "0", "23.54", "600.03"},
    {"target equal to rate", 2009, 1, "600.00", "25.49", "23.54", "", "23.54", "0", "0", "23.54", "600.00"},
    // where binary doubles go wrong: a half at the rate, a ratio of exactly 3.4375 in 2010,
    // 25.00 x 9.7 = 242.5 and 44.01 x 55.00 = 2420.55
    {"rate is a half", 2009, 0, "2634.20", "40.00", "70.00", "", "65.86", "3.1", "2.04", "67.90", "2716.00"},
    {"percent is a half", 2010, 3, "690.98", "39.98", "59.40", "", "17.28", "243.8", "42.13", "59.41", "2375.20"},
    {"increase is a half", 2009, 0, "3694.93", "147.81", "30.07", "", "25.00", "9.7", "2.43", "27.43", "4054.42"},
    {"new rent exact", 2009, 0, "2100.86", "44.01", "63.41", "", "47.74", "15.2", "7.26", "55.00", "2420.55"},
    {"area with 4 decimals", 2007, 0, "1500", "61.2375", "55.5", "", "24.49", "22.7", "5.56", "30.05", "1840.18"},
    {"year 2006", 2006, 0, "600.00", "25.49", "40.00", "chybně nastavený rok", "23.54", "0", "0", "0", "0"},
    {"year 2011", 2011, 0, "600.00", "25.49", "40.00", "chybně nastavený rok", "23.54", "0", "0", "0", "0"},
    {"rent and area 0", 2008, 0, "0", "0", "40.00", "chybně nastavený měsíční nájem", "0", "0", "0", "0", "0"},
    {"negative rent", 2008, 0, "-600", "25.49", "40.00", "chybně nastavený měsíční nájem", "0", "0", "0", "0", "0"},
    {"area 0", 2008, 0, "600.00", "0", "40.00", "chybně nastavená podlahová plocha", "0", "0", "0", "0", "0"},
    {"target 0", 2008, 0, "600.00", "25.49", "0", "chybně nastavený cílový nájem", "23.54", "0", "0", "0", "0"},
    {"rate 0.00", 2008, 0, "0.04", "10.00", "40.00", "nulový aktuální nájem", "0", "0", "0", "0", "0"},
    {"rate 0.01 is enough", 2008, 0, "0.05", "10.00", "0.08", "", "0.01", "100.0", "0.01", "0.02", "0.20"},
    // far beyond any real rent; percent and increase still exact
    {"huge target", 2010, 0, "0.01", "1", "99999999999.99", "", "0.01", "999999999999800.0", "99999999999.98",
     "99999999999.99", "99999999999.99"},
};

TEST(ClsVypocet, ComputesTheCasesOfTheTable)
{
    for (const Case& c : Cases) {
        reg::cls_vypocet v;
        v.nastav_rok(c.year);
        ASSERT_EQ(v.nastav_zaokrouhleni(c.code), QString()) << c.what;
        v.nastav_mes_najem(d(c.rent));
        v.nastav_podl_plochu(d(c.area));
        v.nastav_cil_najem(d(c.target));
        // An empty expected text equals the null QString of a successful run, as Qt compares the
        // two as equal.
        EXPECT_EQ(v.vypocet(), QString::fromUtf8(c.error)) << c.what;
        EXPECT_EQ(v.dej_akt_najem(), d(c.rate)) << c.what << ": " << v.dej_akt_najem().toString();
        EXPECT_EQ(v.dej_prirustek_proc(), d(c.percent)) << c.what << ": " << v.dej_prirustek_proc().toString();
        EXPECT_EQ(v.dej_prirustek_metr(), d(c.perM2)) << c.what << ": " << v.dej_prirustek_metr().toString();
        EXPECT_EQ(v.dej_novou_sazbu(), d(c.newRate)) << c.what << ": " << v.dej_novou_sazbu().toString();
        EXPECT_EQ(v.dej_novy_najem(), d(c.newRent)) << c.what << ": " << v.dej_novy_najem().toString();
    }
}

TEST(ClsVypocet, RefusedRoundingCodeKeepsThePreviousFactor)
{
    reg::cls_vypocet v;
    v.nastav_rok(2008);
    v.nastav_mes_najem(d("600.00"));
    v.nastav_podl_plochu(d("25.49"));
    v.nastav_cil_najem(d("40.00"));

    // nothing set yet: the factor of hellers
    EXPECT_EQ(v.nastav_zaokrouhleni(4), QString::fromUtf8("chybné zaokrouhlení"));
    EXPECT_EQ(v.vypocet(), QString());
    EXPECT_EQ(v.dej_novy_najem(), d("715.75"));

    EXPECT_EQ(v.nastav_zaokrouhleni(3), QString());
    // 1.5 must be refused, not shortened to the valid code 1, which would give 715.50 below
    // instead of 715.70.
    for (const char* bad : {"4", "-1", "1.5"})
        EXPECT_EQ(v.nastav_zaokrouhleni(d(bad)), QString::fromUtf8("chybné zaokrouhlení")) << bad;
    EXPECT_EQ(v.vypocet(), QString());
    EXPECT_EQ(v.dej_novy_najem(), d("715.70"));
}

TEST(ClsVypocet, ValuesStayUntilSetAgainAndResultsAreClearedByTheNextRun)
{
    reg::cls_vypocet v;
    v.nastav_rok(2008);
    v.nastav_zaokrouhleni(1);
    v.nastav_mes_najem(d("600.00"));
    v.nastav_podl_plochu(d("25.49"));
    v.nastav_cil_najem(d("40.00"));
    ASSERT_EQ(v.vypocet(), QString());
    EXPECT_EQ(v.dej_novy_najem(), d("715.50"));

    // a second flat: only the amounts change
    v.nastav_mes_najem(d("2100.86"));
    v.nastav_podl_plochu(d("44.01"));
    v.nastav_cil_najem(d("63.41"));
    ASSERT_EQ(v.vypocet(), QString());
    EXPECT_EQ(v.dej_akt_najem(), d("47.74"));
    EXPECT_EQ(v.dej_prirustek_proc(), d("9.9")); // 2008: cube root of 63.41 / 47.74
    // 47.74 x 9.9 % = 4.73 gives the rate 52.47, and 52.47 x 44.01 = 2309.2047 is cut to the half
    // crown, so code 1 set before the first run still holds.
    EXPECT_EQ(v.dej_novy_najem(), d("2309.00"));

    // a failure leaves no result of the previous flat behind
    v.nastav_cil_najem(0);
    EXPECT_EQ(v.vypocet(), QString::fromUtf8("chybně nastavený cílový nájem"));
    EXPECT_EQ(v.dej_akt_najem(), d("47.74"));
    EXPECT_EQ(v.dej_prirustek_proc(), Decimal(0));
    EXPECT_EQ(v.dej_novou_sazbu(), Decimal(0));
    EXPECT_EQ(v.dej_novy_najem(), Decimal(0));

    // a year past 2010 keeps the old exponent but is refused
    v.nastav_cil_najem(d("63.41"));
    v.nastav_rok(2012);
    EXPECT_EQ(v.vypocet(), QString::fromUtf8("chybně nastavený rok"));
    // A fractional year is refused too; cut to 2008 it would have passed.
    v.nastav_rok(d("2008.5"));
    EXPECT_EQ(v.vypocet(), QString::fromUtf8("chybně nastavený rok"));
}

TEST(ClsVypocet, AmountsBeyondExactRangeThrowInsteadOfGuessing)
{
    reg::cls_vypocet v;
    v.nastav_rok(2007);
    v.nastav_mes_najem(d("600.00"));
    v.nastav_podl_plochu(d("25.49"));
    v.nastav_cil_najem(d("1000000000000000000000000"));
    EXPECT_THROW(v.vypocet(), xb::Error);
}

} // namespace
