/*
 * Runs the rent computation on a FlatRent and decides whether it may run at all. One calculator
 * serves the whole life of the object, so the year and rounding set in the constructor carry over,
 * while rent, area and target are set anew for each run.
 */
#include "flatrecompute.h"

namespace reg {

FlatRecompute::FlatRecompute(const xb::Decimal& rok, const xb::Decimal& zaokr)
{
    m_vypocet.nastav_rok(rok);
    m_vypocet.nastav_zaokrouhleni(zaokr);
}

void FlatRecompute::prepocti(FlatRent& flat)
{
    m_vypocet.nastav_mes_najem(flat.mesnajem);
    m_vypocet.nastav_podl_plochu(flat.podlplocha);
    m_vypocet.nastav_cil_najem(flat.cn);
    m_vypocet.vypocet();
    flat.aktnajem = m_vypocet.dej_akt_najem();
    flat.mp = m_vypocet.dej_prirustek_proc();
    flat.nsazba = m_vypocet.dej_novou_sazbu();
    flat.nnajem = m_vypocet.dej_novy_najem();
}

bool FlatRecompute::rentLeft(FlatRent& flat)
{
    if (flat.mesnajem.sign() <= 0 || flat.podlplocha.sign() <= 0)
        return false;
    prepocti(flat);
    return true;
}

bool FlatRecompute::areaLeft(FlatRent& flat)
{
    if (flat.podlplocha.sign() <= 0 || flat.mesnajem.sign() <= 0)
        return false;
    prepocti(flat);
    return true;
}

FlatRecompute::Target FlatRecompute::prepocti_kvalitu(FlatRent& flat, const MmrLookup& lookup)
{
    const QString link = flat.vazbammr.trimmed();
    if (link.isEmpty())
        return Target::Unassigned;
    // An empty lookup counts as no row found; calling it would throw std::bad_function_call.
    const std::optional<MmrTarget> row = lookup ? lookup(link) : std::nullopt;
    if (row)
        flat.cn = flat.bytnizkval ? row->cnizkval : row->cn;
    else
        flat.cn = xb::Decimal(0);
    // Runs for a missing row too, so that old results do not stay beside a target of 0.
    prepocti(flat);
    return row ? Target::Found : Target::Missing;
}

} // namespace reg
