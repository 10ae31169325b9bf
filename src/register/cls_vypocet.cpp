#include "cls_vypocet.h"

#include "aktnajem.h"
#include "xbase/error.h"

#include <cmath>

namespace reg {

namespace {

using Int = xb::Decimal::Int;

[[noreturn]] void overflow() { throw xb::Error(xb::err::NumericOverflow, QStringLiteral("Číselné přetečení.")); }

Int mul(Int a, Int b)
{
    Int r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Int pow10(int n)
{
    Int p = 1;
    for (int i = 0; i < n; ++i)
        p = mul(p, 10);
    return p;
}

// Quotients of positive numbers; most amounts fit 64 bits, where division is much cheaper.
Int divFloor(Int num, Int den)
{
    if (num <= Int(UINT64_MAX) && den <= Int(UINT64_MAX))
        return Int(uint64_t(num) / uint64_t(den));
    return num / den;
}

Int divRoundHalfUp(Int num, Int den)
{
    const Int q = divFloor(num, den);
    const Int rem = num - q * den;
    return rem >= den - rem ? q + 1 : q;
}

// The yearly steps left up to and including 2010, 0 for a year outside 2007 to 2010.
int stepsLeft(const xb::Decimal& rok)
{
    for (int y = 2007; y <= 2010; ++y)
        if (rok == xb::Decimal(y))
            return 2011 - y;
    return 0;
}

// Percent rounded to one decimal, in tenths, 0 when it would round to 0 or below.
//
// The rounded percent is m (m >= 1) exactly when the k-th root of target/rate is at least
// 1 + (m - 0.5)/1000 = (1999 + 2m)/2000 and the same fails for m + 1. With the target T/10^s and
// the rate r/100 that is, in integers,
//     T * 100 * 2000^k  >=  r * 10^s * (1999 + 2m)^k.
// A double gives the candidate; the comparisons decide it. Only the left side has to fit 128 bits
// (it does for T below 10^22, so for every target of up to 12 integer digits and 4 decimals); a
// right side past 128 bits is larger than the left, so that m fails.
Int percentTenths(const xb::Decimal& target, Int rate, int k)
{
    const Int t = target.mantissa();
    const int s = target.scale();
    Int lhs = mul(t, 100);
    for (int i = 0; i < k; ++i)
        lhs = mul(lhs, 2000);
    Int rateScaled;
    if (__builtin_mul_overflow(rate, pow10(s), &rateScaled))
        return 0;

    auto reaches = [&](Int m) {
        Int q;
        if (__builtin_mul_overflow(m, Int(2), &q) || __builtin_add_overflow(q, Int(1999), &q))
            return false;
        Int rhs = rateScaled;
        for (int i = 0; i < k; ++i)
            if (__builtin_mul_overflow(rhs, q, &rhs))
                return false;
        return lhs >= rhs;
    };

    const double ratio = (double(t) / double(pow10(s))) / (double(rate) / 100.0);
    double root = ratio;
    switch (k) {
    case 2: root = std::sqrt(ratio); break;
    case 3: root = std::cbrt(ratio); break;
    case 4: root = std::sqrt(std::sqrt(ratio)); break;
    default: break;
    }
    const double guess = std::floor((root - 1.0) * 1000.0 + 0.5);
    // the cap only keeps the conversion in range; the search walks on from there
    Int m = guess < 1.0 ? Int(1) : (guess > 1e36 ? Int(1e36) : Int(guess));

    // Bracket the answer between lo (passes, or 0 = none passes) and hi (fails), then bisect.
    Int lo, hi;
    if (reaches(m)) {
        lo = m;
        Int step = 1;
        for (;;) {
            hi = lo + step;
            if (!reaches(hi))
                break;
            lo = hi;
            step *= 2;
        }
    } else {
        hi = m;
        Int step = 1;
        for (;;) {
            lo = hi > step ? hi - step : 0;
            if (lo == 0 || reaches(lo))
                break;
            hi = lo;
            step *= 2;
        }
    }
    while (hi - lo > 1) {
        const Int mid = lo + (hi - lo) / 2;
        if (reaches(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

void cls_vypocet::nuluj_vysledek()
{
    n_akt_najem = 0;
    n_prirustek_proc = 0;
    n_prirustek_metr = 0;
    n_nova_sazba = 0;
    n_novy_najem = 0;
}

void cls_vypocet::nastav_rok(const xb::Decimal& rok)
{
    n_rok = rok;
    if (rok <= xb::Decimal(2010))
        n_mocnina = xb::Decimal(1).divide(xb::Decimal(2011) - rok, 18).normalized();
}

QString cls_vypocet::nastav_zaokrouhleni(const xb::Decimal& kod)
{
    static constexpr int Factors[] = {100, 2, 1, 10};
    for (int c = 0; c < 4; ++c) {
        if (kod == xb::Decimal(c)) {
            n_zaokrouhleni = c;
            n_koef_zaokrouhleni = Factors[c];
            return QString();
        }
    }
    return QStringLiteral("chybné zaokrouhlení");
}

QString cls_vypocet::vypocet()
{
    nuluj_vysledek();
    if (n_mes_najem.sign() <= 0)
        return QStringLiteral("chybně nastavený měsíční nájem");
    if (n_podl_plocha.sign() <= 0)
        return QStringLiteral("chybně nastavená podlahová plocha");
    n_akt_najem = AktNajem(n_mes_najem, n_podl_plocha);
    if (n_cil_najem.sign() <= 0)
        return QStringLiteral("chybně nastavený cílový nájem");
    const int k = stepsLeft(n_rok);
    if (k == 0)
        return QStringLiteral("chybně nastavený rok");
    // Less than half a heller per m2: the ratio to the target has no meaning.
    const Int rate = n_akt_najem.mantissa(); // hellers
    if (rate == 0)
        return QStringLiteral("nulový aktuální nájem");

    const Int tenths = percentTenths(n_cil_najem, rate, k);
    n_prirustek_proc = xb::Decimal::fromMantissa(tenths, 1);
    if (tenths == 0) {
        n_prirustek_metr = xb::Decimal::fromMantissa(0, 2);
        n_nova_sazba = n_akt_najem;
        n_novy_najem = n_mes_najem;
        return QString();
    }

    // rate x percent = r/100 * tenths/10 Kc; rounded to a whole number that is hellers
    const Int increase = divRoundHalfUp(mul(rate, tenths), 1000);
    const Int newRate = rate + increase;
    n_prirustek_metr = xb::Decimal::fromMantissa(increase, 2);
    n_nova_sazba = xb::Decimal::fromMantissa(newRate, 2);

    // area x new rate x factor, rounded down, / factor; the factor divides 100, so the result
    // is a whole number of hellers
    const Int factor = n_koef_zaokrouhleni.mantissa();
    const Int units =
        divFloor(mul(mul(n_podl_plocha.mantissa(), newRate), factor), mul(pow10(n_podl_plocha.scale()), 100));
    n_novy_najem = xb::Decimal::fromMantissa(mul(units, 100 / factor), 2);
    return QString();
}

} // namespace reg
