// Small helpers of the Kaverin import and export: Kaverin's keys built from fields of their own
// widths, whole-table passes, a run's writes undone on failure, and the checks of text going into
// a table of another code page.
#pragma once

#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/transaction.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace interchange::kvrrows {

// A character field as stored: padded (or cut) to the field's width, so that keys join.
inline QString padded(const xb::Cursor& c, int field)
{
    return c.value(field).toString().leftJustified(c.field(field).width, QLatin1Char(' '), true);
}

// The concatenated key of the fields, each at its own width.
inline QString keyOf(const xb::Cursor& c, const std::vector<int>& fields)
{
    QString k;
    for (int f : fields)
        k += padded(c, f);
    return k;
}

inline std::vector<int> fieldsOf(const xb::Cursor& c, const QStringList& names)
{
    std::vector<int> out;
    for (const QString& n : names)
        out.push_back(c.requireField(n));
    return out;
}

// Every visible row of the cursor, in record order.
template <class F>
void eachRow(xb::Cursor& c, F&& f)
{
    c.setOrder(QString());
    for (c.goTop(); !c.eof(); c.skip())
        f(c);
}

// "01-01-0012 -001" / "01-01-0012 -001-01": the parts of a key joined by "-".
inline QString keyLabel(const QString& key)
{
    static const int widths[] = {2, 2, 5, 3, 2};
    QStringList parts;
    int at = 0;
    for (int w : widths) {
        if (at >= key.size())
            break;
        parts << key.mid(at, w);
        at += w;
    }
    return parts.join(QLatin1Char('-'));
}

// A run's write failed: undone, logged, the reason given back.
struct WriteFailure
{
    QString reason;
};

// The writes of a run: a WriteFailure undoes the whole transaction and gives back its reason,
// anything else undoes it and goes on up; nothing when the writes came through.
template <class F>
std::optional<QString> undoneOnFailure(xb::Transaction& tx, F&& writes)
{
    try {
        writes();
    } catch (const WriteFailure& f) {
        tx.rollbackAll();
        return f.reason;
    } catch (...) {
        tx.rollbackAll();
        throw;
    }
    return std::nullopt;
}

} // namespace interchange::kvrrows
