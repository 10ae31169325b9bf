#include "xbase/dbf/decimal.h"
#include "xbase/error.h"

#include <gtest/gtest.h>

using xb::Decimal;

namespace {
Decimal d(const char* s) { return *Decimal::parse(std::string_view(s)); }
} // namespace

// Cases where binary doubles round the wrong way.
TEST(Decimal, RoundsHalfAwayFromZeroExactly)
{
    struct Case
    {
        const char* in;
        int decimals;
        const char* out;
    } cases[] = {
        {"2344.175", 2, "2344.18"}, {"65.855", 2, "65.86"}, {"-65.855", 2, "-65.86"},
        {"1.005", 2, "1.01"},       {"242.5", 0, "243"},    {"242.4999", 0, "242"},
        {"0.05", 1, "0.1"},         {"-0.05", 1, "-0.1"},   {"12", 2, "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.in).round(c.decimals).toString(), c.out) << c.in;
}

TEST(Decimal, ArithmeticIsExact)
{
    EXPECT_EQ((d("44.01") * d("55.00")).normalized().toString(), "2420.55");
    EXPECT_EQ((d("0.1") + d("0.2")).toString(), "0.3");
    EXPECT_EQ(d("600.00").divide(d("25.49"), 2).toString(), "23.54");
    EXPECT_EQ(d("1").divide(d("8"), 2).toString(), "0.13"); // 0.125 is a half
    EXPECT_EQ(d("-1").divide(d("8"), 2).toString(), "-0.13");
    EXPECT_EQ(d("715.7592").roundDown(1).toString(), "715.7");
    EXPECT_EQ(d("-0.01").roundDown(0).toString(), "-1");
    EXPECT_TRUE(d("2.50") == d("2.5"));
    EXPECT_TRUE(d("2.49") < d("2.5"));
    EXPECT_THROW(d("1").divide(Decimal(0), 2), xb::Error);
}

TEST(Decimal, ParsesAndFormatsFields)
{
    EXPECT_FALSE(Decimal::parse(std::string_view("    ")).has_value());
    EXPECT_FALSE(Decimal::parse(std::string_view("12a")).has_value());
    EXPECT_EQ(d(" -.5 ").toString(), "-0.5");
    EXPECT_EQ(*d("12.5").formatField(10, 2), "     12.50");
    EXPECT_EQ(*d("0.5").formatField(3, 2), ".50");
    EXPECT_FALSE(d("123456").formatField(5, 0).has_value());
    EXPECT_FALSE(d("1000").formatField(6, 2).has_value());
    EXPECT_EQ(*d("-0.001").formatField(5, 2), " 0.00");
}

TEST(Decimal, FromDoubleIsShortest)
{
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(2344.175).toString(), "2344.175");
    EXPECT_EQ(Decimal::fromDouble(-1e-3).toString(), "-0.001");
    EXPECT_EQ(Decimal::fromDouble(1e20).toString(), "100000000000000000000");
}
