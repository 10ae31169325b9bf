#include "roomarea.h"

#include <algorithm>

namespace reg::roomarea {

namespace {
xb::Decimal dec(const char* text) { return *xb::Decimal::parse(std::string_view(text)); }
} // namespace

void prepocitej(Room& r)
{
    if (!r.nepocitat)
        r.plocha_naj = (r.plocha * r.k_par3).round(4);
    const xb::Decimal payment = r.plocha_naj * r.sazba;
    // A yearly rate is divided last, so that the one rounding is that of the monthly payment.
    r.kc_plocha = r.rocnisazba ? payment.divide(xb::Decimal(12), 2) : payment.round(2);
    if (!r.nepocitat) {
        const xb::Decimal walls = std::min(xb::Decimal(1), r.k_trub + r.k_sten);
        r.plocha_vyt = (r.plocha * r.k_strop * (r.otapena ? r.k_otop : walls)).round(4);
    }
}

xb::Decimal koefneizolpotrubi(const xb::Decimal& plocha, const xb::Decimal& plocha_tr)
{
    if (plocha.isZero())
        return xb::Decimal::fromMantissa(0, 2);
    return std::min(dec("0.25"), (xb::Decimal(5) * plocha_tr).divide(plocha, 2));
}

xb::Decimal koefotapenychsten(const xb::Decimal& otap_sten)
{
    struct Step
    {
        const char* from;
        const char* coefficient;
    };
    // From the largest number of walls down: the first step the number reaches.
    static const Step steps[] = {{"5", "0.75"}, {"4", "0.5"}, {"3", "0.35"}, {"2", "0.2"}};
    for (const Step& s : steps)
        if (otap_sten >= dec(s.from))
            return dec(s.coefficient);
    return otap_sten.sign() > 0 ? dec("0.1") : xb::Decimal(0);
}

bool coefficientsFit(const xb::Decimal& k_sten, const xb::Decimal& k_trub) { return k_sten + k_trub <= xb::Decimal(1); }

} // namespace reg::roomarea
