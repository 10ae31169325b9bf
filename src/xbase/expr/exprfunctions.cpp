// The built-in functions of the expression language and the registry of native ones.
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/padding.h"
#include "xbase/expr/expr_p.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <array>
#include <cmath>

namespace xb::exprimpl {

namespace {

// Both bits are read by CallNode: canFold() needs Pure before a call may become a constant, and
// eval() looks at NoNullProp to decide whether a .NULL. argument ends the call before the function
// runs.
enum Flags : quint8
{
    Pure = 0x01,       // same arguments, same value, whatever the row and the settings
    NoNullProp = 0x02, // a .NULL. argument does not simply give .NULL.
};

using Impl = Value (*)(const Value* a, int n, const ExprContext& ctx);

} // namespace

// One row of kFunctions. The same row serves the argument checks at compile time and at run time,
// the static result type and the call itself, so the signature texts must agree with what the
// function reads from its arguments.
struct FunctionInfo
{
    const char* name;
    int minArgs;
    int maxArgs; // -1 any
    // Kind of each argument, the last one repeating: C text, N number, D date or date-time,
    // L logical, * anything.
    const char* args;
    // C N D T L; '=' the type of the first argument; 'R' that of a rounded number (Double and
    // Currency stay, the rest becomes Numeric); '?' known only when it runs.
    char result;
    // Setting Pure on a function that reads the clock, the row or the settings would let its calls
    // with constant arguments be folded, and the value would then stay fixed.
    quint8 flags;
    // Runs after checkDynamic(), so the argument count and kinds already hold. Without NoNullProp
    // it sees no .NULL. argument and need not test for one.
    Impl fn;
};

namespace {

bool kindAccepts(char kind, Type t)
{
    // Null stands both for a .NULL. value and for a static type not known yet. It has to pass
    // here, or calls on operands typed only at run time would be refused while compiling.
    if (t == Type::Null)
        return true;
    switch (kind) {
    case 'C': return t == Type::Character;
    case 'N': return isNumberType(t);
    case 'D': return isDateType(t);
    case 'L': return t == Type::Logical;
    default: return true;
    }
}

char kindAt(const FunctionInfo& f, int i)
{
    size_t len = qstrlen(f.args);
    if (len == 0)
        return '*';
    // The last letter covers the arguments beyond the text. For SUBSTR with "CN", argument index 2
    // gives min(2, 1) = 1 and so 'N': start and length are both numbers.
    return f.args[std::min<size_t>(size_t(i), len - 1)];
}

// Turns a result letter of the table into a static type. '?' falls to the default, and Null then
// means that the type is not known before the call runs.
Type typeOfKind(char k)
{
    switch (k) {
    case 'C': return Type::Character;
    case 'N': return Type::Numeric;
    case 'D': return Type::Date;
    case 'T': return Type::DateTime;
    case 'L': return Type::Logical;
    default: return Type::Null;
    }
}

const QString& str(const Value& v) { return v.toString(); }

// An integer argument within what the functions can use.
int intArg(const Value& v)
{
    if (!v.isNumber())
        throwBadArgument();
    // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
    Decimal d = v.type() == Type::Double ? Decimal::fromDouble(std::trunc(v.toDouble())) : v.toDecimal();
    long long x = d.truncate(0).toInt64();
    // Values out of range stop one step past the limit instead of wrapping in the cast to int. The
    // result still fits an int, yet a caller that passes it to checkLength() hands over a length
    // above MaxStringLength.
    if (x > MaxStringLength)
        return int(MaxStringLength) + 1;
    if (x < -MaxStringLength)
        return -int(MaxStringLength) - 1;
    return int(x);
}

QString trimLeft(const QString& s)
{
    // Only the space character is removed; tabs and other white space stay.
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

using ::xb::trimRight;

// Letter by letter, as the runtime does: the length never changes ("ß" stays "ß", not "SS"),
// so keys built with UPPER() keep their width.
QString caseMapped(QString s, bool upper)
{
    // Working on single QChars is what keeps the length. QString::toUpper() on the whole text may
    // expand a character into two.
    for (QChar& c : s)
        c = upper ? c.toUpper() : c.toLower();
    return s;
}
Value fUpper(const Value* a, int, const ExprContext&) { return Value(caseMapped(str(a[0]), true)); }
Value fLower(const Value* a, int, const ExprContext&) { return Value(caseMapped(str(a[0]), false)); }
Value fAlltrim(const Value* a, int, const ExprContext&) { return Value(trimLeft(trimRight(str(a[0])))); }
Value fLtrim(const Value* a, int, const ExprContext&) { return Value(trimLeft(str(a[0]))); }
Value fRtrim(const Value* a, int, const ExprContext&) { return Value(trimRight(str(a[0]))); }

Value fLeft(const Value* a, int, const ExprContext&)
{
    int n = intArg(a[1]);
    // The test for n <= 0 matters because QString::left() returns the whole text for a negative
    // count.
    return Value(n <= 0 ? QString() : str(a[0]).left(n));
}

Value fRight(const Value* a, int, const ExprContext&)
{
    int n = intArg(a[1]);
    return Value(n <= 0 ? QString() : str(a[0]).right(n));
}

Value fSubstr(const Value* a, int n, const ExprContext&)
{
    const QString& s = str(a[0]);
    int start = intArg(a[1]);
    // Positions count from 1. A start outside the text gives an empty text and is not moved to the
    // nearest end, unlike in fStuff().
    if (start < 1 || start > s.size())
        return Value(QString());
    if (n < 3)
        return Value(s.mid(start - 1));
    int len = intArg(a[2]);
    // SUBSTR("abcdef", 3, 2) becomes mid(2, 2) and gives "cd". The guard is needed because mid()
    // takes a length of -1 as "to the end".
    return Value(len <= 0 ? QString() : s.mid(start - 1, len));
}

// Shared body of PADL, PADR and PADC. The sign of where picks the side that gets the fill:
// negative left, positive right, zero both.
Value pad(const Value* a, int n, const ExprContext& ctx, int where)
{
    // A value that is not text is first written out under the current settings, which is why the
    // PAD functions are not marked Pure.
    QString s = a[0].type() == Type::Character ? str(a[0]) : transform(a[0], QString(), ctx.settings());
    int width = intArg(a[1]);
    if (width < 0)
        throwBadArgument();
    checkLength(width);
    QChar fill = QLatin1Char(' ');
    if (n > 2) {
        if (a[2].type() != Type::Character)
            throwBadArgument();
        // Only the first character of the fill text counts; an empty one leaves the space in
        // place.
        if (!str(a[2]).isEmpty())
            fill = str(a[2]).at(0);
    }
    // A text that is too long loses its right end for all three functions: PADL("abcdef", 4) gives
    // "abcd".
    if (s.size() >= width)
        return Value(s.left(width));
    qsizetype extra = width - s.size();
    // When centring, the odd character goes to the right: "abc" to width 8 has extra = 5, so 2
    // characters go before and 3 after.
    qsizetype left = where < 0 ? extra : (where == 0 ? extra / 2 : 0);
    return Value(QString(left, fill) + s + QString(extra - left, fill));
}
Value fPadl(const Value* a, int n, const ExprContext& c) { return pad(a, n, c, -1); }
Value fPadr(const Value* a, int n, const ExprContext& c) { return pad(a, n, c, 1); }
Value fPadc(const Value* a, int n, const ExprContext& c) { return pad(a, n, c, 0); }

Value fLen(const Value* a, int, const ExprContext&)
{
    // Binary values count bytes and texts count characters. The table accepts any kind here, so
    // other types are refused by the function itself.
    if (a[0].type() == Type::Binary)
        return Value(Decimal(static_cast<long long>(a[0].toBinary().size())));
    if (a[0].type() != Type::Character)
        throwBadArgument();
    return Value(Decimal(static_cast<long long>(str(a[0]).size())));
}

Value fAt(const Value* a, int n, const ExprContext&)
{
    const QString& what = str(a[0]);
    const QString& s = str(a[1]);
    int occ = n > 2 ? intArg(a[2]) : 1;
    if (what.isEmpty() || occ < 1)
        return Value(Decimal(0));
    qsizetype from = 0, pos = -1;
    for (int i = 0; i < occ; ++i) {
        pos = s.indexOf(what, from);
        if (pos < 0)
            return Value(Decimal(0));
        // The search moves on by one character, not by the length of the match, so overlapping
        // matches count: the second "aa" in "aaaa" is at position 2.
        from = pos + 1;
    }
    return Value(Decimal(static_cast<long long>(pos + 1)));
}

Value fRat(const Value* a, int n, const ExprContext&)
{
    const QString& what = str(a[0]);
    const QString& s = str(a[1]);
    int occ = n > 2 ? intArg(a[2]) : 1;
    if (what.isEmpty() || occ < 1 || what.size() > s.size())
        return Value(Decimal(0));
    // The last place where the text still fits, and the start of the backward search. The size
    // test above keeps it from being negative.
    qsizetype from = s.size() - what.size(), pos = -1;
    for (int i = 0; i < occ; ++i) {
        // A negative start would make lastIndexOf() count from the end of the text and find the
        // same matches again, so the search has to stop here. RAT("a", "banana", 2) starts at 5,
        // finds 5, goes on from 4, finds 3 and returns 4.
        if (from < 0)
            return Value(Decimal(0));
        pos = s.lastIndexOf(what, from);
        if (pos < 0)
            return Value(Decimal(0));
        from = pos - 1;
    }
    return Value(Decimal(static_cast<long long>(pos + 1)));
}

// Walks all matches from left to right and copies the text between them. Matches before the first
// wanted one, or after the wanted count is used up, are copied unchanged: STRTRAN("aXbXc", "X",
// "-", 2, 1) gives "aXb-c".
Value fStrtran(const Value* a, int n, const ExprContext&)
{
    const QString& s = str(a[0]);
    const QString& what = str(a[1]);
    QString with = n > 2 ? str(a[2]) : QString();
    int first = n > 3 && !a[3].isNull() ? intArg(a[3]) : 1;
    // A count of -1, or another negative one, sets no limit on the replacements.
    int count = n > 4 && !a[4].isNull() ? intArg(a[4]) : -1;
    int flags = n > 5 ? intArg(a[5]) : 0;
    // An empty search text matches at every position without moving from forward, so the loop
    // below would not end.
    if (what.isEmpty() || first < 1)
        return Value(s);
    Qt::CaseSensitivity cs = (flags & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    int seen = 0, done = 0;
    for (;;) {
        qsizetype pos = s.indexOf(what, from, cs);
        if (pos < 0)
            break;
        ++seen;
        out += QStringView(s).mid(from, pos - from);
        if (seen >= first && (count < 0 || done < count)) {
            out += with;
            ++done;
        } else {
            // Copied from the source, not from the search text: when case is ignored the two may
            // differ in their letters.
            out += QStringView(s).mid(pos, what.size());
        }
        // Checked after each match too, so that a long replacement stops the loop early instead of
        // building a huge text first.
        checkLength(out.size());
        from = pos + what.size();
    }
    out += QStringView(s).mid(from);
    checkLength(out.size());
    return Value(out);
}

Value fStuff(const Value* a, int, const ExprContext&)
{
    QString s = str(a[0]);
    int start = intArg(a[1]);
    int len = intArg(a[2]);
    const QString& with = str(a[3]);
    // The start is brought into 1 to size + 1, and the upper end means appending. STUFF("abcdef",
    // 3, 2, "X") replaces two characters from index 2 and gives "abXef".
    if (start < 1)
        start = 1;
    if (start > s.size() + 1)
        start = int(s.size()) + 1;
    if (len < 0)
        len = 0;
    checkLength(s.size() + with.size());
    s.replace(start - 1, std::min<qsizetype>(len, s.size() - (start - 1)), with);
    return Value(s);
}

Value fSpace(const Value* a, int, const ExprContext&)
{
    int n = intArg(a[0]);
    if (n < 0)
        throwBadArgument();
    checkLength(n);
    return Value(QString(n, QLatin1Char(' ')));
}

Value fReplicate(const Value* a, int, const ExprContext&)
{
    const QString& s = str(a[0]);
    int n = intArg(a[1]);
    if (n < 0)
        throwBadArgument();
    // The product is taken in qsizetype, since two int-sized factors could overflow an int before
    // the check sees the result.
    checkLength(qsizetype(n) * s.size());
    return Value(s.repeated(n));
}

Value fStr(const Value* a, int n, const ExprContext&)
{
    // STR(x) alone gives ten characters and no decimals.
    int width = n > 1 ? intArg(a[1]) : 10;
    int dec = n > 2 ? intArg(a[2]) : 0;
    if (width < 1 || width > 255)
        throwBadArgument();
    // The number of decimals is brought into 0 to 18 quietly, while a width outside 1 to 255 is an
    // error.
    dec = std::clamp(dec, 0, 18);
    return Value(strNumber(a[0].toDecimal(), width, dec));
}

// Reads the longest number at the start of the text and ignores what follows it: "12.5abc" gives
// 12.5, and a second point ends the number.
Value fVal(const Value* a, int, const ExprContext&)
{
    const QString& s = str(a[0]);
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    qsizetype b = i;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    bool point = false, digits = false;
    while (i < s.size()) {
        QChar c = s[i];
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
        ++i;
    }
    // A sign or a point alone is not a number and gives 0.
    if (!digits)
        return Value(Decimal(0));
    QString t = s.mid(b, i - b);
    // "5." is accepted, but the bare point goes before the text reaches Decimal::parse().
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // An exponent, as the runtime reads "1e3" and "2.5E-2".
    int exponent = 0;
    // At least one character must follow the letter, because s[j] is read at once. "1e" therefore
    // stays 1, and so does "1e+", where no digit is found.
    if (i + 1 < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        const bool negative = s[j] == QLatin1Char('-');
        if (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))
            ++j;
        int e = 0;
        bool any = false;
        // The cap of 1000 keeps a long row of digits from overflowing the int. It is far above the
        // limit tested below, so the outcome is the same.
        for (; j < s.size() && s[j].unicode() >= '0' && s[j].unicode() <= '9'; ++j, any = true)
            e = std::min(e * 10 + (s[j].unicode() - '0'), 1000);
        if (any)
            exponent = negative ? -e : e;
    }
    try {
        Decimal d = Decimal::parse(t).value_or(Decimal(0));
        // Refused before the loop multiplies. Zero is let through, since it stays zero under any
        // power of ten.
        if (exponent > 38 && d.mantissa() != 0)
            throwOverflow();
        for (int k = 0; k < exponent; ++k)
            d = d * Decimal(10);
        if (exponent < 0) {
            // A negative exponent only moves the decimal point, without a division: "2.5E-2" has
            // mantissa 25 and scale 1, the new scale is 1 + 2 = 3, and the value is 0.025.
            const int scale = d.scale() - exponent;
            d = scale <= Decimal::MaxScale ? Decimal::fromMantissa(d.mantissa(), scale) : Decimal(0);
            if (d.scale() > 18)
                d = d.withScale(18);
        }
        return Value(d.normalized());
    } catch (const Error&) {
        // An Error raised by the decimal arithmetic in this block also leaves the function as an
        // overflow.
        throwOverflow();
    }
}

// Double and Currency keep their type and the rest goes on as a decimal, which is what result
// letter 'R' in the table promises to staticResult().
Value fRound(const Value* a, int, const ExprContext&)
{
    int d = std::clamp(intArg(a[1]), -30, 30);
    switch (a[0].type()) {
    case Type::Double: {
        Decimal r = Decimal::fromDouble(a[0].toDouble()).round(d);
        return Value::dbl(r.toDouble());
    }
    case Type::Currency: return makeNumber(Type::Currency, a[0].toDecimal().round(d));
    default: {
        // For d = -3 the value 50 has two characters, fewer than three, and gives 0 at once. For d
        // = -2 the test fails and round() decides, as 50 may still round to 100.
        Decimal x = a[0].toDecimal();
        // Very large values have no digit at a place far left of the point.
        if (d < 0 && x.round(0).toString().size() < size_t(-d))
            return Value(Decimal(0));
        return Value(x.round(d));
    }
    }
}

// Cuts towards zero, so -2.7 gives -2, and the type of the argument is kept.
Value fInt(const Value* a, int, const ExprContext&)
{
    switch (a[0].type()) {
    case Type::Integer: return a[0];
    case Type::Double: return Value::dbl(std::trunc(a[0].toDouble()));
    case Type::Currency: return makeNumber(Type::Currency, a[0].toDecimal().truncate(0));
    default: return Value(a[0].toDecimal().truncate(0));
    }
}

Value fAbs(const Value* a, int, const ExprContext&)
{
    switch (a[0].type()) {
    case Type::Integer:
        // The smallest 32-bit integer has no positive counterpart, and std::abs() on it is
        // undefined.
        if (a[0].toInt() == INT32_MIN)
            throwOverflow(); // an integer stays an integer
        return Value::integer(std::abs(a[0].toInt()));
    case Type::Double: return Value::dbl(std::fabs(a[0].toDouble()));
    case Type::Currency: return Value::currency(a[0].toCurrency() < 0 ? -a[0].toCurrency() : a[0].toCurrency());
    default: {
        Decimal d = a[0].toDecimal();
        return Value(d.sign() < 0 ? -d : d);
    }
    }
}

// Shared by MAX and MIN, which differ only in the operator. One .NULL. makes the whole result
// .NULL., handled here and not in CallNode so that the types are still compared.
Value extreme(const Value* a, int n, const ExprContext& ctx, CmpOp op)
{
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (a[i].isNull()) {
            compareValues(CmpOp::Eq, a[0], a[i], ctx.settings()); // the type check
            return Value::null(a[0].type());
        }
    // A copy, so the changed comparison rules hold for this call only.
    ExprSettings exact = ctx.settings();
    exact.exact = true; // MAX and MIN order whole texts
    exact.compareShorter = false;
    for (int i = 1; i < n; ++i)
        if (compareValues(op, a[i], a[best], exact) == 1)
            best = i;
    return a[best];
}
Value fMax(const Value* a, int n, const ExprContext& c) { return extreme(a, n, c, CmpOp::Gt); }
Value fMin(const Value* a, int n, const ExprContext& c) { return extreme(a, n, c, CmpOp::Lt); }

Value fMod(const Value* a, int, const ExprContext&)
{
    // Same as the % operator, through the same arithmetic.
    Type t = arithmeticType(a[0].type(), a[1].type());
    if (t == Type::Double) {
        double x = a[0].toDouble(), y = a[1].toDouble();
        if (y == 0)
            throwDivisionByZero();
        // Rounding the quotient down makes the result follow the sign of the divisor: for -7 and 3
        // the floor is -3, and -7 + 9 gives 2.
        return Value::dbl(x - y * std::floor(x / y));
    }
    Decimal x = a[0].toDecimal(), y = a[1].toDecimal();
    if (y.isZero())
        throwDivisionByZero();
    int dec = std::max(x.scale(), y.scale()) + 1;
    return makeNumber(t, x - y * x.divide(y, dec).roundDown(0));
}

Value fEmpty(const Value* a, int, const ExprContext&) { return Value::logical(a[0].isEmpty()); }
Value fIsnull(const Value* a, int, const ExprContext&) { return Value::logical(a[0].isNull()); }
Value fNvl(const Value* a, int, const ExprContext&) { return a[0].isNull() ? a[1] : a[0]; }

Value fBetween(const Value* a, int, const ExprContext& ctx)
{
    const ExprSettings& s = ctx.settings();
    int lo = compareValues(CmpOp::Ge, a[0], a[1], s);
    int hi = compareValues(CmpOp::Le, a[0], a[2], s);
    // One failed bound decides, even if the other is unknown: BETWEEN(5, 10, .NULL.) is false,
    // while BETWEEN(5, 1, .NULL.) is .NULL. This test must therefore come before the one for
    // negative results.
    if (lo == 0 || hi == 0)
        return Value::logical(false);
    if (lo < 0 || hi < 0)
        return Value::null(Type::Logical);
    return Value::logical(true);
}

Value fInlist(const Value* a, int n, const ExprContext& ctx)
{
    // A match wins over a .NULL. in the list, so the flag is used only after the loop: INLIST(3,
    // .NULL., 3) is true, INLIST(3, .NULL., 4) is .NULL.
    bool sawNull = a[0].isNull();
    for (int i = 1; i < n; ++i) {
        int r = compareValues(CmpOp::Eq, a[0], a[i], ctx.settings());
        if (r == 1)
            return Value::logical(true);
        if (r < 0)
            sawNull = true;
    }
    return sawNull ? Value::null(Type::Logical) : Value::logical(false);
}

Value fDtos(const Value* a, int, const ExprContext&)
{
    QDate d = a[0].toDate();
    // An empty date gives eight spaces, the same width as a real one, so index keys built from it
    // keep their length.
    return Value(d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(8, QLatin1Char(' ')));
}

Value fDtoc(const Value* a, int n, const ExprContext& ctx)
{
    if (n > 1 && intArg(a[1]) == 1)
        return fDtos(a, 1, ctx);
    return Value(dateText(a[0].toDate(), ctx.settings()));
}

Value fCtod(const Value* a, int, const ExprContext& ctx) { return Value::date(parseDate(str(a[0]), ctx.settings())); }

Value fTtoc(const Value* a, int n, const ExprContext& ctx)
{
    DateTime t = a[0].toDateTime();
    int mode = n > 1 ? intArg(a[1]) : 0;
    QDateTime q = t.toQDateTime();
    switch (mode) {
    case 1: return Value(t.isEmpty() ? QString(14, QLatin1Char(' ')) : q.toString(QStringLiteral("yyyyMMddHHmmss")));
    case 2: {
        ExprSettings s = ctx.settings();
        QString full = dateTimeText(t, s);
        // The time part is cut out by position: the text of an empty date gives the width of the
        // date, and one more character skips the separator. This relies on empty and real dates
        // being equally wide.
        return Value(full.mid(dateText(QDate(), s).size() + 1));
    }
    case 3:
        return Value(t.isEmpty() ? QString(19, QLatin1Char(' ')) : q.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    default: return Value(dateTimeText(t, ctx.settings()));
    }
}

Value fDate(const Value* a, int n, const ExprContext&)
{
    if (n == 0)
        return Value::date(QDate::currentDate());
    // The table can only state a range of 0 to 3 arguments, so one or two are refused here.
    if (n != 3)
        throwBadArgument();
    QDate d(intArg(a[0]), intArg(a[1]), intArg(a[2]));
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        throwBadArgument();
    return Value::date(d);
}

Value fDatetime(const Value* a, int n, const ExprContext&)
{
    if (n == 0) {
        QDateTime now = QDateTime::currentDateTime();
        QTime t = now.time();
        // Drops the milliseconds, so the current time has whole seconds like a value built from
        // arguments.
        now.setTime(QTime(t.hour(), t.minute(), t.second()));
        return Value::dateTime(DateTime::fromQDateTime(now));
    }
    if (n < 3)
        throwBadArgument();
    QDate d(intArg(a[0]), intArg(a[1]), intArg(a[2]));
    int h = n > 3 ? intArg(a[3]) : 0, m = n > 4 ? intArg(a[4]) : 0, s = n > 5 ? intArg(a[5]) : 0;
    if (!d.isValid() || d.year() < 1 || d.year() > 9999 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        throwBadArgument();
    // The day is a Julian day number and the time is in milliseconds since midnight: 13:05:09
    // gives (13 * 60 + 5) * 60 + 9 = 47109 seconds, stored as 47109000.
    return Value::dateTime(DateTime{qint32(d.toJulianDay()), ((h * 60 + m) * 60 + s) * 1000});
}

Value datePart(const Value& v, int which)
{
    QDate d = v.toDate();
    // An empty date has year, month and day 0.
    if (!d.isValid())
        return Value(Decimal(0));
    return Value(Decimal(which == 0 ? d.year() : (which == 1 ? d.month() : d.day())));
}
Value fYear(const Value* a, int, const ExprContext&) { return datePart(a[0], 0); }
Value fMonth(const Value* a, int, const ExprContext&) { return datePart(a[0], 1); }
Value fDay(const Value* a, int, const ExprContext&) { return datePart(a[0], 2); }

Value fTransform(const Value* a, int n, const ExprContext& ctx)
{
    QString pic;
    if (n > 1) {
        // TRANSFORM has NoNullProp so that a .NULL. value can still be formatted; a .NULL. picture
        // has to be handled here.
        if (a[1].isNull())
            return Value::null(Type::Character);
        if (a[1].type() != Type::Character)
            throwBadArgument();
        pic = str(a[1]);
    }
    return Value(transform(a[0], pic, ctx.settings()));
}

Value fChr(const Value* a, int, const ExprContext&)
{
    int c = intArg(a[0]);
    if (c < 0 || c > 255)
        throwBadArgument();
    // The code is read in Windows-1250 whatever the settings say, and fAsc() encodes with the same
    // page. That lets both be Pure.
    return Value(QString(CodePage::windows1250().toUnicode(uchar(c))));
}

Value fAsc(const Value* a, int, const ExprContext&)
{
    const QString& s = str(a[0]);
    if (s.isEmpty())
        return Value(Decimal(0));
    QByteArray b = CodePage::windows1250().encode(QStringView(s).left(1));
    return Value(Decimal(int(uchar(b.isEmpty() ? '?' : b[0]))));
}

// RECNO, DELETED and IIF are nodes of their own (below); these entries give their signatures.
Value fNone(const Value*, int, const ExprContext&) { return Value(); }

// Functions that depend on date, format or comparison settings, on the clock or on the row carry
// no Pure flag. makeCall() picks out some entries by name, so renaming one of those here needs the
// same change there.
const FunctionInfo kFunctions[] = {
    {"ABS", 1, 1, "N", '=', Pure, fAbs},
    {"ALLTRIM", 1, 1, "C", 'C', Pure, fAlltrim},
    {"ASC", 1, 1, "C", 'N', Pure, fAsc},
    {"AT", 2, 3, "CCN", 'N', Pure, fAt},
    {"BETWEEN", 3, 3, "*", 'L', NoNullProp, fBetween},
    {"CHR", 1, 1, "N", 'C', Pure, fChr},
    {"CTOD", 1, 1, "C", 'D', 0, fCtod},
    {"DATE", 0, 3, "N", 'D', 0, fDate},
    {"DATETIME", 0, 6, "N", 'T', 0, fDatetime},
    {"DAY", 1, 1, "D", 'N', Pure, fDay},
    {"DELETED", 0, 1, "C", 'L', 0, fNone},
    {"DTOC", 1, 2, "DN", 'C', 0, fDtoc},
    {"DTOS", 1, 1, "D", 'C', Pure, fDtos},
    {"EMPTY", 1, 1, "*", 'L', Pure | NoNullProp, fEmpty},
    {"IIF", 3, 3, "L**", '?', 0, fNone},
    {"INLIST", 2, -1, "*", 'L', NoNullProp, fInlist},
    {"INT", 1, 1, "N", '=', Pure, fInt},
    {"ISNULL", 1, 1, "*", 'L', Pure | NoNullProp, fIsnull},
    {"LEFT", 2, 2, "CN", 'C', Pure, fLeft},
    {"LEN", 1, 1, "*", 'N', Pure, fLen},
    {"LOWER", 1, 1, "C", 'C', Pure, fLower},
    {"LTRIM", 1, 1, "C", 'C', Pure, fLtrim},
    {"MAX", 2, -1, "*", '=', NoNullProp, fMax},
    {"MIN", 2, -1, "*", '=', NoNullProp, fMin},
    {"MOD", 2, 2, "N", '?', Pure, fMod},
    {"MONTH", 1, 1, "D", 'N', Pure, fMonth},
    {"NVL", 2, 2, "*", '?', Pure | NoNullProp, fNvl},
    {"PADC", 2, 3, "*NC", 'C', 0, fPadc},
    {"PADL", 2, 3, "*NC", 'C', 0, fPadl},
    {"PADR", 2, 3, "*NC", 'C', 0, fPadr},
    {"RAT", 2, 3, "CCN", 'N', Pure, fRat},
    {"RECNO", 0, 1, "C", 'N', 0, fNone},
    {"REPLICATE", 2, 2, "CN", 'C', Pure, fReplicate},
    {"RIGHT", 2, 2, "CN", 'C', Pure, fRight},
    {"ROUND", 2, 2, "N", 'R', Pure, fRound},
    {"RTRIM", 1, 1, "C", 'C', Pure, fRtrim},
    {"SPACE", 1, 1, "N", 'C', Pure, fSpace},
    {"STR", 1, 3, "N", 'C', Pure, fStr},
    {"STRTRAN", 2, 6, "CCCNNN", 'C', Pure, fStrtran},
    {"STUFF", 4, 4, "CNNC", 'C', Pure, fStuff},
    {"SUBSTR", 2, 3, "CN", 'C', Pure, fSubstr},
    {"TRANSFORM", 1, 2, "*C", 'C', NoNullProp, fTransform},
    {"TRIM", 1, 1, "C", 'C', Pure, fRtrim},
    {"TTOC", 1, 2, "DN", 'C', 0, fTtoc},
    {"UPPER", 1, 1, "C", 'C', Pure, fUpper},
    {"VAL", 1, 1, "C", 'N', Pure, fVal},
    {"YEAR", 1, 1, "D", 'N', Pure, fYear},
};

// ---------------------------------------------------------------------------------------------

void checkStatic(const FunctionInfo& f, const std::vector<NodeP>& args)
{
    int n = int(args.size());
    if (n < f.minArgs || (f.maxArgs >= 0 && n > f.maxArgs))
        throwBadArgument();
    for (int i = 0; i < n; ++i)
        if (!kindAccepts(kindAt(f, i), args[size_t(i)]->type))
            throwBadArgument();
}

void checkDynamic(const FunctionInfo& f, const Value* a, int n)
{
    for (int i = 0; i < n; ++i)
        if (!kindAccepts(kindAt(f, i), a[i].type()))
            throwBadArgument();
}

Type staticResult(const FunctionInfo& f, const std::vector<NodeP>& args)
{
    // The type is known beforehand only if all arguments share it: MAX of an Integer and a Numeric
    // gives Null here, and the value itself shows the type at run time.
    if (f.result == '=') {
        Type t = args.empty() ? Type::Null : args[0]->type;
        for (const NodeP& a : args)
            if (a->type != t)
                return Type::Null;
        return t;
    }
    if (f.result == 'R') {
        Type t = args.empty() ? Type::Null : args[0]->type;
        return t == Type::Double || t == Type::Currency || t == Type::Null ? t : Type::Numeric;
    }
    return typeOfKind(f.result);
}

// Enough for each entry with a fixed upper limit; STRTRAN and DATETIME take the most, six. Only
// longer MAX, MIN and INLIST calls need the vector on the heap.
constexpr int InlineArgs = 6;

struct CallNode final : Node
{
    const FunctionInfo* f;
    std::vector<NodeP> args;
    CallNode(const FunctionInfo* fi, std::vector<NodeP> a) : f(fi), args(std::move(a))
    {
        type = staticResult(*f, args);
        for (const NodeP& x : args)
            depth = std::max(depth, x->depth + 1);
    }
    // Evaluates all arguments from left to right before the function starts. A function that must
    // leave an argument unevaluated needs its own node, as IIF has.
    Value eval(const ExprContext& ctx) const override
    {
        int n = int(args.size());
        std::array<Value, InlineArgs> local;
        std::vector<Value> many;
        Value* v = local.data();
        if (n > InlineArgs) {
            many.resize(size_t(n));
            v = many.data();
        }
        bool anyNull = false;
        for (int i = 0; i < n; ++i) {
            v[i] = args[size_t(i)]->eval(ctx);
            anyNull = anyNull || v[i].isNull();
        }
        // Comes before the .NULL. shortcut, so an argument of the wrong kind is an error even when
        // another one is .NULL.
        checkDynamic(*f, v, n);
        if (anyNull && !(f->flags & NoNullProp))
            return Value::null(type);
        return f->fn(v, n, ctx);
    }
    bool canFold() const override
    {
        if (!(f->flags & Pure))
            return false;
        // A call without arguments passes this loop, so for DATE() and DATETIME() it is the
        // missing Pure flag alone that keeps the current time from being frozen.
        for (const NodeP& a : args)
            if (!a->isConstant())
                return false;
        return true;
    }
};

// Evaluates the condition and then only the chosen branch, so an error in the other branch does
// not surface. A .NULL. condition takes the second branch.
struct IifNode final : Node
{
    NodeP c, a, b;
    IifNode(NodeP x, NodeP y, NodeP z) : c(std::move(x)), a(std::move(y)), b(std::move(z))
    {
        if (c->type != Type::Null && c->type != Type::Logical)
            throwBadArgument();
        // With branches of different types the result type depends on the row, so it stays
        // unknown.
        type = a->type == b->type ? a->type : Type::Null;
        depth = 1 + std::max({c->depth, a->depth, b->depth});
    }
    Value eval(const ExprContext& ctx) const override
    {
        Value v = c->eval(ctx);
        if (v.type() != Type::Null && v.type() != Type::Logical)
            throwBadArgument();
        return !v.isNull() && v.toBool() ? a->eval(ctx) : b->eval(ctx);
    }
    // Same choice as in eval(), but the branch is asked through its own logical(), so its result
    // passes on without becoming a Value here.
    int logical(const ExprContext& ctx) const override
    {
        Value v = c->eval(ctx);
        if (v.type() != Type::Null && v.type() != Type::Logical)
            throwBadArgument();
        return !v.isNull() && v.toBool() ? a->logical(ctx) : b->logical(ctx);
    }
    bool canFold() const override { return c->isConstant() && a->isConstant() && b->isConstant(); }
};

// RECNO() and DELETED(), of the current alias or a named one.
struct RowStateNode final : Node
{
    bool deleted;
    int alias = 0;   // resolved when compiling
    NodeP aliasExpr; // otherwise evaluated
    RowStateNode(bool d, std::vector<NodeP> args, const ExprContext& ctx) : deleted(d)
    {
        type = d ? Type::Logical : Type::Numeric;
        if (!args.empty()) {
            // A constant name is looked up once, and an unknown alias is then already an error
            // while compiling. The handle stays in the node, so the node is tied to the aliases of
            // the context it was compiled with.
            if (args[0]->isConstant()) {
                alias = resolve(args[0]->eval(ctx), ctx);
            } else {
                depth = args[0]->depth + 1;
                // Any other name is evaluated and looked up again at each eval(), since it may
                // change from row to row.
                aliasExpr = std::move(args[0]);
            }
        }
    }
    static int resolve(const Value& v, const ExprContext& ctx)
    {
        if (v.type() != Type::Character || v.isNull())
            throwBadArgument();
        QString name = v.toString().trimmed();
        int h = ctx.aliasHandle(name);
        if (h < 0)
            throw Error(err::AliasNotFound, QStringLiteral("Alias '%1' nebyl nalezen.").arg(name.toUpper()));
        return h;
    }
    Value eval(const ExprContext& ctx) const override
    {
        int h = aliasExpr ? resolve(aliasExpr->eval(ctx), ctx) : alias;
        if (deleted)
            return Value::logical(ctx.isDeleted(h));
        return Value(Decimal(static_cast<long long>(ctx.recNo(h))));
    }
};

// Call of a registered function. Unlike CallNode it neither checks argument kinds nor returns
// early for .NULL., so the function receives the values as they are.
struct NativeNode final : Node
{
    // Shared ownership keeps the function alive for compiled expressions even after
    // registerFunction() has replaced its entry in the map.
    std::shared_ptr<const ExprFunction> f;
    std::vector<NodeP> args;
    NativeNode(std::shared_ptr<const ExprFunction> fn, std::vector<NodeP> a) : f(std::move(fn)), args(std::move(a))
    {
        type = f->resultType;
        for (const NodeP& x : args)
            depth = std::max(depth, x->depth + 1);
    }
    Value eval(const ExprContext& ctx) const override
    {
        std::vector<Value> v;
        v.reserve(args.size());
        for (const NodeP& a : args)
            v.push_back(a->eval(ctx));
        return f->call(v.data(), int(v.size()), ctx);
    }
};

// The mutex guards the map only. The functions are const and shared, so they are called after the
// lock is released.
struct Registry
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<const ExprFunction>> map;
};

Registry& registry()
{
    // Created on first use, so a registration made while other static objects are being set up
    // already finds it.
    static Registry r;
    return r;
}

} // namespace

// The comparison is case-sensitive, so the name must come in upper case. With exactOnly set,
// shortened names are not accepted.
const FunctionInfo* findBuiltin(const QString& upperName, bool exactOnly)
{
    const FunctionInfo* prefixMatch = nullptr;
    int prefixCount = 0;
    QByteArray n = upperName.toLatin1();
    for (const FunctionInfo& f : kFunctions) {
        // An exact name wins whatever prefixes were seen: "DATE" finds DATE although DATETIME
        // starts with it, while "DATET" can only mean DATETIME.
        if (n == f.name)
            return &f;
        // Names may be cut to four letters or more, as long as only one name fits.
        if (!exactOnly && n.size() >= 4 && QByteArray(f.name).startsWith(n)) {
            prefixMatch = &f;
            ++prefixCount;
        }
    }
    // A shortened name that fits several functions counts as not found.
    return prefixCount == 1 ? prefixMatch : nullptr;
}

NodeP makeCall(const FunctionInfo* f, std::vector<NodeP> args, const ExprContext& ctx)
{
    // Must come first: the IIF branch below takes args[0] to args[2] without checking the count.
    checkStatic(*f, args);
    QLatin1StringView name(f->name);
    if (name == QLatin1StringView("IIF"))
        return std::make_unique<IifNode>(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    if (name == QLatin1StringView("RECNO") || name == QLatin1StringView("DELETED"))
        return std::make_unique<RowStateNode>(name == QLatin1StringView("DELETED"), std::move(args), ctx);
    if (name == QLatin1StringView("MAX") || name == QLatin1StringView("MIN") || name == QLatin1StringView("BETWEEN") ||
        name == QLatin1StringView("INLIST")) {
        // Operands that can never be compared are refused when compiling already.
        for (size_t i = 1; i < args.size(); ++i) {
            // The table gives these functions kind '*', so checkStatic() lets mixed types through.
            // Operands are checked against the first one, and unknown types are left to the
            // comparison at run time.
            Type a = args[0]->type, b = args[i]->type;
            if (a != Type::Null && b != Type::Null &&
                !(a == b || (isNumberType(a) && isNumberType(b)) || (isDateType(a) && isDateType(b))))
                throwTypeMismatch();
        }
    }
    return std::make_unique<CallNode>(f, std::move(args));
}

std::shared_ptr<const ExprFunction> findRegistered(const QString& upperName)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Returns a copy of the shared pointer made under the lock, or an empty pointer if the name is
    // not registered.
    return r.map.value(upperName);
}

NodeP makeNativeCall(std::shared_ptr<const ExprFunction> f, std::vector<NodeP> args)
{
    int n = int(args.size());
    // Only the count is checked; a negative maxArgs means no upper limit, as in the built-in
    // table.
    if (n < f->minArgs || (f->maxArgs >= 0 && n > f->maxArgs))
        throwBadArgument();
    return std::make_unique<NativeNode>(std::move(f), std::move(args));
}

} // namespace xb::exprimpl

namespace xb {

void Expr::registerFunction(const QString& name, ExprFunction fn)
{
    QString upper = name.toUpper();
    // Only full built-in names are protected, because the search is exact. It reads a constant
    // table and needs no lock.
    if (exprimpl::findBuiltin(upper, true))
        throw Error(err::FunctionArgument, QStringLiteral("Funkci '%1' nelze nahradit.").arg(upper));
    auto& r = exprimpl::registry();
    QMutexLocker lock(&r.mutex);
    // Registering a name again replaces the earlier function for later lookups. Keys are in upper
    // case, which is how findRegistered() expects its argument.
    r.map.insert(upper, std::make_shared<const ExprFunction>(std::move(fn)));
}

} // namespace xb
