// cls_vypocet: the rent increase of one flat for one working year. The caller feeds it the monthly
// rent, the floor area and the target rate per m2 (the year and the rounding code once), calls
// vypocet and writes the results into DATA itself; the class touches no table.
//
// Every amount is an exact decimal. The percent is the one place where a root appears: its
// rounding is settled by comparing integers, never by trusting a floating-point value near a half.
#pragma once

#include "xbase/dbf/decimal.h"

#include <QString>

namespace reg {

class cls_vypocet
{
public:
    xb::Decimal dej_prirustek_proc() const { return n_prirustek_proc; }
    xb::Decimal dej_prirustek_metr() const { return n_prirustek_metr; }
    xb::Decimal dej_akt_najem() const { return n_akt_najem; }
    xb::Decimal dej_novou_sazbu() const { return n_nova_sazba; }
    xb::Decimal dej_novy_najem() const { return n_novy_najem; }

    void nastav_mes_najem(const xb::Decimal& v) { n_mes_najem = v; }
    void nastav_podl_plochu(const xb::Decimal& v) { n_podl_plocha = v; }
    void nastav_cil_najem(const xb::Decimal& v) { n_cil_najem = v; }
    void nastav_rok(const xb::Decimal& rok);
    // "" or "chybné zaokrouhlení"; a refused code leaves code and factor as they were.
    QString nastav_zaokrouhleni(const xb::Decimal& kod);

    // "" or the error text of the first input found wrong. Amounts up to 12 integer digits with
    // up to 4 decimals are computed exactly; beyond what 128-bit integers hold it throws the
    // engine's numeric overflow instead of giving a wrong result.
    QString vypocet();

protected:
    void nuluj_vysledek();

    xb::Decimal n_mes_najem = 0;
    xb::Decimal n_podl_plocha = 0;
    xb::Decimal n_cil_najem = 0;
    xb::Decimal n_rok = 0;
    xb::Decimal n_mocnina = 0;
    xb::Decimal n_akt_najem = 0;
    xb::Decimal n_prirustek_proc = 0;
    xb::Decimal n_prirustek_metr = 0;
    xb::Decimal n_zaokrouhleni = 0;
    xb::Decimal n_koef_zaokrouhleni = 100;
    xb::Decimal n_nova_sazba = 0;
    xb::Decimal n_novy_najem = 0;
};

} // namespace reg
