/*
 * Checks the one-line address of a flat against a table of inputs, padded with blanks or cut to
 * exactly 80 characters. Parts are trimmed except the flat number, whose blanks stay inside the
 * brackets, and a missing street lets the town take its place before the house number, as in
 * "Lhota12/3".
 */
#include "selection/vytvor_ab_adresu.h"

#include <gtest/gtest.h>

namespace {

TEST(VytvorABAdresu, BuildsTheLine)
{
    struct Case
    {
        const char* street;
        const char* flat;
        const char* house;
        const char* orientation;
        const char* town;
        const char* line; // before padding
    } cases[] = {
        {"Dlouhá", "5", "12", "3", "Praha", "(Byt: 5): Dlouhá 12/3, Praha"},
        {"Dlouhá", "5  ", "12", "3", "Praha", "(Byt: 5  ): Dlouhá 12/3, Praha"},
        {"  Dlouhá  ", "   ", " 12 ", "  ", " Praha ", "Dlouhá 12, Praha"},
        {"Dlouhá", "", "", "", "Praha", "Dlouhá , Praha"},
        {"Dlouhá", "", "12", "", "", "Dlouhá 12"},
        {"Dlouhá", "", "", "", "", "Dlouhá"},
        {"", "", "12", "", "Lhota", "Lhota12"},
        {"", "", "12", "3", "Lhota", "Lhota12/3"},
        {"", "", "", "3", "", "3"},
        {"", " 7", "", "", "Lhota", "(Byt:  7): Lhota"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const QString line = selection::Vytvor_AB_Adresu(QString::fromUtf8(c.street), QString::fromUtf8(c.flat),
                                                         QString::fromUtf8(c.house), QString::fromUtf8(c.orientation),
                                                         QString::fromUtf8(c.town));
        EXPECT_EQ(line, QString::fromUtf8(c.line).leftJustified(80)) << c.line;
        EXPECT_EQ(line.size(), 80);
    }
    // The flat's prefix takes 10 characters, which leaves 70 for the street. The other 30 letters,
    // the house number and the town are cut off.
    const QString longStreet(100, QLatin1Char('x'));
    EXPECT_EQ(selection::Vytvor_AB_Adresu(longStreet, "1", "2", "", "Praha"),
              QStringLiteral("(Byt: 1): ") + QString(70, QLatin1Char('x')));
}

} // namespace
