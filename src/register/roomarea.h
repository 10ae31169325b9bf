// The arithmetic of one room of R_PLOCHY, as the rooms form runs it after every change: the counted
// area from the total area and the coefficient of paragraph 3, the monthly payment from the counted
// area and the rate, the heated area from the heating coefficients, and the two coefficients the
// form derives (unisolated pipes, heated walls). Decimal throughout: each result is rounded once,
// half away from zero, to its field's decimals, and later steps read earlier results as stored.
#pragma once

#include "xbase/dbf/decimal.h"

namespace reg {

struct Room
{
    xb::Decimal plocha;     // total area, N(9,4)
    xb::Decimal k_par3;     // coefficient of paragraph 3
    xb::Decimal plocha_naj; // counted area: computed, or typed with nepocitat
    xb::Decimal sazba;      // rate per m2, a month or a year
    bool rocnisazba = false;
    xb::Decimal kc_plocha;  // payment a month
    bool otapena = false;   // the room has a radiator
    xb::Decimal k_otop;     // coefficient of heated rooms (DEF_OTOP)
    xb::Decimal k_strop;    // coefficient that evens out the room's height
    xb::Decimal k_trub;     // coefficient of unisolated pipes, N(4,2)
    xb::Decimal k_sten;     // coefficient of heated walls
    xb::Decimal plocha_vyt; // heated area: computed, or typed with nepocitat
    bool nepocitat = false; // the counted and heated areas are typed
};

namespace roomarea {

// Recomputes the counted area (unless typed), the payment and the heated area (unless typed).
void prepocitej(Room& room);
// 5 x the pipes' area / the room's area to 2 decimals, at most 0.25; 0 for a room of no area.
xb::Decimal koefneizolpotrubi(const xb::Decimal& plocha, const xb::Decimal& plocha_tr);
// The coefficient of heated walls for their number.
xb::Decimal koefotapenychsten(const xb::Decimal& otap_sten);
// A room may be saved only while the two wall and pipe coefficients add up to at most 1.
bool coefficientsFit(const xb::Decimal& k_sten, const xb::Decimal& k_trub);

} // namespace roomarea

} // namespace reg
