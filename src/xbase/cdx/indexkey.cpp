/*
 * Turns typed values into index key bytes that sort as the values do when compared as unsigned
 * bytes, and turns keys back into readable text. encodeKey() builds a stored key and seekKey() a
 * search key; both pass text through encodeTextKey() to the collation, while other types go
 * through valueBody(). The number encoders flip the sign so that negative values come first, then
 * write the high byte first. In a nullable key a lead byte of 0x80 precedes a value, while null is
 * all zeros and so sorts first.
 */
#include "xbase/cdx/indexkey.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/collation.h"
#include "xbase/error.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace xb {

// Must agree with the filler keyInto() uses. A null collation counts as MACHINE, as it does in
// textKeyInto().
char KeySpec::pad() const
{
    const bool machine = collation == nullptr || collation->isMachine();
    return (type == KeyType::Character && machine) ? ' ' : '\0';
}

// Types without a case of their own, Binary among them, are keyed as Character; encodeKey() then
// takes a Binary value's bytes unconverted.
KeyType keyTypeFor(Value::Type t)
{
    switch (t) {
    case Value::Type::Numeric:
    case Value::Type::Double: return KeyType::Numeric;
    case Value::Type::Integer: return KeyType::Integer;
    case Value::Type::Currency: return KeyType::Currency;
    case Value::Type::Date: return KeyType::Date;
    case Value::Type::DateTime: return KeyType::DateTime;
    case Value::Type::Logical: return KeyType::Logical;
    default: return KeyType::Character;
    }
}

static QByteArray bigEndian(quint64 v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = char(v & 0xFF);
        v >>= 8;
    }
    return out;
}

// Positive numbers get the top bit set; negative ones have all bits inverted, because a larger
// magnitude must sort lower. 1.0 (3FF0...) becomes BF F0 00..., and -1.0 (BFF0...) becomes 40 0F
// FF..., which compares lower.
QByteArray encodeDouble(double d)
{
    if (d == 0.0)
        d = 0.0; // -0 sorts as 0
    quint64 bits = std::bit_cast<quint64>(d);
    if (bits & 0x8000000000000000ULL)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ULL;
    return bigEndian(bits, 8);
}

double decodeDouble(const QByteArray& key8)
{
    quint64 bits = 0;
    for (int i = 0; i < 8 && i < key8.size(); ++i)
        bits = (bits << 8) | quint8(key8[i]);
    // A set top bit marks a number that was not negative.
    if (bits & 0x8000000000000000ULL)
        bits &= ~0x8000000000000000ULL;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

// -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80 00 00 01.
QByteArray encodeInt32(qint32 v) { return bigEndian(quint32(v) ^ 0x80000000U, 4); }

QByteArray encodeCurrency(qint64 tenThousandths)
{
    return bigEndian(quint64(tenThousandths) ^ 0x8000000000000000ULL, 8);
}

double julianDay(const QDate& d) { return d.isValid() ? double(d.toJulianDay()) : 0.0; }

static QByteArray textBytes(const QString& s, const KeySpec& spec)
{
    return spec.encodeText ? spec.encodeText(s) : s.toLatin1();
}

// `out` needs room for valueLength() bytes, plus one when nullable. The result counts the lead
// byte, so a partial key of empty text is one byte long in a nullable spec and empty otherwise.
int textKeyInto(const char* text, int size, const KeySpec& spec, bool partial, char* out)
{
    const int lead = spec.nullable ? 1 : 0;
    if (lead)
        out[0] = '\x80';
    static const Collation* const machine = Collation::find(QString(), 0);
    const Collation* c = spec.collation ? spec.collation : machine;
    return lead + c->keyInto(text, size, spec.valueLength(), partial, out + lead);
}

QByteArray encodeTextKey(const QByteArray& text, const KeySpec& spec, bool partial)
{
    QByteArray out(spec.valueLength() + (spec.nullable ? 1 : 0), Qt::Uninitialized);
    out.truncate(textKeyInto(text.constData(), int(text.size()), spec, partial, out.data()));
    return out;
}

static QByteArray valueBody(const Value& v, const KeySpec& spec)
{
    switch (spec.type) {
    case KeyType::Character: return QByteArray(); // handled by the caller
    case KeyType::Numeric: return encodeDouble(v.isNull() ? 0.0 : v.toDouble());
    case KeyType::Integer: return encodeInt32(v.isNull() ? 0 : v.toInt());
    case KeyType::Currency: return encodeCurrency(v.isNull() ? 0 : v.toCurrency());
    case KeyType::Date: return encodeDouble(v.isNull() ? 0.0 : julianDay(v.toDate()));
    case KeyType::DateTime: {
        if (v.isNull())
            return encodeDouble(0.0);
        const DateTime dt = v.toDateTime();
        if (dt.isEmpty())
            return encodeDouble(0.0);
        // Rounds to whole seconds: 43200499 ms gives 43200 s, a day fraction of 0.5, while
        // 86399600 ms gives 86400 s, which carries into the next day.
        const qint64 secs = (qint64(dt.msecs) + 500) / 1000;
        return encodeDouble(double(dt.julianDay) + double(secs) / 86400.0);
    }
    case KeyType::Logical: return QByteArray(1, (!v.isNull() && v.toBool()) ? 'T' : 'F');
    }
    return QByteArray();
}

QByteArray encodeKey(const Value& v, const KeySpec& spec)
{
    // Null gets no 0x80 in front. In a key that is not nullable it goes on and is stored as blank
    // text, zero or F.
    if (v.isNull() && spec.nullable)
        return QByteArray(spec.length, '\0');
    if (spec.type == KeyType::Character) {
        QByteArray text;
        if (!v.isNull())
            text = v.type() == Value::Type::Binary ? v.toBinary() : textBytes(v.toString(), spec);
        return encodeTextKey(text, spec, false);
    }
    QByteArray body = valueBody(v, spec);
    // A key shorter than its type (never written by us) keeps its leading bytes.
    body = body.left(spec.valueLength());
    if (body.size() < spec.valueLength())
        body.append(spec.valueLength() - int(body.size()), '\0');
    if (spec.nullable)
        body.prepend('\x80');
    return body;
}

// Whether a value may be sought in keys of this type, as the runtime's SEEK allows.
static bool seekable(const Value& v, KeyType type)
{
    if (v.isNull())
        return true;
    switch (type) {
    case KeyType::Character: return v.type() == Value::Type::Character || v.type() == Value::Type::Binary;
    case KeyType::Numeric:
    case KeyType::Integer:
    case KeyType::Currency: return v.isNumber();
    case KeyType::Date: return v.type() == Value::Type::Date;
    case KeyType::DateTime: return v.type() == Value::Type::DateTime;
    case KeyType::Logical: return v.type() == Value::Type::Logical;
    }
    return false;
}

CdxSeekKey seekKey(const Value& v, const KeySpec& spec, bool exact)
{
    // A value of another type would be encoded as some key of this one and "find" a record.
    if (!seekable(v, spec.type))
        throw Error(err::DataTypeMismatch, QStringLiteral("Hledaná hodnota neodpovídá typu klíče indexu."));
    CdxSeekKey k;
    if (spec.type == KeyType::Character && !v.isNull()) {
        const QByteArray text = v.type() == Value::Type::Binary ? v.toBinary() : textBytes(v.toString(), spec);
        // Weighted keys take two bytes per character: a valueLength() of 20 means 10 characters,
        // so without `exact` a text of 4 bytes makes a partial key and one of 10 a whole key.
        const int width = spec.collation && !spec.collation->isMachine() ? spec.valueLength() / 2 : spec.valueLength();
        k.partial = !exact && text.size() < width;
        k.bytes = encodeTextKey(text, spec, k.partial);
        return k;
    }
    k.bytes = encodeKey(v, spec);
    return k;
}

QString describeKey(const QByteArray& key, const KeySpec& spec)
{
    QByteArray body = key;
    if (spec.nullable) {
        // The key of a value starts with 0x80, so a zero first byte means null.
        if (!body.isEmpty() && body[0] == '\0')
            return QStringLiteral(".NULL.");
        body = body.mid(1);
    }
    switch (spec.type) {
    case KeyType::Character:
        // Weights do not map back to single letters, so the bytes are shown in hex.
        if (spec.collation && !spec.collation->isMachine())
            return QString::fromLatin1(body.toHex(' '));
        return QStringLiteral("\"%1\"").arg(QString::fromLatin1(body));
    case KeyType::Numeric: return QString::number(decodeDouble(body), 'g', 17);
    case KeyType::Date: {
        const double jd = decodeDouble(body);
        // Zero is what null and invalid dates were encoded as.
        return jd == 0 ? QStringLiteral("{}") : QDate::fromJulianDay(qint64(jd)).toString(Qt::ISODate);
    }
    case KeyType::DateTime: return QString::number(decodeDouble(body), 'f', 6);
    case KeyType::Integer: {
        quint32 u = 0;
        for (char c : body.left(4))
            u = (u << 8) | quint8(c);
        return QString::number(qint32(u ^ 0x80000000U));
    }
    case KeyType::Currency: {
        quint64 u = 0;
        for (char c : body.left(8))
            u = (u << 8) | quint8(c);
        // Undoes the sign flip; the integer counts ten-thousandths, so 15000 prints as 1.5000.
        const qint64 v = qint64(u ^ 0x8000000000000000ULL);
        return QString::number(double(v) / 10000.0, 'f', 4);
    }
    case KeyType::Logical: return body.startsWith('T') ? QStringLiteral(".T.") : QStringLiteral(".F.");
    }
    return QString::fromLatin1(body.toHex(' '));
}

} // namespace xb
