#include "yearflats.h"

#include "keykind.h"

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
    const auto f = [&](const char* name) { return data.requireField(QLatin1String(name)); };
    const int fIdc = f("idc"), fRok = f("rok"), fUlice = f("ab_ulice"), fCp = f("ab_cp"), fCo = f("ab_co"),
              fObec = f("ab_obec"), fCb = f("cb"), fTyp = f("typ_objekt"), fPodl = f("podlazi"), fKat = f("kat"),
              fNizka = f("bytnizkval"), fAdr1 = f("p1_adr1"), fAdr2 = f("p2_adr1"), fOdes1 = f("p1_odes"),
              fOdes2 = f("p2_odes"), fDoru1 = f("p1_doru"), fDoru2 = f("p2_doru");
    const int fUdaj[4] = {f("udaj1"), f("udaj2"), f("udaj3"), f("udaj4")};
    const auto text = [](const xb::Row& r, int i) { return r.values[size_t(i)].toString(); };

    t.prepareRead();
    const qint64 n = t.recordCount();
    out.m_flats.reserve(size_t(n));
    for (qint64 rec = 1; rec <= n; ++rec) {
        if (t.isDeleted(rec) || t.readField(rec, fRok).toInt() != year)
            continue;
        const xb::Row r = t.read(rec);
        YearFlat fl;
        fl.idc = FlatKey.fit(text(r, fIdc));
        fl.ab_ulice = text(r, fUlice);
        fl.ab_cp = text(r, fCp);
        fl.ab_co = text(r, fCo);
        fl.ab_obec = text(r, fObec);
        fl.cb = text(r, fCb);
        fl.typ_objekt = text(r, fTyp);
        for (int i = 0; i < 4; ++i)
            fl.udaj[i] = text(r, fUdaj[i]);
        fl.podlazi = r.values[size_t(fPodl)].toInt();
        fl.kat = r.values[size_t(fKat)].toInt();
        fl.bytnizkval = r.values[size_t(fNizka)].toBool();
        fl.adr1[0] = text(r, fAdr1);
        fl.adr1[1] = text(r, fAdr2);
        fl.odes[0] = r.values[size_t(fOdes1)].toDate();
        fl.odes[1] = r.values[size_t(fOdes2)].toDate();
        fl.doru[0] = r.values[size_t(fDoru1)].toDate();
        fl.doru[1] = r.values[size_t(fDoru2)].toDate();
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
