#include "xbase/dbf/decimal.h"

#include <QtGlobal>
#include <limits>
#include <cstring>
#include <algorithm>

#include "xbase/error.h"

#include <cmath>
#include <cstdio>

namespace xb {

namespace {
[[noreturn]] void overflow() { throw Error(err::NumericOverflow, QStringLiteral("Číselné přetečení.")); }

// Signed overflow would be undefined behaviour with a plain `*`; the builtin reports it, so a
// wrapped mantissa never gets into a result.
Decimal::Int checkedMul(Decimal::Int a, Decimal::Int b)
{
    Decimal::Int r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Decimal::Int checkedAdd(Decimal::Int a, Decimal::Int b)
{
    Decimal::Int r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}
} // namespace

// The table is filled once, on the first call. 10^38 is the largest power of ten a signed 128-bit
// integer holds, hence 39 entries and an error for any exponent outside 0..38.
Decimal::Int Decimal::pow10(int n)
{
    static const auto table = [] {
        struct T
        {
            Int v[39];
        } t{};
        t.v[0] = 1;
        for (int i = 1; i < 39; ++i)
            t.v[i] = t.v[i - 1] * 10;
        return t;
    }();
    if (n < 0 || n > 38)
        overflow();
    return table.v[n];
}

Decimal Decimal::fromMantissa(Int mantissa, int scale)
{
    Decimal d;
    // A negative scale means trailing zeros: mantissa 15 with scale -2 becomes 1500 with scale 0,
    // so m_scale is not negative afterwards.
    if (scale < 0) {
        d.m_mant = checkedMul(mantissa, pow10(-scale));
        d.m_scale = 0;
    } else {
        d.m_mant = mantissa;
        d.m_scale = scale;
        if (scale > MaxScale)
            d = d.round(MaxScale);
    }
    return d;
}

// Blank text, a lone sign and any stray character give nullopt, but a number too large for the
// mantissa throws. Either '.' or ',' serves as the point, once; "5." and ".5" are both accepted.
std::optional<Decimal> Decimal::parse(std::string_view s)
{
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    // Trailing NUL bytes are stripped along with the blanks, so a NUL-padded buffer parses too.
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\0'))
        --n;
    if (i == n)
        return std::nullopt;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    Int mant = 0;
    int scale = 0;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Digits past MaxScale are dropped, not rounded, yet the loop goes on so that a
                // bad character after them is still refused.
                if (scale >= MaxScale)
                    continue; // further decimals cannot matter at this precision
                ++scale;
            }
            mant = checkedAdd(checkedMul(mant, 10), c - '0');
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return fromMantissa(neg ? -mant : mant, scale);
}

// The temporary string lives until the end of the full expression, so the view stays valid
// throughout the parse.
std::optional<Decimal> Decimal::parse(const QString& text) { return parse(std::string_view(text.toStdString())); }

// Goes through the shortest decimal text, so 0.1 becomes exactly 1 with scale 1 instead of its
// long binary expansion. NaN and infinities throw.
Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        overflow();
    char buf[64];
    // Shortest representation that reads back exactly.
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*e", prec - 1, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    // buf is d.ddde±XX
    std::string s(buf);
    auto epos = s.find('e');
    int exp = std::stoi(s.substr(epos + 1));
    std::string mant = s.substr(0, epos);
    bool neg = false;
    if (!mant.empty() && mant[0] == '-') {
        neg = true;
        mant.erase(0, 1);
    }
    std::string digits;
    for (char c : mant)
        if (c != '.')
            digits += c;
    // value = digits * 10^(exp - (digits.size()-1))
    int scale = int(digits.size()) - 1 - exp;
    Int m = 0;
    for (char c : digits)
        m = checkedAdd(checkedMul(m, 10), c - '0');
    if (neg)
        m = -m;
    return fromMantissa(m, scale).normalized();
}

Decimal Decimal::withScale(int scale) const
{
    if (scale == m_scale)
        return *this;
    if (scale > m_scale)
        return fromMantissa(checkedMul(m_mant, pow10(scale - m_scale)), scale);
    return round(scale);
}

// Rounds halves away from zero. A value that already has no more decimals than asked comes back
// with its scale unchanged, so a caller that needs exactly that many must also call withScale.
// Negative `decimals` round left of the point: 1250 to -2 gives q = 12, r = 50, then 13, stored as
// 1300 with scale 0.
Decimal Decimal::round(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    Int p = pow10(m_scale - decimals);
    Int q = m_mant / p, r = m_mant % p;
    if (r < 0)
        r = -r;
    if (r * 2 >= p)
        q += m_mant < 0 ? -1 : 1;
    Decimal d;
    d.m_mant = q;
    d.m_scale = decimals < 0 ? 0 : decimals;
    if (decimals < 0)
        d.m_mant = checkedMul(q, pow10(-decimals));
    return d;
}

// Rounds toward minus infinity. Division truncates toward zero, so a negative remainder needs one
// more step down: -1.25 to one decimal gives q = -12, r = -5, result -1.3, where truncate gives
// -1.2.
Decimal Decimal::roundDown(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    Int p = pow10(m_scale - decimals);
    Int q = m_mant / p, r = m_mant % p;
    if (r < 0)
        q -= 1;
    Decimal d;
    d.m_mant = decimals < 0 ? checkedMul(q, pow10(-decimals)) : q;
    d.m_scale = decimals < 0 ? 0 : decimals;
    return d;
}

Decimal Decimal::truncate(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    Int p = pow10(m_scale - decimals);
    Decimal d;
    d.m_mant = decimals < 0 ? checkedMul(m_mant / p, pow10(-decimals)) : m_mant / p;
    d.m_scale = decimals < 0 ? 0 : decimals;
    return d;
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    // Stops at scale 0, so the zeros of 1500 stay; a zero value ends with scale 0.
    while (d.m_scale > 0 && d.m_mant % 10 == 0) {
        d.m_mant /= 10;
        --d.m_scale;
    }
    return d;
}

Decimal Decimal::operator+(const Decimal& o) const
{
    int s = std::max(m_scale, o.m_scale);
    return fromMantissa(checkedAdd(withScale(s).m_mant, o.withScale(s).m_mant), s);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal& o) const
{
    // The full product must fit before fromMantissa rounds any excess decimals away.
    return fromMantissa(checkedMul(m_mant, o.m_mant), m_scale + o.m_scale);
}

Decimal Decimal::divide(const Decimal& o, int decimals) const
{
    if (o.m_mant == 0)
        throw Error(err::NumericOverflow, QStringLiteral("Dělení nulou."));
    // result = (a/10^sa) / (b/10^sb) = a * 10^(sb - sa + decimals + 1) / b, then round the last digit
    int shift = o.m_scale - m_scale + decimals + 1;
    Int num = m_mant, den = o.m_mant;
    if (shift >= 0)
        num = checkedMul(num, pow10(shift));
    else
        den = checkedMul(den, pow10(-shift));
    Int q = num / den;
    // q carries one guard digit: 5 or more there is a half or above, rounded away from zero
    Int last = q % 10;
    q /= 10;
    // The sign is taken from the operands because q may already be 0: -1/200 to two decimals
    // leaves q = -5, then 0, and must still round to -0.01.
    bool neg = (num < 0) != (den < 0);
    if ((last < 0 ? -last : last) >= 5)
        q += neg ? -1 : 1;
    return fromMantissa(q, decimals);
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const
{
    if (m_scale == o.m_scale)
        return m_mant <=> o.m_mant;
    int s = std::max(m_scale, o.m_scale);
    Int a = m_mant, b = o.m_mant;
    // widening may overflow for huge values; compare by sign first
    if ((a < 0) != (b < 0) || a == 0 || b == 0)
        return a <=> b;
    Int ra, rb;
    if (__builtin_mul_overflow(a, pow10(s - m_scale), &ra) || __builtin_mul_overflow(b, pow10(s - o.m_scale), &rb))
        return toDouble() < o.toDouble() ? std::strong_ordering::less : std::strong_ordering::greater;
    return ra <=> rb;
}

// Reading the decimal text back rounds once; dividing a converted mantissa by a power of ten could
// round twice.
double Decimal::toDouble() const { return std::strtod(toString().c_str(), nullptr); }

// Drops the decimals toward zero, so -1.9 gives -1.
long long Decimal::toInt64() const
{
    Int q = m_mant / pow10(m_scale);
    if (q > Int(INT64_MAX) || q < Int(INT64_MIN))
        overflow();
    return (long long)q;
}

// Writes no terminator and returns the length; the callers here pass a buffer of MaxChars.
int Decimal::toChars(char* out) const
{
    Int m = m_mant;
    const bool neg = m < 0;
    // __int128 minimum cannot be negated; values here never reach it (checked arithmetic)
    if (neg)
        m = -m;
    // Digits from the last one; 64-bit division where the value allows, as most do.
    char digits[48];
    int n = 0;
    if (m <= Int(std::numeric_limits<quint64>::max())) {
        quint64 u = quint64(m);
        do {
            digits[n++] = char('0' + int(u % 10));
            u /= 10;
        } while (u);
    } else {
        do {
            digits[n++] = char('0' + int(m % 10));
            m /= 10;
        } while (m);
    }
    // Guarantees a digit before the point: mantissa 5 with scale 2 is padded to three digits and
    // prints as "0.05".
    while (m_scale > 0 && n <= m_scale)
        digits[n++] = '0';
    int len = 0;
    if (neg)
        out[len++] = '-';
    for (int i = n - 1; i >= m_scale; --i)
        out[len++] = digits[i];
    if (m_scale > 0) {
        out[len++] = '.';
        for (int i = m_scale - 1; i >= 0; --i)
            out[len++] = digits[i];
    }
    return len;
}

std::string Decimal::toString() const
{
    char buf[MaxChars];
    return std::string(buf, size_t(toChars(buf)));
}

// Right-justifies the number in exactly `width` bytes, without a terminator. When it doesn't fit,
// returns false before anything is written to `out`.
bool Decimal::formatFieldInto(int width, int decimals, char* out) const
{
    char buf[MaxChars];
    // round alone may leave fewer decimals; withScale then adds the zeros, so 1.5 with two
    // decimals prints as "1.50".
    int len = round(decimals).withScale(decimals).toChars(buf);
    const char* s = buf;
    // no negative zero
    if (len > 1 && s[0] == '-' && std::all_of(s + 1, s + len, [](char c) { return c == '0' || c == '.'; })) {
        ++s;
        --len;
    }
    if (len > width) {
        // the runtime drops a leading zero before the point: "0.50" fits N(3,2) as ".50"
        if (len - 1 == width && len >= 2 && s[0] == '0' && s[1] == '.') {
            ++s;
            --len;
        } else if (len - 1 == width && len >= 3 && s[0] == '-' && s[1] == '0' && s[2] == '.') {
            buf[0] = '-'; // "-0.5" as "-.5"
            std::memmove(buf + 1, s + 2, size_t(len - 2));
            s = buf;
            --len;
        } else {
            return false;
        }
    }
    std::memset(out, ' ', size_t(width - len));
    std::memcpy(out + (width - len), s, size_t(len));
    return true;
}

std::optional<std::string> Decimal::formatField(int width, int decimals) const
{
    // A negative width gets an empty buffer and then fails the fit check, giving nullopt.
    std::string out(size_t(std::max(0, width)), ' ');
    if (!formatFieldInto(width, decimals, out.data()))
        return std::nullopt;
    return out;
}

} // namespace xb
