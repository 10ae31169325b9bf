// What a filter form returns: a small tree of conditions over named columns, evaluated natively
// on the consumer's rows (a pick list's rows, a selection list's CUR_SEE). No condition text is
// ever made from a typed value. In removal mode every condition is inverted by the form, so the
// consumer keeps the rows that meet all of them and a row meeting any one ticked condition goes.
#pragma once

#include "xbase/dbf/value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace selection {

struct Condition
{
    enum class Kind
    {
        BeginsWith, // the trimmed value against the column over the shorter length; "" asks for blank
        Equals,     // a number column equal to `number`
        Logical,    // a logical column equal to `flag`
        LastChar,   // the key column's last character is `value`
        DateRange,  // lo <= column <= hi (either may be null); neither: the column is empty
        Constant,   // every row when `flag`, no row otherwise (the column is not read)
        KeyRange,   // the column's leading part not below `value` nor above `value2` ("" = no bound),
                    // each over its own length, in the Czech order
    };
    Kind kind = Kind::BeginsWith;
    QString column;
    QString value;
    QString value2;
    int number = 0;
    bool flag = false;
    QDate lo, hi;
    bool negated = false;
};

// Reads a column of the row being tested.
using ColumnReader = std::function<xb::Value(const QString& column)>;

struct FilterPart
{
    std::vector<Condition> conditions; // all must hold
    bool empty() const { return conditions.empty(); }
    bool matches(const ColumnReader& row) const;
};

struct FilterResult
{
    bool cancelled = true;
    FilterPart flat;
    std::optional<FilterPart> tenant; // filtrnaj only, when a tenant panel was ticked
};

bool meets(const Condition& c, const xb::Value& v);

} // namespace selection
