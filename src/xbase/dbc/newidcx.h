// newidcx(): the row id of the data set's tables. Ten characters of base 36 (0-9, A-Z): six of
// the seconds since 2000-01-01 UTC, so ids of later rows sort later and new keys land at the end of
// the id tag, then four random characters. An id handed out by this process is never handed out
// again by it; ids of other processes are caught by asking the table (deleted rows included).
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace xb {

class NewIdcx
{
public:
    static constexpr int Length = 10;
    static constexpr int TimeChars = 6;

    // A fresh id that `taken` does not know. `taken` answers whether the table already holds the id
    // (in any row, deleted ones too). Gives up after `attempts` tries with error 1884.
    static QString make(const std::function<bool(const QString&)>& taken, int attempts = 100);

    // One candidate for the given moment, not checked against any table (for tests and `make`).
    static QString candidate(const QDateTime& now);

    // The six-character time prefix of a moment (seconds since 2000-01-01 UTC in base 36).
    static QString timePrefix(const QDateTime& moment);
};

} // namespace xb
