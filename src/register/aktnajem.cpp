#include "aktnajem.h"

#include "xbase/error.h"

#include <cstdint>

namespace reg {

namespace {

using Int = xb::Decimal::Int;

constexpr int MaxPow10 = 38;

constexpr Int pow10(int n)
{
    Int p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

constexpr auto Pow10Table = [] {
    struct T
    {
        Int v[MaxPow10 + 1];
    } t{};
    for (int i = 0; i <= MaxPow10; ++i)
        t.v[i] = pow10(i);
    return t;
}();

[[noreturn]] void overflow() { throw xb::Error(xb::err::NumericOverflow, QStringLiteral("Číselné přetečení.")); }

Int scaleUp(Int v, int digits)
{
    if (digits > MaxPow10)
        overflow();
    Int r;
    if (__builtin_mul_overflow(v, Pow10Table.v[digits], &r))
        overflow();
    return r;
}

// num / den rounded half away from zero; den > 0. Most amounts fit 64 bits, where the division
// is several times cheaper than the 128-bit one.
Int divRound(Int num, Int den)
{
    const bool neg = num < 0;
    if (neg)
        num = -num;
    Int q, rem;
    if (num <= Int(UINT64_MAX) && den <= Int(UINT64_MAX)) {
        const auto n = static_cast<uint64_t>(num), d = static_cast<uint64_t>(den);
        q = n / d;
        rem = n % d;
    } else {
        q = num / den;
        rem = num % den;
    }
    if (rem >= den - rem)
        ++q;
    return neg ? -q : q;
}

} // namespace

xb::Decimal AktNajem(const xb::Decimal& mesnajem, const xb::Decimal& podlplocha)
{
    if (podlplocha.sign() <= 0)
        return xb::Decimal::fromMantissa(0, 2);
    // rent / area * 100 as one integer quotient: bring both to a common scale first
    Int num = mesnajem.mantissa(), den = podlplocha.mantissa();
    const int shift = podlplocha.scale() - mesnajem.scale() + 2;
    if (shift >= 0)
        num = scaleUp(num, shift);
    else
        den = scaleUp(den, -shift);
    return xb::Decimal::fromMantissa(divRound(num, den), 2);
}

} // namespace reg
