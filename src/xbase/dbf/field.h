// xb::FieldDef: one field descriptor of a table as the header stores it (32 bytes each):
// name (11, NUL padded), type letter, offset in the record, width, decimals, flags, the
// autoincrement next value (uint32) and step (one byte). Null and varchar-length bits are not in
// the descriptor; they are allocated in the hidden _NullFlags field in descriptor order.
#pragma once

#include "xbase/dbf/value.h"

#include <QString>
#include <QtGlobal>

namespace xb {

struct FieldDef
{
    enum Flag : quint8
    {
        SystemFlag = 0x01,   // hidden column (_NullFlags)
        NullableFlag = 0x02, // accepts .NULL.
        BinaryFlag = 0x04,   // bytes are never converted between code pages
        AutoIncFlag = 0x08   // autoincrement (I fields)
    };

    QString name;    // upper case as stored, at most 10 characters
    char type = 'C'; // C N F D L M I B Y T G V Q W P, '0' for _NullFlags
    int width = 0;   // bytes in the record
    int decimals = 0;
    quint8 flags = 0;
    int offset = 0;     // from the record start; the deletion flag is byte 0
    int nullBit = -1;   // bit in _NullFlags, -1 when the field is not nullable
    int lengthBit = -1; // bit in _NullFlags telling that a V/Q value is shorter than its width
    quint32 autoIncNext = 0;
    quint8 autoIncStep = 0;

    bool nullable() const { return flags & NullableFlag; }
    bool binary() const { return flags & BinaryFlag; }
    bool autoIncrement() const { return flags & AutoIncFlag; }
    bool system() const { return flags & SystemFlag; }
    // M G W P: the record holds a pointer into the memo file.
    bool isMemo() const { return type == 'M' || type == 'G' || type == 'W' || type == 'P'; }
    // V Q: shorter values keep their length in the last byte.
    bool isVariable() const { return type == 'V' || type == 'Q'; }
    // Text that is converted through the table's code page.
    bool isTranslatedText() const { return (type == 'C' || type == 'V' || type == 'M') && !binary(); }
    // The type of the values this field gives and takes.
    Value::Type valueType() const;

    // A field for DbfTable::create; offset and bits are assigned there. Widths of the fixed types
    // (D L I B Y T, memo 4) are set by create whatever is given here.
    static FieldDef make(const QString& name, char type, int width = 0, int decimals = 0, quint8 flags = 0)
    {
        FieldDef f;
        f.name = name.toUpper();
        f.type = type;
        f.width = width;
        f.decimals = decimals;
        f.flags = flags;
        return f;
    }
};

inline Value::Type FieldDef::valueType() const
{
    switch (type) {
    case 'C':
    case 'V': return Value::Type::Character;
    case 'M': return binary() ? Value::Type::Binary : Value::Type::Character;
    case 'N':
    case 'F': return Value::Type::Numeric;
    case 'I': return Value::Type::Integer;
    case 'B': return Value::Type::Double;
    case 'Y': return Value::Type::Currency;
    case 'D': return Value::Type::Date;
    case 'T': return Value::Type::DateTime;
    case 'L': return Value::Type::Logical;
    default: // G W P Q and the system field
        return Value::Type::Binary;
    }
}

} // namespace xb
