// The rows the crash test's helper writes and the test checks: every field of a row follows from
// its ID and TOUCH, so a row written only in part shows.
#pragma once

#include <QString>

namespace crashrows {

inline QString name(qint64 id, qint64 touch) { return QStringLiteral("n%1-%2").arg(id).arg(touch); }

inline QString note(qint64 id, qint64 touch)
{
    return QStringLiteral("memo %1 %2;").arg(id).arg(touch).repeated(int(1 + (id + touch) % 40));
}

} // namespace crashrows
