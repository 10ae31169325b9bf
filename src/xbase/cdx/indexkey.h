// Index key encodings: how a value of each type becomes bytes that sort as unsigned bytes in the
// value's own order (shared reference, section 3.7).
// - Character: the text's bytes in the table's code page, space padded (MACHINE), or the collated
//   key (collation.h), twice the text width.
// - Numeric (N, F, B and any numeric expression), Date (Julian day number), DateTime (day + ms of
//   the day / 86 400 000): an IEEE double, big-endian, with the sign bit set for values >= 0 (-0 is
//   0) and every bit inverted for negative values; 8 bytes.
// - Integer (a bare I field): 4 bytes big-endian with the sign bit flipped.
// - Currency (a bare Y field): the 64-bit count of ten-thousandths, big-endian, sign bit flipped.
// - Logical: one byte 'T' or 'F'.
// - A nullable key starts with one byte: 0x80 then the key, or 0x00 and zeros for .NULL.
#pragma once

#include "xbase/dbf/value.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace xb {

class Collation;

enum class KeyType : quint8
{
    Character,
    Numeric,
    Date,
    DateTime,
    Integer,
    Currency,
    Logical
};

// How the keys of one tag are built.
struct KeySpec
{
    KeyType type = KeyType::Character;
    int length = 0; // stored key bytes, the null prefix included
    bool nullable = false;
    const Collation* collation = nullptr; // character keys; nullptr or MACHINE = raw bytes
    // Text to code-page bytes, for character values given as QString (Latin-1 when unset).
    std::function<QByteArray(const QString&)> encodeText;

    int valueLength() const { return length - (nullable ? 1 : 0); }
    // Byte that fills the end of short keys and that leaf compression drops.
    char pad() const;
};

// The key type a value of this type gives when it is the whole key expression's result.
// `bareIntegerField` / `bareCurrencyField`: the expression is only an I / Y field.
KeyType keyTypeFor(Value::Type t);

// The stored key of a value (exactly spec.length bytes). A null gives the null key when the key
// is nullable and the type's empty key otherwise. Character text longer than the key is cut.
QByteArray encodeKey(const Value& v, const KeySpec& spec);
// Character keys from bytes already in the code page.
QByteArray encodeTextKey(const QByteArray& text, const KeySpec& spec, bool partial = false);
// The same into `out` (room for spec.length bytes); returns the bytes written.
int textKeyInto(const char* text, int size, const KeySpec& spec, bool partial, char* out);

// The key a SEEK looks for. Character values: with `exact` false a value shorter than the key is a
// prefix (partial key), otherwise the value is padded and must equal a whole key.
struct CdxSeekKey;
CdxSeekKey seekKey(const Value& v, const KeySpec& spec, bool exact);

// Single encodings (also for tests and tools).
QByteArray encodeDouble(double d);
double decodeDouble(const QByteArray& key8);
QByteArray encodeInt32(qint32 v);
QByteArray encodeCurrency(qint64 tenThousandths);
double julianDay(const QDate& d); // 0 for an empty date

// A readable form of a stored key for messages and tools (text, number, date, or hex).
QString describeKey(const QByteArray& key, const KeySpec& spec);

} // namespace xb
