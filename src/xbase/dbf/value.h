// xb::Value: one typed value of a field, an expression or a variable. Nulls are typed (a .NULL.
// of a date field is still a date) as the runtime's are.
#pragma once

#include "xbase/dbf/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace xb {

// A date-time as the T field stores it: Julian day number and milliseconds since midnight.
// Julian day 0 means empty.
struct DateTime
{
    qint32 julianDay = 0;
    qint32 msecs = 0;
    bool isEmpty() const { return julianDay == 0; }
    auto operator<=>(const DateTime&) const = default;
    QDateTime toQDateTime() const;
    static DateTime fromQDateTime(const QDateTime& dt);
};

class Value
{
public:
    enum class Type : quint8
    {
        Null,      // untyped .NULL.
        Character, // C, V, M (text)
        Numeric,   // N, F: exact Decimal
        Integer,   // I
        Double,    // B
        Currency,  // Y: ten-thousandths
        Date,      // D: QDate, null QDate = empty date
        DateTime,  // T
        Logical,   // L
        Binary     // Q, W, G, P, binary M
    };

    Value() = default;
    Value(const QString& s) : m_type(Type::Character), m_null(false), m_v(s) {}
    Value(QString&& s) : m_type(Type::Character), m_null(false), m_v(std::move(s)) {}
    Value(const Decimal& d) : m_type(Type::Numeric), m_null(false), m_v(d) {}
    static Value null(Type t = Type::Null)
    {
        Value v;
        v.m_type = t;
        return v;
    }
    static Value integer(qint32 i) { return Value(Type::Integer, i); }
    static Value dbl(double d) { return Value(Type::Double, d); }
    static Value currency(qint64 tenThousandths) { return Value(Type::Currency, tenThousandths); }
    static Value date(QDate d) { return Value(Type::Date, d); }
    static Value dateTime(DateTime dt) { return Value(Type::DateTime, dt); }
    static Value logical(bool b) { return Value(Type::Logical, Tri(b ? 1 : 0)); }
    static Value emptyLogical() { return Value(Type::Logical, Tri(-1)); }
    static Value binary(QByteArray b) { return Value(Type::Binary, std::move(b)); }

    Type type() const { return m_type; }
    bool isNull() const { return m_null; }
    bool isNumber() const
    {
        return m_type == Type::Numeric || m_type == Type::Integer || m_type == Type::Double || m_type == Type::Currency;
    }

    // Accessors return the type's empty value for a null or another type.
    const QString& toString() const;
    Decimal toDecimal() const; // exact for N, I, Y; B through its shortest decimal
    double toDouble() const;
    qint32 toInt() const;
    qint64 toCurrency() const;
    QDate toDate() const;
    DateTime toDateTime() const;
    bool toBool() const;         // empty logical is false
    bool isEmptyLogical() const; // L field never set
    const QByteArray& toBinary() const;
    // The text of a non-null Character value for overwriting in place, so that decoding record
    // after record into one row reuses the string's storage; nullptr for any other value.
    QString* editableText() { return m_type == Type::Character && !m_null ? std::get_if<QString>(&m_v) : nullptr; }

    // The runtime's EMPTY(): blank text, zero, empty date, false, null is not empty.
    bool isEmpty() const;

    // Short text for tools and messages: dates as YYYY-MM-DD, .T./.F., .NULL.
    QString debugText() const;

    bool operator==(const Value& o) const; // same type and value (nulls equal when both null)

private:
    enum class Tri : qint8
    {
    };
    template <class T>
    Value(Type t, T v) : m_type(t), m_null(false), m_v(std::move(v))
    {
    }

    Type m_type = Type::Null;
    bool m_null = true;
    std::variant<std::monostate, QString, Decimal, qint32, double, qint64, QDate, DateTime, Tri, QByteArray> m_v;
};

} // namespace xb
