/*
 * Decides whether a text fits an input mask, place by place or, in numeric mode, as a signed
 * number with limited digits on each side of the point. validate first drops surplus padding and
 * then asks accepts, so a text box and a direct call follow one rule. Half-typed text passes too:
 * neither mode asks for completeness.
 */
#include "fieldmask.h"

namespace formbase {

namespace {

bool isDigitPlace(QChar m) { return m == QLatin1Char('9') || m == QLatin1Char('#'); }

bool fitsPlace(QChar m, QChar c)
{
    // A blank is an unfilled place: stored values come padded.
    if (c == QLatin1Char(' '))
        return true;
    switch (m.unicode()) {
    case '9': return c.isDigit();
    case '#': return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case 'X': return true;
    case 'A': return c.isLetter();
    case 'N': return c.isLetterOrNumber();
    default: return c == m;
    }
}

} // namespace

FieldMask::FieldMask(const QString& mask, QObject* parent) : QValidator(parent), m_mask(mask) {}

bool FieldMask::accepts(const QString& text) const
{
    if (!m_numeric) {
        if (text.size() > m_mask.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!fitsPlace(m_mask.at(i), text.at(i)))
                return false;
        return true;
    }
    // With "999999.99" the point is at 6, so before = 6 and after = 2: "-12,5" passes, "1234567"
    // fails on its digit count. Without a point all digit places count as before, and a decimal
    // separator is refused.
    const qsizetype point = m_mask.indexOf(QLatin1Char('.'));
    int before = 0, after = 0;
    for (qsizetype i = 0; i < m_mask.size(); ++i)
        if (isDigitPlace(m_mask.at(i)))
            ++(point >= 0 && i > point ? after : before);
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < t.size() && t.at(i).isDigit()) {
        ++digits;
        ++i;
    }
    if (digits > before)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(','))) {
        if (after == 0)
            return false;
        ++i;
        int decimals = 0;
        while (i < t.size() && t.at(i).isDigit()) {
            ++decimals;
            ++i;
        }
        if (decimals > after)
            return false;
    }
    return i == t.size();
}

QValidator::State FieldMask::validate(QString& input, int& pos) const
{
    // A padded value makes room for what is typed: blanks past the cursor give way.
    if (!m_numeric) {
        // Only blanks past the cursor go, so pos stays valid. With a mask of five places, typing 3
        // after "12" in "12   " gives six characters; one blank is chopped and "123  " fits.
        while (input.size() > m_mask.size() && input.size() > pos && input.endsWith(QLatin1Char(' ')))
            input.chop(1);
    }
    return accepts(input) ? Acceptable : Invalid;
}

QString dateMask() { return QStringLiteral("99.99.9999"); }

} // namespace formbase
