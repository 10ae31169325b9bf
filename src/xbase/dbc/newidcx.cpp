/*
 * Makes row ids from a time prefix and a random tail. make draws candidates until one is neither
 * in the process-wide set of ids issued for the current prefix nor known to the caller's check, or
 * the attempts run out.
 */
#include "xbase/dbc/newidcx.h"

#include "xbase/error.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

namespace xb {

namespace {

constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

QString base36(quint64 v, int width)
{
    // Filled from the right: 86400 in width 6 gives "001UO0". Digits beyond the width are dropped.
    QString s(width, QLatin1Char('0'));
    for (int i = width - 1; i >= 0; --i) {
        s[i] = QLatin1Char(Digits[v % 36]);
        v /= 36;
    }
    return s;
}

// Ids this process handed out in the current second; cleared when the second changes.
struct Issued
{
    QMutex mutex;
    QString prefix;
    QSet<QString> ids;
};

Issued& issued()
{
    static Issued i;
    return i;
}

} // namespace

QString NewIdcx::timePrefix(const QDateTime& moment)
{
    static const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    // Moments before 2000 count as second 0, because a negative number would wrap in the unsigned
    // conversion.
    const qint64 secs = std::max<qint64>(0, epoch.secsTo(moment));
    return base36(quint64(secs), TimeChars);
}

QString NewIdcx::candidate(const QDateTime& now)
{
    quint64 r = QRandomGenerator::global()->bounded(quint64(36) * 36 * 36 * 36);
    return timePrefix(now) + base36(r, Length - TimeChars);
}

QString NewIdcx::make(const std::function<bool(const QString&)>& taken, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        const QString id = candidate(QDateTime::currentDateTimeUtc());
        {
            Issued& is = issued();
            QMutexLocker lock(&is.mutex);
            const QString prefix = id.left(TimeChars);
            if (prefix != is.prefix) {
                is.prefix = prefix;
                is.ids.clear();
            }
            if (is.ids.contains(id))
                continue;
            // The id is reserved before the table is asked, so the lock is not held during that
            // lookup and another thread drawing the same id meanwhile skips it.
            is.ids.insert(id);
        }
        if (!taken || !taken(id))
            return id;
    }
    throw Error(err::UniquenessViolated, QStringLiteral("Nepodařilo se vytvořit jedinečný identifikátor záznamu."));
}

} // namespace xb
