// Literals that compile back to exactly the value they were built from: every condition the
// program puts together from values a user typed or chose goes through them, so that no
// character of a value can end its literal or add to the condition.
#include "xbase/expr/expr_p.h"

namespace xb {

namespace {

// Characters that never go between delimiters: line breaks, NUL and the other controls.
bool needsChr(QChar c) { return c.unicode() < 32 || c.unicode() == 127; }

const char16_t kOpen[] = {u'"', u'\'', u'['};
const char16_t kClose[] = {u'"', u'\'', u']'};

} // namespace

QString Expr::literal(const QString& s)
{
    if (s.isEmpty())
        return QStringLiteral("\"\"");
    QStringList pieces;
    QString run;
    bool usable[3] = {true, true, true};
    auto flush = [&] {
        if (run.isEmpty())
            return;
        int k = usable[0] ? 0 : (usable[1] ? 1 : 2);
        pieces << QChar(kOpen[k]) + run + QChar(kClose[k]);
        run.clear();
        usable[0] = usable[1] = usable[2] = true;
    };
    for (QChar c : s) {
        if (needsChr(c)) {
            flush();
            pieces << QStringLiteral("CHR(%1)").arg(c.unicode());
            continue;
        }
        bool next[3];
        for (int k = 0; k < 3; ++k)
            next[k] = usable[k] && c.unicode() != kClose[k];
        if (!next[0] && !next[1] && !next[2]) {
            // No delimiter can hold this run with c: start a new one.
            flush();
            for (int k = 0; k < 3; ++k)
                next[k] = c.unicode() != kClose[k];
        }
        std::copy(next, next + 3, usable);
        run += c;
    }
    flush();
    if (pieces.size() == 1)
        return pieces.front();
    return QLatin1Char('(') + pieces.join(QLatin1Char('+')) + QLatin1Char(')');
}

QString Expr::literal(const Decimal& d)
{
    QString t = d.toQString();
    return d.sign() < 0 ? QLatin1Char('(') + t + QLatin1Char(')') : t;
}

QString Expr::literal(QDate d)
{
    if (!d.isValid())
        return QStringLiteral("{}");
    return QStringLiteral("{^%1-%2-%3}")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString Expr::literal(bool b) { return b ? QStringLiteral(".T.") : QStringLiteral(".F."); }

QString Expr::literal(const Value& v)
{
    if (v.isNull())
        return QStringLiteral(".NULL.");
    switch (v.type()) {
    case Value::Type::Character: return literal(v.toString());
    case Value::Type::Numeric:
    case Value::Type::Integer:
    case Value::Type::Currency:
    case Value::Type::Double:
        return literal(v.type() == Value::Type::Double ? Decimal::fromDouble(v.toDouble()) : v.toDecimal());
    case Value::Type::Date: return literal(v.toDate());
    case Value::Type::DateTime: {
        DateTime t = v.toDateTime();
        if (t.isEmpty())
            return QStringLiteral("{:}");
        QDate d = QDate::fromJulianDay(t.julianDay);
        int secs = t.msecs / 1000, ms = t.msecs % 1000;
        QString text = QStringLiteral("{^%1 %2:%3:%4}")
                           .arg(literal(d).mid(2, 10))
                           .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                           .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(secs % 60, 2, 10, QLatin1Char('0'));
        if (ms == 0)
            return text;
        // Literals carry whole seconds; the milliseconds are added as a fraction of a second.
        return QStringLiteral("(%1+%2)").arg(text, Decimal::fromMantissa(ms, 3).toQString());
    }
    case Value::Type::Logical: return literal(v.toBool());
    case Value::Type::Binary: return literal(QString::fromLatin1(v.toBinary()));
    case Value::Type::Null: break;
    }
    return QStringLiteral(".NULL.");
}

} // namespace xb
