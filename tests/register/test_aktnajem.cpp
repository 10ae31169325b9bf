/*
 * Checks the rate AktNajem derives from a rent and an area, comparing its printed text so that the
 * two decimals count as well as the value.
 */
#include "register/aktnajem.h"

#include <gtest/gtest.h>

using xb::Decimal;

namespace {

Decimal d(const char* s) { return *Decimal::parse(std::string_view(s)); }

// An area of zero or below yields 0.00; 1 / 8 = 0.125 becomes 0.13, and -65.855 becomes -65.86.
TEST(AktNajem, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char* rent;
        const char* area;
        const char* rate;
    } cases[] = {
        {"850", "0", "0.00"},
        {"850", "-3", "0.00"},
        {"850", "11.6", "73.28"},
        {"2634.20", "40.00", "65.86"}, // 65.855
        {"-2634.20", "40.00", "-65.86"},
        {"1", "8", "0.13"}, // 0.125
        {"600.0000", "25.49", "23.54"},
        {"600", "25.4900", "23.54"},
        {"0.0049", "1", "0.00"},
        {"1838.3499", "61.2375", "30.02"},
        {"99999999.99", "0.0001", "999999999900.00"},
    };
    for (const auto& c : cases) {
        const Decimal r = reg::AktNajem(d(c.rent), d(c.area));
        EXPECT_EQ(r.toString(), c.rate) << c.rent << " / " << c.area;
    }
}

} // namespace
