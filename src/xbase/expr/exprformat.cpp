// Text forms of values for the expression functions: dates in the session's format, STR, the
// pictures of TRANSFORM, and the ordering of texts under a collation.
#include "xbase/cdx/collation.h"
#include "xbase/dbf/codepage.h"
#include "xbase/expr/expr_p.h"

#include <QTime>

namespace xb::exprimpl {

int textOrder(const QString& a, const QString& b, const ExprSettings& s)
{
    if (s.collation && !s.collation->isMachine()) {
        const CodePage* cp = CodePage::forNumber(s.collation->codePage());
        if (!cp)
            cp = &CodePage::windows1250();
        qsizetype len = std::max(a.size(), b.size());
        // Room for letters that expand to two, so that the keys are never cut.
        int keyLength = int(std::min<qsizetype>(4 * len + 4, 1 << 20));
        QByteArray ka = s.collation->key(cp->encode(a), keyLength);
        QByteArray kb = s.collation->key(cp->encode(b), keyLength);
        int c = ka.compare(kb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Machine order: the shorter text counts as padded with blanks.
    qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = i < a.size() ? a.at(i).unicode() : u' ';
        char16_t y = i < b.size() ? b.at(i).unicode() : u' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

static QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString dateText(QDate d, const ExprSettings& s)
{
    int yw = s.century ? 4 : 2;
    QString m(s.dateMark);
    if (!d.isValid()) {
        QString b2(2, QLatin1Char(' ')), by(yw, QLatin1Char(' '));
        return s.dateOrder == ExprSettings::DateOrder::YMD ? by + m + b2 + m + b2 : b2 + m + b2 + m + by;
    }
    QString y = QStringLiteral("%1").arg(s.century ? d.year() : d.year() % 100, yw, 10, QLatin1Char('0'));
    switch (s.dateOrder) {
    case ExprSettings::DateOrder::DMY: return two(d.day()) + m + two(d.month()) + m + y;
    case ExprSettings::DateOrder::MDY: return two(d.month()) + m + two(d.day()) + m + y;
    case ExprSettings::DateOrder::YMD: return y + m + two(d.month()) + m + two(d.day());
    }
    return {};
}

static QString timeText(int msecs, const ExprSettings& s, bool blank)
{
    if (blank) {
        QString t = s.seconds ? QStringLiteral("  :  :  ") : QStringLiteral("  :  ");
        return s.hours24 ? t : t + QStringLiteral("   ");
    }
    QTime t = QTime::fromMSecsSinceStartOfDay(msecs);
    int h = t.hour();
    QString suffix;
    if (!s.hours24) {
        suffix = h >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM");
        h = h % 12 == 0 ? 12 : h % 12;
    }
    QString r = two(h) + QLatin1Char(':') + two(t.minute());
    if (s.seconds)
        r += QLatin1Char(':') + two(t.second());
    return r + suffix;
}

QString dateTimeText(const DateTime& t, const ExprSettings& s)
{
    if (t.isEmpty())
        return dateText(QDate(), s) + QLatin1Char(' ') + timeText(0, s, true);
    return dateText(QDate::fromJulianDay(t.julianDay), s) + QLatin1Char(' ') + timeText(t.msecs, s, false);
}

// The numbers of a text, split at anything that is not a digit.
static QList<int> numbersOf(QStringView text, int max, qsizetype* consumed = nullptr)
{
    QList<int> r;
    qsizetype i = 0;
    while (i < text.size() && r.size() < max) {
        while (i < text.size() && !(text[i].isDigit() && text[i].unicode() < 128))
            ++i;
        if (i >= text.size())
            break;
        int v = 0, digits = 0;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            if (digits < 6)
                v = v * 10 + (text[i].unicode() - '0');
            ++digits;
            ++i;
        }
        r << v;
    }
    if (consumed)
        *consumed = i;
    return r;
}

QDate parseDate(QStringView text, const ExprSettings& s)
{
    QList<int> n = numbersOf(text, 3);
    if (n.size() != 3)
        return {};
    int d, m, y;
    switch (s.dateOrder) {
    case ExprSettings::DateOrder::MDY: m = n[0], d = n[1], y = n[2]; break;
    case ExprSettings::DateOrder::YMD: y = n[0], m = n[1], d = n[2]; break;
    default: d = n[0], m = n[1], y = n[2]; break;
    }
    if (y < 100)
        y += 1900;
    if (y > 9999)
        return {};
    QDate r(y, m, d);
    return r.isValid() ? r : QDate();
}

DateTime parseDateTime(QStringView text, const ExprSettings& s, bool* ok)
{
    if (ok)
        *ok = false;
    qsizetype used = 0;
    numbersOf(text, 3, &used);
    QDate d = parseDate(text.left(used), s);
    if (!d.isValid())
        return {};
    QStringView rest = text.mid(used).trimmed();
    QList<int> t = numbersOf(rest, 3);
    int h = t.value(0), mi = t.value(1), sec = t.value(2);
    bool pm = rest.contains(QLatin1String("PM"), Qt::CaseInsensitive);
    bool am = rest.contains(QLatin1String("AM"), Qt::CaseInsensitive);
    if (pm || am) {
        if (h < 1 || h > 12)
            return {};
        h = (h % 12) + (pm ? 12 : 0);
    }
    if (h > 23 || mi > 59 || sec > 59)
        return {};
    if (ok)
        *ok = true;
    return DateTime{qint32(d.toJulianDay()), ((h * 60 + mi) * 60 + sec) * 1000};
}

QString numberText(const Value& v)
{
    switch (v.type()) {
    case Type::Integer: return QString::number(v.toInt());
    case Type::Currency: return Decimal::fromMantissa(v.toCurrency(), 4).toQString();
    case Type::Double: return Decimal::fromDouble(v.toDouble()).toQString();
    default: return v.toDecimal().toQString();
    }
}

QString strNumber(const Decimal& d, int width, int decimals)
{
    for (int dec = decimals; dec >= 0; --dec) {
        // A decimal point needs a digit before it and room for itself.
        if (dec > 0 && dec + 2 > width)
            continue;
        if (auto s = d.formatField(width, dec))
            return QString::fromStdString(*s);
    }
    return QString(width, QLatin1Char('*'));
}

namespace {

struct Picture
{
    QString functions; // upper case, without "@"
    QString tmpl;
    bool has(char c) const { return functions.contains(QLatin1Char(c)); }
};

Picture splitPicture(const QString& p)
{
    Picture r;
    if (p.startsWith(QLatin1Char('@'))) {
        qsizetype sp = p.indexOf(QLatin1Char(' '));
        r.functions = (sp < 0 ? p.mid(1) : p.mid(1, sp - 1)).toUpper();
        r.tmpl = sp < 0 ? QString() : p.mid(sp + 1);
    } else {
        r.tmpl = p;
    }
    return r;
}

bool isCharSlot(QChar c)
{
    switch (c.unicode()) {
    case '9':
    case '#':
    case 'X':
    case 'x':
    case 'A':
    case 'a':
    case 'N':
    case 'n':
    case '!':
    case 'Y':
    case 'y':
    case 'L':
    case 'l': return true;
    default: return false;
    }
}

QString characterPicture(const QString& text, const Picture& p)
{
    QString src = p.has('!') ? text.toUpper() : text;
    if (p.tmpl.isEmpty())
        return p.has('T') ? src.trimmed() : src;
    QString out;
    qsizetype i = 0;
    bool insert = p.has('R');
    for (QChar c : p.tmpl) {
        if (isCharSlot(c)) {
            QChar v = i < src.size() ? src[i] : QLatin1Char(' ');
            ++i;
            out += c == QLatin1Char('!') ? v.toUpper() : v;
        } else {
            out += c;
            if (!insert)
                ++i; // the literal stands in place of the value's character
        }
    }
    return out;
}

QString numberPicture(const Value& v, const Picture& p)
{
    Decimal d = v.toDecimal();
    const QString& t = p.tmpl;
    if (t.isEmpty()) {
        QString s = numberText(v);
        if (p.has('Z') && d.isZero())
            return QString(s.size(), QLatin1Char(' '));
        return s;
    }
    qsizetype point = t.indexOf(QLatin1Char('.'));
    int decSlots = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < t.size(); ++i)
            if (t[i] == QLatin1Char('9') || t[i] == QLatin1Char('#'))
                ++decSlots;
    Decimal r = d.round(decSlots);
    if (p.has('Z') && r.isZero())
        return QString(t.size(), QLatin1Char(' '));
    bool neg = r.sign() < 0;
    std::string digits = (neg ? -r : r).withScale(decSlots).toString();
    std::string intDigits = digits, fracDigits;
    if (auto dot = digits.find('.'); dot != std::string::npos) {
        intDigits = digits.substr(0, dot);
        fracDigits = digits.substr(dot + 1);
    }
    if (intDigits == "0")
        intDigits.clear(); // "   .50" as the runtime shows it, unless a slot is left for it
    qsizetype intEnd = point >= 0 ? point : t.size();
    int intSlots = 0;
    for (qsizetype i = 0; i < intEnd; ++i)
        if (t[i] == QLatin1Char('9') || t[i] == QLatin1Char('#'))
            ++intSlots;
    if (intDigits.empty() && intSlots > 0 && !(intSlots == 1 && neg))
        intDigits.assign(1, '0');
    if (qsizetype(intDigits.size()) + (neg ? 1 : 0) > intSlots)
        return QString(t.size(), QLatin1Char('*'));
    QString out = t;
    // Integer part, right to left.
    qsizetype k = qsizetype(intDigits.size()) - 1;
    bool signDone = !neg;
    for (qsizetype i = intEnd - 1; i >= 0; --i) {
        QChar c = t[i];
        if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
            if (k >= 0)
                out[i] = QLatin1Char(intDigits[size_t(k--)]);
            else if (!signDone) {
                out[i] = QLatin1Char('-');
                signDone = true;
            } else
                out[i] = p.has('L') ? QLatin1Char('0') : QLatin1Char(' ');
        } else if (c == QLatin1Char(',')) {
            // A separator shows only between digits.
            out[i] = k >= 0 ? QLatin1Char(',') : QLatin1Char(' ');
        }
    }
    // The sign stands just before the digits: a blanked separator or a blank of the picture
    // between them does not push it away ("- 431.69" would read as two values).
    if (neg && !p.has('L') && !intDigits.empty()) {
        const qsizetype sign = out.lastIndexOf(QLatin1Char('-'), intEnd - 1);
        qsizetype first = sign + 1;
        while (first < intEnd && out[first] == QLatin1Char(' '))
            ++first;
        if (sign >= 0 && first > sign + 1) {
            out[sign] = QLatin1Char(' ');
            out[first - 1] = QLatin1Char('-');
        }
    }
    // Decimal part, left to right.
    if (point >= 0) {
        size_t f = 0;
        for (qsizetype i = point + 1; i < t.size(); ++i)
            if (t[i] == QLatin1Char('9') || t[i] == QLatin1Char('#'))
                out[i] = f < fracDigits.size() ? QLatin1Char(fracDigits[f++]) : QLatin1Char('0');
    }
    if (p.has('B')) {
        QString s = out.trimmed();
        return s + QString(out.size() - s.size(), QLatin1Char(' '));
    }
    return out;
}

} // namespace

QString transform(const Value& v, const QString& picture, const ExprSettings& s)
{
    if (v.isNull())
        return QStringLiteral(".NULL.");
    Picture p = splitPicture(picture);
    QString r;
    switch (v.type()) {
    case Type::Character: r = characterPicture(v.toString(), p); break;
    case Type::Numeric:
    case Type::Integer:
    case Type::Double:
    case Type::Currency: r = numberPicture(v, p); break;
    case Type::Date: r = dateText(v.toDate(), s); break;
    case Type::DateTime: r = dateTimeText(v.toDateTime(), s); break;
    case Type::Logical: r = v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F."); break;
    case Type::Binary: r = QString::fromLatin1(v.toBinary()); break;
    case Type::Null: r = QStringLiteral(".NULL."); break;
    }
    if (p.has('T') && v.type() != Type::Character)
        r = r.trimmed();
    return r;
}

} // namespace xb::exprimpl
