// The room arithmetic as a table of cases: inputs to the five results, with the halves a binary
// double would miss, and the two derived coefficients.
#include "register/roomarea.h"

#include <gtest/gtest.h>

using reg::Room;
using xb::Decimal;

namespace xb {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString(); }
} // namespace xb

namespace {

Decimal d(const char* s) { return *Decimal::parse(std::string_view(s)); }

TEST(RoomArea, Recompute)
{
    struct Case
    {
        const char* what;
        const char *plocha, *k_par3, *sazba;
        bool rocni, otapena;
        const char *k_otop, *k_strop, *k_trub, *k_sten;
        bool nepocitat;
        const char *typedNaj, *typedVyt; // with nepocitat
        const char *plocha_naj, *kc_plocha, *plocha_vyt;
    } cases[] = {
        // 5 x 0.5 / 20 stores as 0.13 (k_trub keeps 2 decimals): 20 x (0.13 + 0.2) = 6.6.
        {"worked example", "20", "1.00", "40.00", false, false, "0", "1.00", "0.13", "0.2", false, "", "", "20",
         "800.00", "6.6"},
        {"yearly rate", "20", "1.00", "480.00", true, false, "0", "1.00", "0.13", "0.2", false, "", "", "20", "800.00",
         "6.6"},
        {"heated", "20", "1.00", "40.00", false, true, "1.0", "1.00", "0", "0", false, "", "", "20", "800.00", "20"},
        {"heated without a coefficient", "20", "1.00", "40.00", false, true, "0", "1.00", "0", "0", false, "", "", "20",
         "800.00", "0"},
        {"walls and pipes above 1 are held to 1", "20", "1.00", "40.00", false, false, "0", "1.10", "0.25", "0.80",
         false, "", "", "20", "800.00", "22"},
        {"typed areas", "20", "1.00", "40.00", false, false, "0", "1.00", "0.13", "0.2", true, "12.5", "3.3333", "12.5",
         "500.00", "3.3333"},
        {"half of a heller up", "46.8835", "1.00", "50.00", false, false, "0", "1.00", "0", "0", false, "", "",
         "46.8835", "2344.18", "0"},
        {"yearly half up", "85.2400", "1.00", "835.50", true, false, "0", "1.00", "0", "0", false, "", "", "85.24",
         "5934.84", "0"},
        {"counted area half up", "35.6815", "0.30", "0", false, false, "0", "1.00", "0", "0", false, "", "", "10.7045",
         "0.00", "0"},
        {"no coefficient yet", "20", "0", "40.00", false, false, "0", "0", "0.13", "0.2", false, "", "", "0", "0.00",
         "0"},
    };
    for (const Case& c : cases) {
        Room r;
        r.plocha = d(c.plocha);
        r.k_par3 = d(c.k_par3);
        r.sazba = d(c.sazba);
        r.rocnisazba = c.rocni;
        r.otapena = c.otapena;
        r.k_otop = d(c.k_otop);
        r.k_strop = d(c.k_strop);
        r.k_trub = d(c.k_trub);
        r.k_sten = d(c.k_sten);
        r.nepocitat = c.nepocitat;
        if (c.nepocitat) {
            r.plocha_naj = d(c.typedNaj);
            r.plocha_vyt = d(c.typedVyt);
        }
        reg::roomarea::prepocitej(r);
        EXPECT_EQ(r.plocha_naj, d(c.plocha_naj)) << c.what;
        EXPECT_EQ(r.kc_plocha, d(c.kc_plocha)) << c.what;
        EXPECT_EQ(r.kc_plocha.toString(), std::string(c.kc_plocha)) << c.what;
        EXPECT_EQ(r.plocha_vyt, d(c.plocha_vyt)) << c.what;
    }
}

TEST(RoomArea, DerivedCoefficients)
{
    const struct
    {
        const char *plocha, *plocha_tr, *k_trub;
    } pipes[] = {{"20", "0.5", "0.13"}, {"20", "2", "0.25"}, {"0", "3", "0"}, {"20", "0", "0"}, {"40", "1.9", "0.24"}};
    for (const auto& p : pipes)
        EXPECT_EQ(reg::roomarea::koefneizolpotrubi(d(p.plocha), d(p.plocha_tr)), d(p.k_trub))
            << p.plocha << " " << p.plocha_tr;

    const struct
    {
        const char *otap_sten, *k_sten;
    } walls[] = {{"0", "0"},    {"0.5", "0.1"},  {"1.9", "0.1"}, {"2", "0.2"},  {"2.9", "0.2"},
                 {"3", "0.35"}, {"3.9", "0.35"}, {"4", "0.5"},   {"5", "0.75"}, {"9.9", "0.75"}};
    for (const auto& w : walls)
        EXPECT_EQ(reg::roomarea::koefotapenychsten(d(w.otap_sten)), d(w.k_sten)) << w.otap_sten;

    EXPECT_FALSE(reg::roomarea::coefficientsFit(d("0.80"), d("0.25")));
    EXPECT_TRUE(reg::roomarea::coefficientsFit(d("0.75"), d("0.25")));
}

} // namespace
