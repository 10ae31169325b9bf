// When a change in the flat detail recomputes the increase, and what it writes: one table of the
// events a user causes, over the worked example (2008, rent 600.00, area 25.49, target 40.00).
#include "register/flatrecompute.h"

#include <gtest/gtest.h>

#include <map>

using reg::FlatRecompute;
using reg::FlatRent;
using reg::MmrTarget;

namespace {

xb::Decimal d(const char* s) { return *xb::Decimal::parse(std::string_view(s)); }

enum class Event
{
    RentLeft,
    AreaLeft,
    Quality
};

struct Case
{
    const char* name;
    Event event;
    const char* mesnajem;
    const char* podlplocha;
    const char* cn;
    const char* vazbammr;
    bool bytnizkval;
    // expected
    bool recomputed;
    const char* cnAfter;
    const char* aktnajem;
    const char* mp;
    const char* nsazba;
    const char* nnajem;
};

// Results the row held before the event: a recompute that should not happen would change them.
const char* const kOld[] = {"1.11", "2.2", "3.33", "4.44"};

const Case kCases[] = {
    {"rent left above 0 with area above 0", Event::RentLeft, "600.00", "25.49", "40.00", "", false, true, "40.00",
     "23.54", "19.3", "28.08", "715.75"},
    {"rent left at 0", Event::RentLeft, "0", "25.49", "40.00", "", false, false, "40.00", kOld[0], kOld[1], kOld[2],
     kOld[3]},
    {"rent left above 0 with area 0", Event::RentLeft, "600.00", "0", "40.00", "", false, false, "40.00", kOld[0],
     kOld[1], kOld[2], kOld[3]},
    {"area left above 0 with rent above 0", Event::AreaLeft, "600.00", "25.49", "40.00", "", false, true, "40.00",
     "23.54", "19.3", "28.08", "715.75"},
    {"area left above 0 with rent 0", Event::AreaLeft, "0", "25.49", "40.00", "", false, false, "40.00", kOld[0],
     kOld[1], kOld[2], kOld[3]},
    {"area left at 0", Event::AreaLeft, "600.00", "0", "40.00", "", false, false, "40.00", kOld[0], kOld[1], kOld[2],
     kOld[3]},
    {"target 0 still fills the current rate", Event::RentLeft, "600.00", "25.49", "0", "", false, true, "0", "23.54",
     "0", "0", "0"},
    {"target below the current rate: no increase, rent kept", Event::RentLeft, "600.00", "25.49", "20.00", "", false,
     true, "20.00", "23.54", "0", "23.54", "600.00"},
    {"quality flag on an unassigned flat", Event::Quality, "600.00", "25.49", "40.00", "   ", true, false, "40.00",
     kOld[0], kOld[1], kOld[2], kOld[3]},
    {"quality flag set on an assigned flat", Event::Quality, "600.00", "25.49", "40.00", "7", true, true, "30.00",
     "23.54", "8.4", "25.52", "650.50"},
    {"quality flag cleared on an assigned flat", Event::Quality, "600.00", "25.49", "30.00", "7", false, true, "40.00",
     "23.54", "19.3", "28.08", "715.75"},
    {"link with blanks around it", Event::Quality, "600.00", "25.49", "0", " 7  ", false, true, "40.00", "23.54",
     "19.3", "28.08", "715.75"},
    {"link without an MMR row", Event::Quality, "600.00", "25.49", "40.00", "12", false, true, "0", "23.54", "0", "0",
     "0"},
    {"quality flag on an assigned flat without rent", Event::Quality, "0", "25.49", "40.00", "7", true, true, "30.00",
     "0", "0", "0", "0"},
};

TEST(FlatRecompute, Triggers)
{
    // The MMR table: group row 7 with 40.00 and 30.00 for lower quality.
    const std::map<QString, MmrTarget> mmr = {{QStringLiteral("7"), MmrTarget{d("40.00"), d("30.00")}}};
    int lookups = 0;
    const reg::MmrLookup lookup = [&](const QString& index) -> std::optional<MmrTarget> {
        ++lookups;
        auto it = mmr.find(index);
        if (it == mmr.end())
            return std::nullopt;
        return it->second;
    };

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlatRecompute r(xb::Decimal(2008), xb::Decimal(0));
        FlatRent f;
        f.mesnajem = d(c.mesnajem);
        f.podlplocha = d(c.podlplocha);
        f.cn = d(c.cn);
        f.vazbammr = QString::fromLatin1(c.vazbammr);
        f.bytnizkval = c.bytnizkval;
        f.aktnajem = d(kOld[0]);
        f.mp = d(kOld[1]);
        f.nsazba = d(kOld[2]);
        f.nnajem = d(kOld[3]);
        bool recomputed = false;
        switch (c.event) {
        case Event::RentLeft: recomputed = r.rentLeft(f); break;
        case Event::AreaLeft: recomputed = r.areaLeft(f); break;
        case Event::Quality: recomputed = r.prepocti_kvalitu(f, lookup) != FlatRecompute::Target::Unassigned; break;
        }
        EXPECT_EQ(recomputed, c.recomputed);
        EXPECT_EQ(f.cn, d(c.cnAfter));
        EXPECT_EQ(f.aktnajem, d(c.aktnajem));
        EXPECT_EQ(f.mp, d(c.mp));
        EXPECT_EQ(f.nsazba, d(c.nsazba));
        EXPECT_EQ(f.nnajem, d(c.nnajem));
        // The rent and the area are the user's: a recompute never touches them.
        EXPECT_EQ(f.mesnajem, d(c.mesnajem));
        EXPECT_EQ(f.podlplocha, d(c.podlplocha));
    }
    // An unassigned flat is not looked up at all.
    EXPECT_EQ(lookups, 5);
}

TEST(FlatRecompute, TellsWhetherTheMmrRowWasFound)
{
    FlatRecompute r(xb::Decimal(2008), xb::Decimal(0));
    FlatRent f;
    f.mesnajem = d("600.00");
    f.podlplocha = d("25.49");
    f.vazbammr = QStringLiteral("3");
    EXPECT_EQ(r.prepocti_kvalitu(f, [](const QString&) { return std::nullopt; }), FlatRecompute::Target::Missing);
    EXPECT_EQ(r.prepocti_kvalitu(f,
                                 [](const QString&) {
                                     return MmrTarget{d("40.00"), d("30.00")};
                                 }),
              FlatRecompute::Target::Found);
    f.vazbammr.clear();
    EXPECT_EQ(r.prepocti_kvalitu(f,
                                 [](const QString&) {
                                     return MmrTarget{d("40.00"), d("30.00")};
                                 }),
              FlatRecompute::Target::Unassigned);
}

TEST(FlatRecompute, RoundingCodeOfTheDataSet)
{
    // Code 2 (whole crowns) given once when the object is made.
    FlatRecompute r(xb::Decimal(2008), xb::Decimal(2));
    FlatRent f;
    f.mesnajem = d("600.00");
    f.podlplocha = d("25.49");
    f.cn = d("40.00");
    ASSERT_TRUE(r.rentLeft(f));
    EXPECT_EQ(f.nnajem, d("715.00"));
}

} // namespace
