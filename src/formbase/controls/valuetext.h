// How a field value reads in a control and how typed text becomes a value of the field's type
// again. Dates follow the session's format (day.month.year with century).
#pragma once

#include "xbase/dbf/value.h"

#include <QString>
#include <optional>

namespace xb {
struct SessionSettings;
}

namespace formbase {

// The text a control shows for a value (null values are the caller's business).
QString valueText(const xb::Value& value, const xb::SessionSettings* settings = nullptr);
// The typed text as a value of the same type as `like`; nullopt when it does not read as one
// (a number with letters in it, a date that does not exist). A date is day, month and year
// apart (any marks between); a year of one or two digits lies in 1950 to 2049.
std::optional<xb::Value> valueFromText(const QString& text, const xb::Value& like);

} // namespace formbase
