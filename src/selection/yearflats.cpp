#include "yearflats.h"

#include "keykind.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/session/cursor.h"
#include "xbase/session/table.h"

#include <algorithm>

namespace selection {

QString YearFlat::houseKey() const { return houseKeyOf(ab_ulice, ab_cp, ab_co, ab_obec); }

YearFlats YearFlats::read(xb::Cursor& data, int year)
{
    YearFlats out;
    out.m_year = year;
    xb::Table& t = data.table();
    t.prepareRead();
    const xb::DbfTable& dbf = t.dbf();
    const auto f = [&](const char* name) {
        const int i = dbf.fieldIndex(QString::fromLatin1(name));
        if (i < 0)
            data.requireField(QLatin1String(name)); // the engine's error naming the field
        return i;
    };
    const int fIdc = f("idc"), fRok = f("rok"), fUlice = f("ab_ulice"), fCp = f("ab_cp"), fCo = f("ab_co"),
              fObec = f("ab_obec"), fCb = f("cb"), fTyp = f("typ_objekt"), fPodl = f("podlazi"), fKat = f("kat"),
              fNizka = f("bytnizkval"), fAdr1 = f("p1_adr1"), fAdr2 = f("p2_adr1"), fOdes1 = f("p1_odes"),
              fOdes2 = f("p2_odes"), fDoru1 = f("p1_doru"), fDoru2 = f("p2_doru");
    const int fUdaj[4] = {f("udaj1"), f("udaj2"), f("udaj3"), f("udaj4")};
    const auto text = [&](const char* rec, int i) {
        QString s;
        dbf.text(rec, i, s);
        return s;
    };

    // One pass over the file in large blocks: a list of the year's flats reads every record.
    xb::DbfTable::Scanner scan(dbf);
    out.m_flats.reserve(dbf.recordCount() / 2);
    while (const char* rec = scan.next()) {
        if (xb::DbfTable::isDeleted(rec) || dbf.value(rec, fRok).toInt() != year)
            continue;
        YearFlat fl;
        fl.idc = FlatKey.fit(text(rec, fIdc));
        fl.ab_ulice = text(rec, fUlice);
        fl.ab_cp = text(rec, fCp);
        fl.ab_co = text(rec, fCo);
        fl.ab_obec = text(rec, fObec);
        fl.cb = text(rec, fCb);
        fl.typ_objekt = text(rec, fTyp);
        for (int i = 0; i < 4; ++i)
            fl.udaj[i] = text(rec, fUdaj[i]);
        fl.podlazi = dbf.value(rec, fPodl).toInt();
        fl.kat = dbf.value(rec, fKat).toInt();
        fl.bytnizkval = dbf.value(rec, fNizka).toBool();
        fl.adr1[0] = text(rec, fAdr1);
        fl.adr1[1] = text(rec, fAdr2);
        fl.odes[0] = dbf.value(rec, fOdes1).toDate();
        fl.odes[1] = dbf.value(rec, fOdes2).toDate();
        fl.doru[0] = dbf.value(rec, fDoru1).toDate();
        fl.doru[1] = dbf.value(rec, fDoru2).toDate();
        const int at = int(out.m_flats.size());
        out.m_idc.insert(fl.idc, at); // idc is the primary key: one row per idc
        out.m_house.insert(fl.houseKey(), at);
        out.m_flats.push_back(std::move(fl));
    }
    return out;
}

const YearFlat* YearFlats::byIdc(const QString& idc) const
{
    const auto it = m_idc.constFind(idc);
    return it == m_idc.constEnd() ? nullptr : &m_flats[size_t(*it)];
}

std::vector<const YearFlat*> YearFlats::byHouse(const QString& houseKey) const
{
    std::vector<int> at;
    for (auto it = m_house.constFind(houseKey); it != m_house.constEnd() && it.key() == houseKey; ++it)
        at.push_back(*it);
    std::sort(at.begin(), at.end());
    std::vector<const YearFlat*> out;
    for (int i : at)
        out.push_back(&m_flats[size_t(i)]);
    return out;
}

} // namespace selection
