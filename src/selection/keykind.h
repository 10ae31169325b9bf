// Kinds of selection keys. Every selection cursor has one key column, keyfield, of one kind; keys
// are held at the kind's full width, trailing blanks included, and compared exactly (==): a house
// key is never the prefix of another. Filters compare by prefix, elsewhere; the two never mix.
#pragma once

#include <QString>

namespace selection {

class KeyKind
{
public:
    constexpr KeyKind(const char* name, int width) : m_name(name), m_width(width) {}

    const char* name() const { return m_name; }
    int width() const { return m_width; }
    // The key at the kind's width: blank-padded, or cut when longer.
    QString fit(const QString& text) const { return text.leftJustified(m_width, QLatin1Char(' '), true); }

    bool operator==(const KeyKind& o) const
    {
        return m_width == o.m_width && QLatin1String(m_name) == QLatin1String(o.m_name);
    }

private:
    const char* m_name;
    int m_width;
};

// ab_ulice (25) + ab_cp (8) + ab_co (5) + ab_obec (20) of a DATA row.
inline constexpr KeyKind HouseKey{"house", 58};
// DATA.idc: one flat record.
inline constexpr KeyKind FlatKey{"idc", 10};
// idc + "1" (the first addressee) or "2" (the second).
inline constexpr KeyKind TenantKey{"tenant", 11};
// Kaverin's flat: ko (2) + kc (2) + cp (5) + cb (3).
inline constexpr KeyKind KaverinFlatKey{"kaverin flat", 12};
// Kaverin's unit (a house of CELKY): the first 9 characters of its flats' keys.
inline constexpr KeyKind UnitKey{"unit", 9};

// The house key of a row's four address parts, each at its width.
QString houseKeyOf(const QString& ulice, const QString& cp, const QString& co, const QString& obec);

// A field's text without the blanks that pad it at either end; other white space stays.
QString trimBlanks(const QString& s);

// The key of a text in the Czech order of the data set's tags (the engine's CZECH collation of
// code page 1250): sorting these bytes orders texts as the tags do, CH after H included.
QByteArray czechSortKey(const QString& text);

} // namespace selection
