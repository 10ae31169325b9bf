#include "filter.h"

#include "keykind.h"

namespace selection {

namespace {

bool holds(const Condition& c, const xb::Value& v)
{
    switch (c.kind) {
    case Condition::Kind::BeginsWith: {
        const QString value = trimBlanks(c.value);
        const QString column = v.isNull() ? QString() : v.toString();
        if (value.isEmpty())
            return trimBlanks(column).isEmpty();
        // over the shorter of the two; the column keeps its trailing blanks
        const qsizetype n = std::min(value.size(), column.size());
        return n > 0 && QStringView(column).left(n) == QStringView(value).left(n);
    }
    case Condition::Kind::Equals: return !v.isNull() && v.toInt() == c.number;
    case Condition::Kind::Logical: return v.toBool() == c.flag;
    case Condition::Kind::LastChar: {
        const QString k = v.isNull() ? QString() : v.toString();
        return !k.isEmpty() && k.back() == c.value.front();
    }
    case Condition::Kind::DateRange: {
        const QDate d = v.isNull() ? QDate() : v.toDate();
        QDate lo = c.lo, hi = c.hi;
        if (lo.isValid() && hi.isValid() && lo > hi)
            std::swap(lo, hi);
        if (!lo.isValid() && !hi.isValid())
            return !d.isValid();
        // an empty date is earlier than every date
        if (lo.isValid() && (!d.isValid() || d < lo))
            return false;
        if (hi.isValid() && d.isValid() && d > hi)
            return false;
        return true;
    }
    case Condition::Kind::Constant: return c.flag;
    case Condition::Kind::KeyRange: {
        // a bound of n characters takes in every key whose first n characters meet it
        const QString k = v.isNull() ? QString() : v.toString();
        if (!c.value.isEmpty() && czechSortKey(k.left(c.value.size())) < czechSortKey(c.value))
            return false;
        if (!c.value2.isEmpty() && czechSortKey(k.left(c.value2.size())) > czechSortKey(c.value2))
            return false;
        return true;
    }
    }
    return false;
}

} // namespace

bool meets(const Condition& c, const xb::Value& v) { return holds(c, v) != c.negated; }

bool FilterPart::matches(const ColumnReader& row) const
{
    for (const Condition& c : conditions)
        if (!meets(c, row(c.column)))
            return false;
    return true;
}

} // namespace selection
