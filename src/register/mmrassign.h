// The assignment of chosen houses to an area of the working year's MMR table: every flat of those
// houses in the working year gets the region, the area, the link to the group row, the base price
// and the target (the lower-quality one for a flat of lower quality), and the computation's
// percent, new rate and new rent.
#pragma once

#include "bulkrun.h"
#include "mmrchoice.h"

#include <QStringList>
#include <vector>

namespace reg {

// The four address fields of a house key (ab_ulice 25, ab_cp 8, ab_co 5, ab_obec 20, padded).
QString houseKey(const QString& ulice, const QString& cp, const QString& co, const QString& obec);

// C_OBJEKTY: the flats of the year whose address fields equal, blanks included, those of one of
// the keys; never a prefix. In the table's order, each with its address line.
std::vector<BulkRow> flatsOfHouses(xb::Cursor& data, const QStringList& houseKeys, int rok);

class MmrAssignment
{
public:
    MmrAssignment(const MmrValues& values, int rok, int zaokr);

    // Writes the flats inside one transaction; false after a failed write (nothing written).
    // A flat whose computation refuses keeps its earlier increase fields and is logged.
    bool run(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats);

    // The flats the computation refused in the last run.
    int refused() const { return m_refused; }

private:
    bool assign(BulkContext& ctx, xb::Cursor& data, const BulkRow& row);

    MmrValues m_values;
    int m_rok;
    int m_zaokr;
    int m_refused = 0;
};

} // namespace reg
