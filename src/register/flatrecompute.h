// flatrecompute: when a change in the flat detail recomputes the flat's increase, and what it
// writes. The detail reads the fields of its buffered row into FlatRent, lets this class decide
// and compute, and writes back what changed; the rules live here so that they are testable
// without a window.
//
// - Leaving the rent with a value above 0 while the area is above 0 recomputes; so does leaving
//   the area above 0 while the rent is above 0. A rent or an area of 0 leaves the results alone.
// - The lower-quality flag refreshes the target only for a flat assigned to the MMR table
//   (vazbammr not blank): the target becomes the group's lower-quality or ordinary value, or 0
//   when the table has no row of that index; then it recomputes.
// - A recompute writes the current rate, percent, new rate and new rent whatever the computation
//   says: a target of 0 still gives the current rate, with the rest 0.
#pragma once

#include "cls_vypocet.h"

#include "xbase/dbf/decimal.h"

#include <QString>
#include <functional>
#include <optional>

namespace reg {

struct FlatRent
{
    xb::Decimal mesnajem;
    xb::Decimal podlplocha;
    xb::Decimal cn;
    bool bytnizkval = false;
    QString vazbammr;
    // results
    xb::Decimal aktnajem;
    xb::Decimal mp;
    xb::Decimal nsazba;
    xb::Decimal nnajem;
};

// The target values of an MMR group row.
struct MmrTarget
{
    xb::Decimal cn;
    xb::Decimal cnizkval;
};

// Finds the MMR row whose index, written as digits, equals the given text.
using MmrLookup = std::function<std::optional<MmrTarget>(const QString& index)>;

class FlatRecompute
{
public:
    // The working year and the rounding code, once.
    FlatRecompute(const xb::Decimal& rok, const xb::Decimal& zaokr);

    // The computation over rent, area and target into the four results; its text is not shown.
    void prepocti(FlatRent& flat);

    // The user left the rent (or the area) field with the value now in `flat`; true when it
    // recomputed.
    bool rentLeft(FlatRent& flat);
    bool areaLeft(FlatRent& flat);

    enum class Target
    {
        Unassigned, // not assigned to the MMR table: target and results kept
        Found,      // target refreshed from the MMR row, recomputed
        Missing     // no MMR row for the link: target 0, recomputed
    };
    // After the lower-quality flag changed (bytnizkval already holds the new value).
    Target prepocti_kvalitu(FlatRent& flat, const MmrLookup& lookup);

    cls_vypocet& vypocet() { return m_vypocet; }

private:
    cls_vypocet m_vypocet;
};

} // namespace reg
