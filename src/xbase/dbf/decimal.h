// xb::Decimal: the exact decimal number that N and F fields, amounts and the rent computation use.
// A 128-bit integer mantissa with a decimal scale (value = mantissa / 10^scale); no binary rounding
// ever happens between a field and a result.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xb {

class Decimal
{
public:
    using Int = __int128;
    static constexpr int MaxScale = 30;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : m_mant(v) {}
    constexpr Decimal(long v) : m_mant(v) {}
    constexpr Decimal(long long v) : m_mant(v) {}

    // value = mantissa / 10^scale
    static Decimal fromMantissa(Int mantissa, int scale);
    // "12.50", "-0.5", ".5", "  7 ", "+3"; no exponent. Empty or blank text gives nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    static std::optional<Decimal> parse(const QString& text);
    // Shortest decimal that reads back as the same double (17 significant digits at most).
    static Decimal fromDouble(double v);

    Int mantissa() const { return m_mant; }
    int scale() const { return m_scale; }
    int sign() const { return m_mant > 0 ? 1 : (m_mant < 0 ? -1 : 0); }
    bool isZero() const { return m_mant == 0; }

    // Same value with exactly `scale` decimals; fewer decimals round half away from zero.
    Decimal withScale(int scale) const;
    Decimal round(int decimals) const;     // half away from zero
    Decimal roundDown(int decimals) const; // toward minus infinity (floor)
    Decimal truncate(int decimals) const;  // toward zero
    // Trailing zeros of the fraction removed.
    Decimal normalized() const;

    Decimal operator-() const { return fromMantissa(-m_mant, m_scale); }
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    // Quotient rounded half away from zero to `decimals` decimals; throws on division by zero.
    Decimal divide(const Decimal& o, int decimals) const;
    // Quotient with enough decimals for display and further arithmetic (18), normalized.
    Decimal operator/(const Decimal& o) const { return divide(o, 18).normalized(); }
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }

    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

    double toDouble() const;
    // Integer part, truncated toward zero.
    long long toInt64() const;
    // Plain text with all `scale` decimals: "12.50", "-0.5", "0".
    std::string toString() const;
    QString toQString() const { return QString::fromStdString(toString()); }
    // Right-justified in `width` characters with `decimals` decimals (rounded half away from
    // zero), as an N field stores it; nullopt when the value does not fit.
    std::optional<std::string> formatField(int width, int decimals) const;
    // The same into `out` (`width` bytes); false when the value does not fit.
    bool formatFieldInto(int width, int decimals, char* out) const;
    // Plain text as toString into `out` (room for MaxChars); returns its length.
    static constexpr int MaxChars = 72;
    int toChars(char* out) const;

private:
    static Int pow10(int n);
    Int m_mant = 0;
    int m_scale = 0;
};

} // namespace xb
