// xb::ExprContext: what a compiled expression sees of the world: the fields of the current row
// (and of other aliases), the record number and deletion mark, names that are not fields (form
// properties, memory variables) and the session's settings.
//
// Names are resolved once when an expression is compiled (to a handle); evaluating reads values by
// handle, so nothing is looked up by name per row.
#pragma once

#include "xbase/dbf/value.h"

#include <QStringView>

namespace xb {

class Collation;

// The settings of a data session that change what an expression computes.
struct ExprSettings
{
    enum class DateOrder : quint8
    {
        DMY,
        MDY,
        YMD
    };

    // "=" on texts: with exact off the left text equals the right one when it begins with it;
    // with exact on both are compared with trailing blanks ignored. "==" is always exact.
    bool exact = false;
    // Inside queries: "=" compares two texts of different length over the length of the shorter
    // (exact is then not consulted).
    bool compareShorter = false;
    // Ordering of texts by <, >, <=, >=; nullptr or MACHINE orders by character code.
    const Collation* collation = nullptr;

    // DTOC, CTOD, TTOC and date pictures: 21.12.2008, 21.12.2008 10:20:30.
    DateOrder dateOrder = DateOrder::DMY;
    QChar dateMark = QLatin1Char('.');
    bool century = true;
    bool hours24 = true;
    bool seconds = true;

    // Decimals a division or a function of doubles shows by default.
    int decimals = 2;
};

class ExprContext
{
public:
    virtual ~ExprContext() = default;

    // The field `name` of the current alias (alias empty) or of another open alias: a handle >= 0,
    // or -1 when there is no such field. Names and aliases are case-insensitive.
    virtual int fieldHandle(QStringView alias, QStringView name) const = 0;
    virtual Value::Type fieldType(int handle) const = 0;
    // Width and decimals of the field as declared (0 when not known); STR and TRANSFORM use them.
    virtual int fieldWidth(int handle) const { return (void)handle, 0; }
    virtual int fieldDecimals(int handle) const { return (void)handle, 0; }
    // The value of the field in the current row of its alias.
    virtual Value fieldValue(int handle) const = 0;

    // An alias for RECNO("x") and DELETED("x"): handle >= 0, -1 unknown. Empty = current (0).
    virtual int aliasHandle(QStringView alias) const { return alias.isEmpty() ? 0 : -1; }
    virtual qint64 recNo(int aliasHandle = 0) const { return (void)aliasHandle, 0; }
    virtual bool isDeleted(int aliasHandle = 0) const { return (void)aliasHandle, false; }

    // A name that is not a field: a memory variable ("m.x" asks for "x" only here) or a property
    // path such as "thisform.crok". Handle >= 0, or -1 when the name is unknown.
    virtual int variableHandle(QStringView name) const { return (void)name, -1; }
    virtual Value variableValue(int handle) const { return (void)handle, Value(); }

    virtual const ExprSettings& settings() const
    {
        static const ExprSettings defaults;
        return defaults;
    }
};

} // namespace xb
