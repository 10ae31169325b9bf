// AktNajem: the flat's current rent per square metre, as the rent computation and every form that
// shows a flat's rate compute it.
#pragma once

#include "xbase/dbf/decimal.h"

namespace reg {

// Rent per square metre: 0 when the area is not above 0, else rent / area rounded to 2 decimals,
// halves away from zero. Exact; the result always carries 2 decimals.
xb::Decimal AktNajem(const xb::Decimal& mesnajem, const xb::Decimal& podlplocha);

} // namespace reg
