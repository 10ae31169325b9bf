/*
 * Converts a stored Value to the type a caller asks for, giving that type's empty value where no
 * conversion applies. m_type tells which variant alternative m_v holds, but a null keeps its type
 * over an empty variant. Accessors that probe with get_if need no null test for that reason, while
 * those that use std::get check m_null first, or they would throw.
 */
#include "xbase/dbf/value.h"

namespace xb {

namespace {
// toString and toBinary return references, so their empty results need objects that outlive the
// call.
const QString kEmptyString;
const QByteArray kEmptyBytes;
constexpr qint64 kMsPerDay = 86400000;
} // namespace

QDateTime DateTime::toQDateTime() const
{
    if (isEmpty())
        return {};
    // The remainder keeps the time within a day: 86400000 becomes midnight of the same date.
    return QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(int(msecs % kMsPerDay)));
}

DateTime DateTime::fromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    return {qint32(dt.date().toJulianDay()), qint32(dt.time().msecsSinceStartOfDay())};
}

const QString& Value::toString() const
{
    if (auto p = std::get_if<QString>(&m_v))
        return *p;
    return kEmptyString;
}

Decimal Value::toDecimal() const
{
    if (m_null)
        return {};
    switch (m_type) {
    case Type::Numeric: return std::get<Decimal>(m_v);
    case Type::Integer: return Decimal(std::get<qint32>(m_v));
    // The integer counts ten-thousandths: 125000 becomes 12.5000.
    case Type::Currency: return Decimal::fromMantissa(std::get<qint64>(m_v), 4);
    case Type::Double: return Decimal::fromDouble(std::get<double>(m_v));
    default: return {};
    }
}

double Value::toDouble() const
{
    if (m_null)
        return 0;
    switch (m_type) {
    case Type::Double: return std::get<double>(m_v);
    case Type::Integer: return std::get<qint32>(m_v);
    case Type::Numeric:
    case Type::Currency: return toDecimal().toDouble();
    default: return 0;
    }
}

qint32 Value::toInt() const
{
    if (m_null)
        return 0;
    if (m_type == Type::Integer)
        return std::get<qint32>(m_v);
    // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (isNumber())
        return qint32(toDecimal().toInt64());
    return 0;
}

qint64 Value::toCurrency() const
{
    if (m_null)
        return 0;
    if (m_type == Type::Currency)
        return std::get<qint64>(m_v);
    // Rounds half away from zero to four decimals, then takes the mantissa: 1.23456 becomes 1.2346
    // and returns 12346.
    if (isNumber())
        return qint64(toDecimal().withScale(4).mantissa());
    return 0;
}

QDate Value::toDate() const
{
    if (auto p = std::get_if<QDate>(&m_v))
        return *p;
    // Julian day 0 is a real date to QDate, so the empty marker has to be caught before the
    // conversion.
    if (auto p = std::get_if<DateTime>(&m_v))
        return p->isEmpty() ? QDate() : QDate::fromJulianDay(p->julianDay);
    return {};
}

DateTime Value::toDateTime() const
{
    if (auto p = std::get_if<DateTime>(&m_v))
        return *p;
    if (auto p = std::get_if<QDate>(&m_v))
        return p->isValid() ? DateTime{qint32(p->toJulianDay()), 0} : DateTime{};
    return {};
}

bool Value::toBool() const
{
    // Tri holds 1 for true, 0 for false and -1 for never set.
    if (auto p = std::get_if<Tri>(&m_v))
        return qint8(*p) == 1;
    return false;
}

bool Value::isEmptyLogical() const
{
    if (auto p = std::get_if<Tri>(&m_v))
        return qint8(*p) == -1;
    return false;
}

const QByteArray& Value::toBinary() const
{
    if (auto p = std::get_if<QByteArray>(&m_v))
        return *p;
    return kEmptyBytes;
}

bool Value::isEmpty() const
{
    // Checked first because the accessors below turn a null into an empty value, which would make
    // it look empty.
    if (m_null)
        return false;
    switch (m_type) {
    case Type::Null: return false;
    case Type::Character: return toString().trimmed().isEmpty();
    case Type::Numeric: return toDecimal().isZero();
    case Type::Integer: return toInt() == 0;
    case Type::Double: return toDouble() == 0;
    case Type::Currency: return toCurrency() == 0;
    case Type::Date: return !toDate().isValid();
    case Type::DateTime: return toDateTime().isEmpty();
    case Type::Logical: return !toBool();
    case Type::Binary: return toBinary().isEmpty();
    }
    return false;
}

QString Value::debugText() const
{
    if (m_null)
        return QStringLiteral(".NULL.");
    switch (m_type) {
    case Type::Null: return QStringLiteral(".NULL.");
    case Type::Character: return toString();
    case Type::Numeric: return toDecimal().toQString();
    case Type::Integer: return QString::number(toInt());
    case Type::Double: return QString::number(toDouble(), 'g', 17);
    case Type::Currency: return toDecimal().toQString();
    case Type::Date: return toDate().isValid() ? toDate().toString(Qt::ISODate) : QString();
    case Type::DateTime:
        return toDateTime().isEmpty() ? QString() : toDateTime().toQDateTime().toString(Qt::ISODateWithMs);
    case Type::Logical:
        return isEmptyLogical() ? QString() : (toBool() ? QStringLiteral(".T.") : QStringLiteral(".F."));
    case Type::Binary: return QString::fromLatin1(toBinary().toHex());
    }
    return {};
}

bool Value::operator==(const Value& o) const
{
    // Number types are not converted: Integer 1 differs from Numeric 1, and a null date differs
    // from a null number.
    if (m_type != o.m_type || m_null != o.m_null)
        return false;
    if (m_null)
        return true;
    if (m_type == Type::Numeric)
        return toDecimal() == o.toDecimal();
    // Compares the raw contents, so an unset logical (-1) differs from false (0) although toBool
    // gives false for both.
    return m_v == o.m_v;
}

} // namespace xb
