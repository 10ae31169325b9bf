#include "valuetext.h"

#include "xbase/session/datasession.h"

#include <QRegularExpression>

namespace formbase {

QString valueText(const xb::Value& value, const xb::SessionSettings* settings)
{
    using T = xb::Value::Type;
    switch (value.type()) {
    case T::Character: return value.toString();
    case T::Numeric: return value.toDecimal().toQString();
    case T::Integer: return QString::number(value.toInt());
    case T::Double: return xb::Decimal::fromDouble(value.toDouble()).toQString();
    case T::Currency: return value.toDecimal().toQString();
    case T::Date: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return QString();
        return settings ? settings->formatDate(d) : d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case T::DateTime: {
        const xb::DateTime dt = value.toDateTime();
        if (dt.isEmpty())
            return QString();
        return settings ? settings->formatDateTime(dt.toQDateTime())
                        : dt.toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case T::Logical: return value.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case T::Binary:
    case T::Null: break;
    }
    return QString();
}

namespace {

QString numberText(QString t)
{
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

std::optional<QDate> dateFromText(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QStringList parts;
    for (auto it = digits.globalMatch(text); it.hasNext();)
        parts << it.next().captured();
    if (parts.isEmpty())
        return QDate(); // blank: the empty date
    if (parts.size() != 3)
        return std::nullopt;
    int year = parts[2].toInt();
    // A year of one or two digits lies in 1950 to 2049.
    if (parts[2].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate d(year, parts[1].toInt(), parts[0].toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<xb::Value> valueFromText(const QString& text, const xb::Value& like)
{
    using T = xb::Value::Type;
    switch (like.type()) {
    case T::Null:
    case T::Character: return xb::Value(text);
    case T::Numeric:
    case T::Currency:
    case T::Double:
    case T::Integer: {
        const QString t = numberText(text);
        const auto d = xb::Decimal::parse(t.isEmpty() ? QStringLiteral("0") : t);
        if (!d)
            return std::nullopt;
        if (like.type() == T::Integer)
            return xb::Value::integer(qint32(d->toDouble()));
        if (like.type() == T::Double)
            return xb::Value::dbl(d->toDouble());
        if (like.type() == T::Currency)
            return xb::Value::currency(qint64(d->withScale(4).mantissa()));
        return xb::Value(*d);
    }
    case T::Date: {
        const auto d = dateFromText(text);
        if (!d)
            return std::nullopt;
        return xb::Value::date(*d);
    }
    case T::DateTime: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return xb::Value::dateTime(xb::DateTime{});
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("d.M.yyyy H:mm:ss"));
        if (!dt.isValid())
            return std::nullopt;
        return xb::Value::dateTime(xb::DateTime::fromQDateTime(dt));
    }
    case T::Logical: {
        const QString t = text.trimmed().toUpper();
        if (t == QLatin1String(".T.") || t == QLatin1String("T") || t == QLatin1String("A"))
            return xb::Value::logical(true);
        if (t == QLatin1String(".F.") || t == QLatin1String("F") || t == QLatin1String("N") || t.isEmpty())
            return xb::Value::logical(false);
        return std::nullopt;
    }
    case T::Binary: break;
    }
    return std::nullopt;
}

} // namespace formbase
