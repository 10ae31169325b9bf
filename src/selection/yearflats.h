// The flats of the working year as the selection machinery reads them: one pass over DATA that
// keeps the fields the panels, selection lists and pick lists show, with lookups by idc and by
// house. Rows marked deleted and rows of other years are not taken. It reads what is stored: the
// selection forms never run inside a transaction of their own session.
#pragma once

#include "xbase/dbf/value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <vector>

namespace xb {
class Cursor;
}

namespace selection {

struct YearFlat
{
    QString idc; // 10 characters
    QString ab_ulice, ab_cp, ab_co, ab_obec, cb, typ_objekt;
    QString udaj[4];
    int podlazi = 0;
    int kat = 0;
    bool bytnizkval = false;
    QString adr1[2]; // p1_adr1, p2_adr1 (26 characters)
    QDate odes[2];   // p1_odes, p2_odes
    QDate doru[2];   // p1_doru, p2_doru

    QString houseKey() const;
    // The tenant key of addressee 1 or 2.
    QString tenantKey(int who) const { return idc + QLatin1Char(who == 2 ? '2' : '1'); }
    bool hasAddressee(int who) const { return !adr1[who == 2 ? 1 : 0].trimmed().isEmpty(); }
};

class YearFlats
{
public:
    // Reads every row of the cursor's table whose rok is `year` (the cursor itself does not move).
    static YearFlats read(xb::Cursor& data, int year);

    int year() const { return m_year; }
    const std::vector<YearFlat>& flats() const { return m_flats; }
    // The flat of an idc (10 characters, exact), nullptr when the year has none.
    const YearFlat* byIdc(const QString& idc) const;
    // The flats of a house key (58 characters, exact), in DATA's record order.
    std::vector<const YearFlat*> byHouse(const QString& houseKey) const;

private:
    int m_year = 0;
    std::vector<YearFlat> m_flats;
    QHash<QString, int> m_idc;
    QMultiHash<QString, int> m_house;
};

} // namespace selection
