// The expression compiler: lexer, recursive-descent parser and the operator nodes.
//
// Precedence, highest first: parentheses and calls; ^ and ** (left to right); unary - and +;
// * / %; + -; the comparisons = == < > <= >= <> # != and $; NOT; AND; OR.
#include "xbase/expr/expr.h"

#include "xbase/expr/expr_p.h"

#include <QRegularExpression>
#include <cmath>

namespace xb {

namespace exprimpl {

QString msg::syntax() { return QStringLiteral("Chyba syntaxe."); }
QString msg::typeMismatch() { return QStringLiteral("Typ operátoru nebo operandu neodpovídá."); }
QString msg::dataTypeMismatch() { return QStringLiteral("Datový typ neodpovídá."); }
QString msg::badArgument() { return QStringLiteral("Neplatná hodnota, typ nebo počet argumentů funkce."); }

// The detail goes after the standard message with a space between. The error number stays the same
// with or without it, so a caller that answers by number needs to know only SyntaxError.
void throwSyntax(const QString& detail)
{
    throw Error(err::SyntaxError, detail.isEmpty() ? msg::syntax() : msg::syntax() + QLatin1Char(' ') + detail);
}
void throwTypeMismatch() { throw Error(err::OperatorTypeMismatch, msg::typeMismatch()); }
void throwDataType() { throw Error(err::DataTypeMismatch, msg::dataTypeMismatch()); }
void throwBadArgument() { throw Error(err::FunctionArgument, msg::badArgument()); }
void throwDivisionByZero() { throw Error(err::DivisionByZero, QStringLiteral("Dělení nulou.")); }
void throwOverflow() { throw Error(err::NumericOverflow, QStringLiteral("Číselné přetečení.")); }
void throwStringTooLong() { throw Error(err::StringTooLong, QStringLiteral("Řetězec je příliš dlouhý.")); }
// Callers test the combined length before they join texts, so a result that is too long is refused
// before its memory is taken. A length equal to MaxStringLength still passes.
void checkLength(qsizetype n)
{
    if (n > MaxStringLength)
        throwStringTooLong();
}

// Maps a value to the three-valued form that the logical nodes pass around: 1 true, 0 false, -1
// unknown. A null counts as unknown only if it is Logical or untyped; a null of another type, such
// as Character, is a type error like any other text used as a condition.
int toLogical(const Value& v)
{
    if (v.isNull())
        return v.type() == Type::Logical || v.type() == Type::Null ? -1 : (throwTypeMismatch(), -1);
    if (v.type() != Type::Logical)
        throwTypeMismatch();
    return v.toBool() ? 1 : 0;
}

// The fallback for nodes that produce a Value: evaluate, then convert. The comparison, AND, OR and
// NOT nodes override it and work on the plain int, so a nested condition builds no Value at each
// level.
int Node::logical(const ExprContext& ctx) const { return toLogical(eval(ctx)); }
int ConstNode::logical(const ExprContext&) const { return toLogical(value); }

bool isNumberType(Type t)
{
    return t == Type::Numeric || t == Type::Integer || t == Type::Double || t == Type::Currency;
}
bool isDateType(Type t) { return t == Type::Date || t == Type::DateTime; }

// Currency wins over Double, and Double over the rest. Two Integers give Numeric, so 2147483647 +
// 1 is calculated in decimals and does not wrap at 32 bits.
Type arithmeticType(Type a, Type b)
{
    if (a == Type::Currency || b == Type::Currency)
        return Type::Currency;
    if (a == Type::Double || b == Type::Double)
        return Type::Double;
    return Type::Numeric;
}

// Wraps a decimal result in the wanted type. Currency is held as a 64-bit count of
// ten-thousandths, so 1.5 becomes 15000; further decimals are rounded away first.
Value makeNumber(Type t, const Decimal& d)
{
    switch (t) {
    case Type::Currency: {
        Decimal r = d.round(4).withScale(4);
        // The range is tested on the wide mantissa, before the cast to qint64 below could cut it
        // off.
        if (r.mantissa() > Decimal::Int(INT64_MAX) || r.mantissa() < Decimal::Int(INT64_MIN))
            throwOverflow();
        return Value::currency(qint64(r.mantissa()));
    }
    case Type::Double: return Value::dbl(d.toDouble());
    case Type::Integer:
        // An Integer result must be whole and fit 32 bits; otherwise it is returned as Numeric
        // rather than being cut or refused.
        if (d.scale() == 0 && d.mantissa() >= INT32_MIN && d.mantissa() <= INT32_MAX)
            return Value::integer(qint32(d.mantissa()));
        return Value(d);
    default: return Value(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Comparison

static bool isBlank(QStringView s)
{
    // An empty view counts as blank too. textCompare relies on this when the two texts have the
    // same length and nothing remains after the common part.
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

// One three-way comparison gives every relation between texts, so that exactly one of <, = and >
// holds: with exact off the left text equals the right one when it begins with it, and is less
// when it ends first; with exact on trailing blanks do not count; inside queries only the length
// of the shorter text is compared.
int textCompare(const QString& a, const QString& b, const ExprSettings& s)
{
    // Both texts are cut to the shorter length, so "AB" equals "ABC" in either order, and an empty
    // text equals every text.
    if (s.compareShorter) {
        qsizetype n = std::min(a.size(), b.size());
        QStringView x = QStringView(a).left(n), y = QStringView(b).left(n);
        if (x == y)
            return 0;
        int o = textOrder(x.toString(), y.toString(), s);
        // textOrder may call two different texts equal. The plain character order then decides, so
        // that 0 is returned only from the equality tests above and never by a tie in the
        // collation.
        return o != 0 ? o : (x < y ? -1 : 1);
    }
    if (s.exact) {
        qsizetype n = std::min(a.size(), b.size());
        // "AB" equals "AB  " because the common part matches and the rest of either side is blank.
        // "AB" and "AB C" go on to the ordering below.
        if (QStringView(a).left(n) == QStringView(b).left(n) && isBlank(QStringView(a).mid(n)) &&
            isBlank(QStringView(b).mid(n)))
            return 0;
        int o = textOrder(a, b, s);
        return o != 0 ? o : (a < b ? -1 : 1);
    }
    // The test is one-sided: "ABC" = "AB" holds but "AB" = "ABC" does not, so swapping the
    // operands can change the answer. With an empty right text every left text is equal.
    if (a.size() >= b.size() && QStringView(a).left(b.size()) == QStringView(b))
        return 0;
    // Equal texts have already returned, so here the left text is strictly shorter, as in "AB"
    // against "ABC", and sorts first without asking textOrder.
    if (b.startsWith(a))
        return -1;
    int o = textOrder(a, b, s);
    return o != 0 ? o : (a < b ? -1 : 1);
}

// With exactOp the settings play no part and trailing blanks count, so "AB" and "AB  " differ.
bool textEquals(const QString& a, const QString& b, bool exactOp, const ExprSettings& s)
{
    return exactOp ? a == b : textCompare(a, b, s) == 0;
}

// Compares two values and returns 1, 0 or, when either is null, -1 for unknown. It works out an
// order and an equality separately, because for binary data both a prefix match and a greater
// order can hold at once; the final switch combines them for each operator.
int compareValues(CmpOp op, const Value& a, const Value& b, const ExprSettings& s)
{
    Type ta = a.type(), tb = b.type();
    if (a.isNull() || b.isNull()) {
        // Still a type error when both types are known and cannot be compared.
        if (ta != Type::Null && tb != Type::Null) {
            // The same pairs of types are accepted as in the CompareNode constructor. A change to
            // one list needs the same change in the other, or an expression would compile and then
            // fail, or be refused when it could run.
            bool ok = (ta == tb) || (isNumberType(ta) && isNumberType(tb)) || (isDateType(ta) && isDateType(tb)) ||
                      ((ta == Type::Character || ta == Type::Binary) && (tb == Type::Character || tb == Type::Binary));
            if (!ok)
                throwTypeMismatch();
        }
        return -1;
    }
    int ord = 0; // -1 less, 0 equal, 1 greater (the "=" of the op for text is decided apart)
    bool eq = false;
    if (ta == Type::Character && tb == Type::Character) {
        const QString& x = a.toString();
        const QString& y = b.toString();
        if (op == CmpOp::ExactEq)
            return x == y ? 1 : 0;
        ord = textCompare(x, y, s);
        eq = ord == 0;
    } else if (isNumberType(ta) && isNumberType(tb)) {
        // Two Integers compare natively, a Double on either side makes both doubles, and the rest
        // compare as exact decimals. Currency against Double is therefore compared in floating
        // point, although arithmetic on that pair gives Currency.
        if (ta == Type::Integer && tb == Type::Integer) {
            qint32 x = a.toInt(), y = b.toInt();
            ord = x < y ? -1 : (x > y ? 1 : 0);
        } else if (ta == Type::Double || tb == Type::Double) {
            double x = a.toDouble(), y = b.toDouble();
            ord = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            auto c = a.toDecimal() <=> b.toDecimal();
            ord = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        eq = ord == 0;
    } else if (isDateType(ta) && isDateType(tb)) {
        // An empty date is earlier than every date.
        DateTime x = a.toDateTime(), y = b.toDateTime();
        // Both sides were read as date-times, so a Date can be compared with a DateTime through
        // the same test.
        ord = x < y ? -1 : (x > y ? 1 : 0);
        eq = ord == 0;
    } else if (ta == Type::Logical && tb == Type::Logical) {
        int x = a.toBool(), y = b.toBool();
        ord = x < y ? -1 : (x > y ? 1 : 0);
        eq = ord == 0;
    } else if ((ta == Type::Binary || ta == Type::Character) && (tb == Type::Binary || tb == Type::Character)) {
        // Text that meets binary data is taken as its Latin-1 bytes, and from here on bytes are
        // compared without any collation.
        QByteArray x = ta == Type::Binary ? a.toBinary() : a.toString().toLatin1();
        QByteArray y = tb == Type::Binary ? b.toBinary() : b.toString().toLatin1();
        if (op == CmpOp::ExactEq)
            return x == y ? 1 : 0;
        // With exact off the left bytes need only begin with the right ones, as for text. Bytes 01
        // 02 against 01 give eq true while ord is 1.
        bool pre = x.size() >= y.size() && x.startsWith(y);
        eq = s.exact ? x == y : pre;
        ord = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        throwTypeMismatch();
    }
    // Equality overrides the order, so < and > also require that eq is false. For the bytes 01 02
    // against 01, =, <= and >= hold and > does not.
    switch (op) {
    case CmpOp::Eq:
    case CmpOp::ExactEq: return eq ? 1 : 0;
    case CmpOp::Ne: return eq ? 0 : 1;
    case CmpOp::Lt: return ord < 0 && !eq ? 1 : 0;
    case CmpOp::Gt: return ord > 0 && !eq ? 1 : 0;
    case CmpOp::Le: return ord < 0 || eq ? 1 : 0;
    case CmpOp::Ge: return ord > 0 || eq ? 1 : 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Nodes

namespace {

// The name was resolved to a handle while parsing. The context given to eval must therefore use
// the same handles as the one the expression was compiled with.
struct FieldNode final : Node
{
    int handle;
    FieldNode(int h, Type t) : handle(h) { type = t; }
    Value eval(const ExprContext& ctx) const override { return ctx.fieldValue(handle); }
};

// The parser gets only a handle for a variable and no type, so the constructor sets none.
// Operators on a variable have to check the type of its value when they are evaluated.
struct VariableNode final : Node
{
    int handle;
    explicit VariableNode(int h) : handle(h) {}
    Value eval(const ExprContext& ctx) const override { return ctx.variableValue(handle); }
};

// Counts the levels of a subtree; a missing child counts as 0. The parser compares the result with
// MaxDepth before it accepts a node.
int depthOf(const NodeP& a, const NodeP& b = nullptr) { return 1 + std::max(a ? a->depth : 0, b ? b->depth : 0); }

// Arithmetic results: a type from the operand types or an error. Null stands for "not known".
Type resultOf(char op, Type a, Type b)
{
    // Runs twice for each operation: in the ArithNode constructor on the types known while
    // compiling, and in arith on the types of the actual values. Rules changed here therefore
    // change both what compiles and what evaluates.
    if (a == Type::Null && b == Type::Null)
        return Type::Null;
    if (a == Type::Null || b == Type::Null) {
        Type k = a == Type::Null ? b : a;
        // The unknown side may be anything fitting; decide what can be decided.
        if (op == '+' || op == '-') {
            // Only a text can be added to or taken from a text, so the result is known even though
            // the other side is not. A number could still meet a date, which is why numbers and
            // dates leave the result open.
            if (k == Type::Character)
                return Type::Character;
            if (isNumberType(k) || isDateType(k))
                return Type::Null;
            throwTypeMismatch();
        }
        if (!isNumberType(k))
            throwTypeMismatch();
        return Type::Null;
    }
    bool na = isNumberType(a), nb = isNumberType(b);
    switch (op) {
    case '+':
        if (a == Type::Character && b == Type::Character)
            return Type::Character;
        if (na && nb)
            return arithmeticType(a, b);
        // A number may stand on either side of + with a date, but only on the right of -, so a
        // number minus a date is an error.
        if (isDateType(a) && nb)
            return a;
        if (na && isDateType(b))
            return b;
        break;
    case '-':
        if (a == Type::Character && b == Type::Character)
            return Type::Character;
        if (na && nb)
            return arithmeticType(a, b);
        if (isDateType(a) && nb)
            return a;
        // Both sides must be the same kind, so a Date minus a DateTime is refused. arith depends
        // on this and looks only at the left type to choose between days and seconds.
        if (a == b && isDateType(a))
            return Type::Numeric;
        break;
    default:
        // A power is Numeric whatever the operands are, to agree with numberOp, which handles ^
        // before it looks at the operand types.
        if (na && nb)
            return op == '^' ? Type::Numeric : arithmeticType(a, b);
        break;
    }
    throwTypeMismatch();
}

// Exact arithmetic that gives up decimals far right of the point rather than overflowing.
template <class F>
Decimal retrying(const Decimal& x, const Decimal& y, F f)
{
    // The full precision is tried first. Any Error from f counts as a failed attempt, a division
    // by zero included, so callers must test for a zero divisor beforehand to report it under its
    // own number.
    try {
        return f(x, y);
    } catch (const Error&) {
    }
    // Each round keeps fewer decimals in both operands, and the first attempt that fits gives the
    // result. If even whole numbers do not fit, the overflow is real.
    for (int dec : {18, 9, 4, 0}) {
        try {
            return f(x.scale() > dec ? x.round(dec) : x, y.scale() > dec ? y.round(dec) : y);
        } catch (const Error&) {
        }
    }
    throwOverflow();
}

// Whole exponents from -64 to 64 are multiplied out in decimals, so that 1.1^2 is exactly 1.21.
// Other exponents, and products that overflow, go through floating point.
Decimal decimalPower(const Decimal& base, const Decimal& exp)
{
    // normalized() lets an exponent written as 2.0 count as whole.
    if (exp.scale() == 0 || exp.normalized().scale() == 0) {
        long long n = exp.toInt64();
        if (n >= -64 && n <= 64) {
            Decimal r(1), b = base;
            long long k = n < 0 ? -n : n;
            try {
                // An exponent of 0 skips the loop and leaves 1, for a base of 0 too.
                for (long long i = 0; i < k; ++i)
                    r = retrying(r, b, [](const Decimal& p, const Decimal& q) { return p * q; }).normalized();
                // A negative exponent inverts the finished product: 2^-2 first gives 4 and then
                // 1/4 = 0.25. A zero product cannot be inverted.
                if (n < 0) {
                    if (r.isZero())
                        throwDivisionByZero();
                    r = Decimal(1) / r;
                }
                return r;
            } catch (const Error& e) {
                // Division by zero is a final answer and goes to the caller. Other errors mean
                // that the decimals did not fit, and floating point below gets a try.
                if (e.number() == err::DivisionByZero)
                    throw;
            }
        }
    }
    double r = std::pow(base.toDouble(), exp.toDouble());
    // This catches a result that is too large and also one that is not a number, such as a
    // negative base with the exponent 0.5. Both are reported as an overflow.
    if (!std::isfinite(r))
        throwOverflow();
    return Decimal::fromDouble(r);
}

// Expects two values that are numbers and not null; arith makes sure of both before it calls.
Value numberOp(char op, const Value& a, const Value& b)
{
    Type t = arithmeticType(a.type(), b.type());
    if (op == '^') {
        return Value(decimalPower(a.toDecimal(), b.toDecimal()));
    }
    if (t == Type::Double) {
        double x = a.toDouble(), y = b.toDouble(), r = 0;
        switch (op) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        case '/':
            if (y == 0)
                throwDivisionByZero();
            r = x / y;
            break;
        case '%':
            if (y == 0)
                throwDivisionByZero();
            // Floor makes the remainder follow the divisor: -7 % 3 is -7 - 3 * -3 = 2, and 7 % -3
            // is 7 - (-3 * -3) = -2.
            r = x - y * std::floor(x / y);
            break;
        }
        if (!std::isfinite(r))
            throwOverflow();
        return Value::dbl(r);
    }
    Decimal x = a.toDecimal(), y = b.toDecimal(), r;
    switch (op) {
    case '+': r = retrying(x, y, [](const Decimal& p, const Decimal& q) { return p + q; }); break;
    case '-': r = retrying(x, y, [](const Decimal& p, const Decimal& q) { return p - q; }); break;
    case '*': r = retrying(x, y, [](const Decimal& p, const Decimal& q) { return p * q; }); break;
    case '/':
        if (y.isZero())
            throwDivisionByZero();
        r = retrying(x, y, [](const Decimal& p, const Decimal& q) { return p / q; });
        break;
    case '%':
        if (y.isZero())
            throwDivisionByZero();
        // The result takes the sign of the divisor.
        r = retrying(x, y, [](const Decimal& p, const Decimal& q) {
            // The whole formula is one step for retrying, so the quotient and the remainder are
            // taken from the same pair of operands even when these had to be rounded.
            Decimal m = p - q * (p.divide(q, 0 + std::max(p.scale(), q.scale()) + 1).roundDown(0));
            return m;
        });
        break;
    }
    // t is Currency or Numeric here. A Currency result is rounded back to four decimals at this
    // point, after the operation was done with all its digits.
    return makeNumber(t, r);
}

// Text minus text moves the trailing blanks of the left side to the end: "AB  " - "C" gives "ABC
// ". No character is lost, so the length is the sum of both lengths.
QString minusText(const QString& a, const QString& b)
{
    qsizetype n = a.size();
    while (n > 0 && a.at(n - 1) == QLatin1Char(' '))
        --n;
    checkLength(a.size() + b.size());
    QString r;
    r.reserve(a.size() + b.size());
    r.append(QStringView(a).left(n)).append(b).append(QString(a.size() - n, QLatin1Char(' ')));
    return r;
}

// Applies an operator to two values. The types are checked before the nulls, so a null of a wrong
// type is still an error, and a null result carries the type that the operation would have had.
Value arith(char op, const Value& a, const Value& b)
{
    Type t = resultOf(op, a.type(), b.type());
    if (a.isNull() || b.isNull())
        return Value::null(t);
    Type ta = a.type(), tb = b.type();
    // resultOf has already refused everything but + and - between two texts, so testing the left
    // type is enough.
    if (ta == Type::Character) {
        const QString& x = a.toString();
        const QString& y = b.toString();
        if (op == '-')
            return Value(minusText(x, y));
        checkLength(x.size() + y.size());
        return Value(x + y);
    }
    if (isNumberType(ta) && isNumberType(tb))
        return numberOp(op, a, b);
    // Date arithmetic: days for dates, seconds for date-times.
    if (isDateType(ta) && isDateType(tb)) {
        if (ta == Type::Date) {
            QDate x = a.toDate(), y = b.toDate();
            // A difference with an empty date is 0, not null and not an error.
            if (!x.isValid() || !y.isValid())
                return Value(Decimal(0));
            return Value(Decimal(static_cast<long long>(x.toJulianDay() - y.toJulianDay())));
        }
        DateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.isEmpty() || y.isEmpty())
            return Value(Decimal(0));
        // Days and milliseconds are joined into one count of milliseconds. With three decimals
        // that is seconds: 1500 becomes 1.5.
        long long ms = (long long)(x.julianDay - y.julianDay) * 86400000LL + (x.msecs - y.msecs);
        return Value(Decimal::fromMantissa(ms, 3).normalized());
    }
    // One side is a date and the other a number by now. For + the number may stand on the left, so
    // the two are sorted out here.
    const Value& d = isDateType(ta) ? a : b;
    const Value& n = isDateType(ta) ? b : a;
    Decimal amount = n.toDecimal();
    if (op == '-')
        amount = -amount;
    if (d.type() == Type::Date) {
        QDate x = d.toDate();
        if (!x.isValid())
            return Value::date(QDate());
        // The fraction of a day is dropped for a plain date, so adding 1.9 moves it by one day.
        long long days = amount.truncate(0).toInt64();
        qint64 jd = x.toJulianDay() + days;
        QDate r = QDate::fromJulianDay(jd);
        // Years before 1 (the calendar's year 0 and before) are no dates of a table.
        if (!r.isValid() || r.year() < 1 || r.year() > 9999)
            throwOverflow();
        return Value::date(r);
    }
    DateTime x = d.toDateTime();
    if (x.isEmpty())
        return Value::dateTime(DateTime{});
    Decimal ms = amount * Decimal(1000);
    long long total = (long long)x.julianDay * 86400000LL + x.msecs;
    long long add = ms.truncate(0).toInt64();
    // This bound is about 12,600 years, wider than the years a date may have. It refuses a huge
    // amount before it is added, so that the day number below fits into 32 bits.
    if (add > 4e14 || add < -4e14)
        throwOverflow();
    total += add;
    DateTime r{qint32(total / 86400000LL), qint32(total % 86400000LL)};
    const int year = QDate::fromJulianDay(r.julianDay).year();
    // A negative total would have been split into wrong parts by / and %, so it is refused
    // together with the years out of range.
    if (total < 0 || year < 1 || year > 9999)
        throwOverflow();
    return Value::dateTime(r);
}

// Checks the operand types once while compiling, as far as they are known; arith repeats the check
// on the values. The node can be replaced by a constant when both operands are constants.
struct ArithNode final : Node
{
    char op;
    NodeP l, r;
    ArithNode(char o, NodeP a, NodeP b) : op(o), l(std::move(a)), r(std::move(b))
    {
        type = resultOf(op, l->type, r->type);
        depth = depthOf(l, r);
    }
    Value eval(const ExprContext& ctx) const override { return arith(op, l->eval(ctx), r->eval(ctx)); }
    bool canFold() const override { return l->isConstant() && r->isConstant(); }
};

struct NegNode final : Node
{
    NodeP e;
    bool minus;
    NegNode(NodeP x, bool m) : e(std::move(x)), minus(m)
    {
        if (e->type != Type::Null && !isNumberType(e->type))
            throwTypeMismatch();
        // The negative of an Integer has no fixed type, because the lowest value becomes Numeric.
        // The type is therefore left open until evaluation.
        type = e->type == Type::Integer && minus ? Type::Null : e->type;
        depth = depthOf(e);
    }
    Value eval(const ExprContext& ctx) const override
    {
        Value v = e->eval(ctx);
        // The constructor lets an operand of unknown type pass, so the value has to be checked
        // here. Unary plus goes through the same check, although it returns the value unchanged.
        if (v.type() != Type::Null && !isNumberType(v.type()))
            throwTypeMismatch();
        if (!minus || v.isNull())
            return v;
        switch (v.type()) {
        case Type::Integer:
            // -2147483648 has no positive partner in 32 bits, so its negative, 2147483648, is made
            // as a decimal.
            if (v.toInt() != INT32_MIN)
                return Value::integer(-v.toInt());
            return Value(-v.toDecimal());
        case Type::Double: return Value::dbl(-v.toDouble());
        case Type::Currency: return Value::currency(-v.toCurrency());
        default: return Value(-v.toDecimal());
        }
    }
};

// A comparison keeps its two operands and reads the settings from the context at each evaluation.
// The same compiled comparison can thus give another answer after the exact setting changes.
struct CompareNode final : Node
{
    CmpOp op;
    NodeP l, r;
    CompareNode(CmpOp o, NodeP a, NodeP b) : op(o), l(std::move(a)), r(std::move(b))
    {
        type = Type::Logical;
        depth = depthOf(l, r);
        Type ta = l->type, tb = r->type;
        // Two known types that can never be compared are refused while compiling. With an unknown
        // side the decision is left to compareValues.
        if (ta != Type::Null && tb != Type::Null) {
            bool ok = (ta == tb) || (isNumberType(ta) && isNumberType(tb)) || (isDateType(ta) && isDateType(tb)) ||
                      ((ta == Type::Character || ta == Type::Binary) && (tb == Type::Character || tb == Type::Binary));
            if (!ok)
                throwTypeMismatch();
        }
    }
    int logical(const ExprContext& ctx) const override
    {
        Value a = l->eval(ctx);
        // A constant operand is read in place: filters compare fields with constants.
        if (rconst)
            return compareFast(a, *rconst, ctx);
        return compareFast(a, r->eval(ctx), ctx);
    }
    Value eval(const ExprContext& ctx) const override { return fromLogical(logical(ctx)); }
    bool canFold() const override { return false; } // text results depend on the settings
    // Must run after construction, when r has its final node. The pointer refers to the value
    // inside that node, so r must not be replaced afterwards, or rconst would dangle. Without the
    // call the comparison still works but evaluates r every time. The cast relies on constant
    // nodes being ConstNode objects.
    void bindConstant() { rconst = r->isConstant() ? &static_cast<const ConstNode&>(*r).value : nullptr; }

private:
    // A shortcut for two Numeric values that are not null. It must give the same answers as
    // compareValues, which handles every other case.
    int compareFast(const Value& a, const Value& b, const ExprContext& ctx) const
    {
        if (a.type() == Type::Numeric && b.type() == Type::Numeric && !a.isNull() && !b.isNull()) {
            const Decimal x = a.toDecimal(), y = b.toDecimal();
            // With equal scales the mantissas can be compared as they are: 12.50 and 3.75 are 1250
            // and 375. Different scales need the full decimal comparison.
            auto c = x.scale() == y.scale() ? x.mantissa() <=> y.mantissa() : x <=> y;
            switch (op) {
            case CmpOp::Eq:
            case CmpOp::ExactEq: return c == 0;
            case CmpOp::Ne: return c != 0;
            case CmpOp::Lt: return c < 0;
            case CmpOp::Le: return c <= 0;
            case CmpOp::Gt: return c > 0;
            case CmpOp::Ge: return c >= 0;
            }
        }
        return compareValues(op, a, b, ctx.settings());
    }
    const Value* rconst = nullptr;
};

// The $ operator: is the left text contained in the right one? The search distinguishes upper and
// lower case and uses no comparison settings.
struct ContainsNode final : Node
{
    NodeP l, r;
    ContainsNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b))
    {
        type = Type::Logical;
        depth = depthOf(l, r);
        for (Type t : {l->type, r->type})
            if (t != Type::Null && t != Type::Character)
                throwTypeMismatch();
    }
    int logical(const ExprContext& ctx) const override
    {
        Value a = l->eval(ctx);
        Value b = r->eval(ctx);
        // Both types are checked before the nulls, so a number on one side is an error even when
        // the other side is null.
        for (const Value* v : {&a, &b})
            if (v->type() != Type::Null && v->type() != Type::Character)
                throwTypeMismatch();
        if (a.isNull() || b.isNull())
            return -1;
        const QString& x = a.toString();
        // An empty text is not found in anything. Without the first test contains() would report
        // it as found everywhere.
        return !x.isEmpty() && b.toString().contains(x) ? 1 : 0;
    }
    Value eval(const ExprContext& ctx) const override { return fromLogical(logical(ctx)); }
};

// An operand of unknown type passes here and is checked by toLogical when it is evaluated.
void requireLogical(const NodeP& n)
{
    if (n->type != Type::Null && n->type != Type::Logical)
        throwTypeMismatch();
}

// Three-valued, evaluated left to right and only as far as needed.
struct AndNode final : Node
{
    NodeP l, r;
    AndNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b))
    {
        requireLogical(l);
        requireLogical(r);
        type = Type::Logical;
        depth = depthOf(l, r);
    }
    int logical(const ExprContext& ctx) const override
    {
        // A false left side settles the answer, and the right side is not evaluated, so it cannot
        // raise an error. An unknown left side does not settle it: unknown AND false is false.
        int a = l->logical(ctx);
        if (a == 0)
            return 0;
        int b = r->logical(ctx);
        if (b == 0)
            return 0;
        return a < 0 || b < 0 ? -1 : 1;
    }
    Value eval(const ExprContext& ctx) const override { return fromLogical(logical(ctx)); }
    bool canFold() const override { return l->isConstant() && r->isConstant(); }
};

struct OrNode final : Node
{
    NodeP l, r;
    OrNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b))
    {
        requireLogical(l);
        requireLogical(r);
        type = Type::Logical;
        depth = depthOf(l, r);
    }
    int logical(const ExprContext& ctx) const override
    {
        // The mirror of AND: only a true left side ends the evaluation early, because unknown OR
        // true is true.
        int a = l->logical(ctx);
        if (a == 1)
            return 1;
        int b = r->logical(ctx);
        if (b == 1)
            return 1;
        return a < 0 || b < 0 ? -1 : 0;
    }
    Value eval(const ExprContext& ctx) const override { return fromLogical(logical(ctx)); }
    bool canFold() const override { return l->isConstant() && r->isConstant(); }
};

struct NotNode final : Node
{
    NodeP e;
    explicit NotNode(NodeP x) : e(std::move(x))
    {
        requireLogical(e);
        type = Type::Logical;
        depth = depthOf(e);
    }
    int logical(const ExprContext& ctx) const override
    {
        int a = e->logical(ctx);
        // Unknown stays unknown; otherwise 1 - a swaps 1 and 0.
        return a < 0 ? -1 : 1 - a;
    }
    Value eval(const ExprContext& ctx) const override { return fromLogical(logical(ctx)); }
    bool canFold() const override { return e->isConstant(); }
};

// ---------------------------------------------------------------------------------------------
// Lexer

enum class Tok : quint8
{
    End,
    Number,
    String,
    DateLit,
    True,
    False,
    Null,
    Ident,
    LParen,
    RParen,
    Comma,
    Dot,
    Arrow,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,
    Eq,
    EqEq,
    Lt,
    Le,
    Gt,
    Ge,
    Ne,
    Dollar,
    And,
    Or,
    Not
};

struct Token
{
    // A token is End until the lexer sets another kind, so reading past the end of the text gives
    // End again each time.
    Tok kind = Tok::End;
    qsizetype pos = 0;
    QString text; // identifier (upper case), string contents, number or date literal text
};

// Letters are those of Unicode, so accented names are accepted, not only ASCII ones.
bool isIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
bool isIdentChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

// Cuts the expression into tokens, one for each call of next(), with a single position that moves
// forward only. It holds a reference to the text, which must therefore outlive the lexer.
class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && (m_s[m_i] == QLatin1Char(' ') || m_s[m_i] == QLatin1Char('\t') ||
                                    m_s[m_i] == QLatin1Char('\r') || m_s[m_i] == QLatin1Char('\n')))
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        QChar c = m_s[m_i];
        auto one = [&](Tok k, int len = 1) {
            t.kind = k;
            m_i += len;
            return t;
        };
        // Looks ahead without moving. Past the end it returns a null character, which matches none
        // of the tests, so the two-character operators need no bounds check of their own.
        auto at = [&](qsizetype k) { return m_i + k < m_s.size() ? m_s[m_i + k] : QChar(); };
        switch (c.unicode()) {
        case '(': return one(Tok::LParen);
        case ')': return one(Tok::RParen);
        case ',': return one(Tok::Comma);
        case '+': return one(Tok::Plus);
        case '-': return at(1) == QLatin1Char('>') ? one(Tok::Arrow, 2) : one(Tok::Minus);
        case '*': return at(1) == QLatin1Char('*') ? one(Tok::Power, 2) : one(Tok::Star);
        case '/': return one(Tok::Slash);
        case '%': return one(Tok::Percent);
        case '^': return one(Tok::Power);
        case '$': return one(Tok::Dollar);
        case '#': return one(Tok::Ne);
        case '=':
            if (at(1) == QLatin1Char('='))
                return one(Tok::EqEq, 2);
            // "=>" and "=<" are the runtime's other spellings of ">=" and "<=".
            if (at(1) == QLatin1Char('>'))
                return one(Tok::Ge, 2);
            if (at(1) == QLatin1Char('<'))
                return one(Tok::Le, 2);
            return one(Tok::Eq);
        case '<':
            if (at(1) == QLatin1Char('='))
                return one(Tok::Le, 2);
            if (at(1) == QLatin1Char('>'))
                return one(Tok::Ne, 2);
            return one(Tok::Lt);
        case '>': return at(1) == QLatin1Char('=') ? one(Tok::Ge, 2) : one(Tok::Gt);
        case '!': return at(1) == QLatin1Char('=') ? one(Tok::Ne, 2) : one(Tok::Not);
        case '"':
        case '\'':
        case '[': {
            // A string ends at the first closing mark and there is no escape for it. A text
            // containing one kind of mark has to be written between another kind, as in "it's".
            QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype end = m_s.indexOf(close, m_i + 1);
            if (end < 0)
                throwSyntax(QStringLiteral("Chybí konec řetězce."));
            t.kind = Tok::String;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        case '{': {
            qsizetype end = m_s.indexOf(QLatin1Char('}'), m_i + 1);
            if (end < 0)
                throwSyntax();
            // Only the raw text between the braces is kept; the parser interprets it, because it
            // has the settings for the date order.
            t.kind = Tok::DateLit;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        case '.': {
            static const struct
            {
                const char* word;
                Tok kind;
            } words[] = {{".AND.", Tok::And}, {".OR.", Tok::Or},   {".NOT.", Tok::Not}, {".NULL.", Tok::Null},
                         {".T.", Tok::True},  {".F.", Tok::False}, {".Y.", Tok::True},  {".N.", Tok::False}};
            // The dotted words are tried before a number or a plain dot, in any letter case.
            // Otherwise .T. would be split into a dot, a name and a dot.
            for (const auto& w : words) {
                qsizetype n = qsizetype(qstrlen(w.word));
                if (QStringView(m_s).mid(m_i, n).compare(QLatin1StringView(w.word), Qt::CaseInsensitive) == 0)
                    return one(w.kind, int(n));
            }
            if (at(1).isDigit())
                return number(t);
            return one(Tok::Dot);
        }
        default: break;
        }
        if (c.isDigit())
            return number(t);
        if (isIdentStart(c)) {
            qsizetype j = m_i + 1;
            while (j < m_s.size() && isIdentChar(m_s[j]))
                ++j;
            // Upper case here makes names and the bare words AND, OR and NOT independent of how
            // they are typed. Those three words cannot be used as names.
            t.text = m_s.mid(m_i, j - m_i).toUpper();
            m_i = j;
            if (t.text == QLatin1String("AND"))
                t.kind = Tok::And;
            else if (t.text == QLatin1String("OR"))
                t.kind = Tok::Or;
            else if (t.text == QLatin1String("NOT"))
                t.kind = Tok::Not;
            else
                t.kind = Tok::Ident;
            return t;
        }
        throwSyntax();
    }

private:
    Token number(Token& t)
    {
        // Also called for a number such as .5, where the first loop finds no digits and the dot
        // branch takes the rest.
        qsizetype j = m_i;
        while (j < m_s.size() && m_s[j].isDigit() && m_s[j].unicode() < 128)
            ++j;
        if (j < m_s.size() && m_s[j] == QLatin1Char('.') && j + 1 < m_s.size() && m_s[j + 1].isDigit()) {
            ++j;
            while (j < m_s.size() && m_s[j].isDigit() && m_s[j].unicode() < 128)
                ++j;
        } else if (j < m_s.size() && m_s[j] == QLatin1Char('.') && !(j + 1 < m_s.size() && m_s[j + 1].isLetter())) {
            ++j; // "12." is 12
        }
        // Exponent: 1.5E3, 2e-4
        if (j < m_s.size() && (m_s[j] == QLatin1Char('e') || m_s[j] == QLatin1Char('E'))) {
            qsizetype k = j + 1;
            if (k < m_s.size() && (m_s[k] == QLatin1Char('+') || m_s[k] == QLatin1Char('-')))
                ++k;
            // The exponent is taken only if a digit follows. In 2E the letter stays in the text
            // and becomes the next token.
            if (k < m_s.size() && m_s[k].isDigit()) {
                while (k < m_s.size() && m_s[k].isDigit() && m_s[k].unicode() < 128)
                    ++k;
                j = k;
            }
        }
        t.kind = Tok::Number;
        t.text = m_s.mid(m_i, j - m_i);
        m_i = j;
        return t;
    }

    const QString& m_s;
    qsizetype m_i = 0;
};

// Turns the text of a number into a decimal without passing through floating point. Too many
// digits or too large an exponent is an overflow; a text that is no number is a syntax error.
Decimal parseNumberLiteral(const QString& text)
{
    qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    QString mant = e < 0 ? text : text.left(e);
    if (mant.endsWith(QLatin1Char('.')))
        mant.chop(1);
    std::optional<Decimal> d;
    try {
        d = Decimal::parse(mant);
    } catch (const Error&) {
        throwOverflow();
    }
    if (!d)
        throwSyntax();
    if (e < 0)
        return *d;
    bool ok = false;
    int exp = text.mid(e + 1).toInt(&ok);
    if (!ok || exp > 38 || exp < -30)
        throwOverflow();
    try {
        // A negative scale multiplies: 1.5E3 is 1.5 times 1 with the scale -3, which is 1500.
        if (exp >= 0)
            return (*d * Decimal::fromMantissa(1, -exp)).normalized();
        // A negative exponent only moves the point: 2E-4 has the mantissa 2 and the scale 0 + 4,
        // which is 0.0002.
        return Decimal::fromMantissa(d->mantissa(), d->scale() - exp).normalized();
    } catch (const Error&) {
        throwOverflow();
    }
}

// {^2008-01-31}, {^2008-01-31 10:20:30}, {}, {31.12.2008}, {:} (empty date-time)
Value parseDateLiteral(const QString& raw, const ExprSettings& s)
{
    QString text = raw.trimmed();
    bool hasTime = text.contains(QLatin1Char(':'));
    // A literal made only of separators and blanks is empty, so {  .  .  } is an empty date. A
    // colon among them makes it an empty date-time.
    bool blank = true;
    for (QChar c : text)
        if (!(c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char(':')))
            blank = false;
    if (blank)
        return hasTime ? Value::dateTime(DateTime{}) : Value::date(QDate());
    // With the caret the order is year, month, day whatever the settings say, so such a literal
    // means the same for every user.
    if (text.startsWith(QLatin1Char('^'))) {
        QString body = text.mid(1).trimmed();
        qsizetype sp = body.indexOf(QRegularExpression(QStringLiteral("[ ,T]")));
        QString datePart = sp < 0 ? body : body.left(sp);
        QString timePart = sp < 0 ? QString() : body.mid(sp + 1).trimmed();
        QStringList p = datePart.split(QRegularExpression(QStringLiteral("[-/.]")));
        if (p.size() != 3)
            throwSyntax();
        bool o1, o2, o3;
        int y = p[0].toInt(&o1), m = p[1].toInt(&o2), d = p[2].toInt(&o3);
        // An impossible day such as 2008-02-30 makes the QDate invalid and is refused below, not
        // moved into March.
        QDate date(y, m, d);
        if (!o1 || !o2 || !o3 || !date.isValid() || y < 1 || y > 9999)
            throwSyntax(QStringLiteral("Neplatné datum."));
        if (timePart.isEmpty() && !hasTime)
            return Value::date(date);
        // parseDateTime reads the date by the settings it gets. The text is rebuilt as
        // year-month-day, so it needs settings with that order and not those of the user.
        ExprSettings iso;
        iso.dateOrder = ExprSettings::DateOrder::YMD;
        iso.dateMark = QLatin1Char('-');
        bool ok = false;
        DateTime t = parseDateTime(QStringLiteral("%1-%2-%3 %4").arg(y).arg(m).arg(d).arg(timePart), iso, &ok);
        if (!ok)
            throwSyntax(QStringLiteral("Neplatné datum."));
        return Value::dateTime(t);
    }
    if (hasTime) {
        bool ok = false;
        DateTime t = parseDateTime(text, s, &ok);
        if (!ok)
            throwSyntax(QStringLiteral("Neplatné datum."));
        return Value::dateTime(t);
    }
    // Without the caret the order of day and month comes from the settings in force while
    // compiling. The result is stored as a constant, so a later change of the date order does not
    // affect it.
    QDate d = parseDate(text, s);
    if (!d.isValid())
        throwSyntax(QStringLiteral("Neplatné datum."));
    return Value::date(d);
}

// ---------------------------------------------------------------------------------------------
// Parser

class Parser
{
public:
    // Reads the first token at once. From then on m_tok is the next token not yet used, and each
    // parsing method leaves it just after what it has consumed.
    Parser(const QString& text, const ExprContext& ctx) : m_lex(text), m_ctx(ctx) { advance(); }

    NodeP parseAll()
    {
        // The whole text must be used up: in "1 2" the expression ends after 1, and the 2 left
        // over is a syntax error.
        NodeP n = orExpr();
        if (m_tok.kind != Tok::End)
            throwSyntax();
        return n;
    }

private:
    void advance() { m_tok = m_lex.next(); }
    bool accept(Tok k)
    {
        if (m_tok.kind != k)
            return false;
        advance();
        return true;
    }
    void expect(Tok k)
    {
        if (!accept(k))
            throwSyntax();
    }

    struct Depth
    {
        int& d;
        // Counts the nesting of the parser's own calls for as long as the guard lives, so that
        // deeply nested input ends in an error and not in an exhausted stack. If the limit throws
        // here, the destructor does not run and the count stays raised; that does no harm, as the
        // error abandons the parser.
        explicit Depth(int& x) : d(x)
        {
            if (++d > MaxDepth / 4)
                throw Error(err::SyntaxError, QStringLiteral("Výraz je příliš složitý."));
        }
        ~Depth() { --d; }
    };

    // Limits the depth of the tree, which the Depth guard does not see: A + B + C + ... is parsed
    // in a loop, yet each term adds a level that evaluation has to descend.
    static NodeP checked(NodeP n)
    {
        if (n->depth > MaxDepth)
            throw Error(err::SyntaxError, QStringLiteral("Výraz je příliš složitý."));
        return n;
    }
    // The depth is checked first, because folding may evaluate the node and evaluation descends
    // the whole tree.
    NodeP folded(NodeP n) { return fold(checked(std::move(n)), m_ctx); }

    NodeP orExpr()
    {
        // Each level parses its operands with the next tighter level and joins them in a loop,
        // which groups from the left: A OR B OR C is (A OR B) OR C.
        NodeP l = andExpr();
        while (accept(Tok::Or))
            l = folded(std::make_unique<OrNode>(std::move(l), andExpr()));
        return l;
    }
    NodeP andExpr()
    {
        NodeP l = notExpr();
        while (accept(Tok::And))
            l = folded(std::make_unique<AndNode>(std::move(l), notExpr()));
        return l;
    }
    NodeP notExpr()
    {
        // NOT calls itself for its operand and so takes the whole comparison after it: NOT A = B
        // is NOT (A = B). A chain of NOTs does not pass through primary() between the words, hence
        // its own guard.
        if (accept(Tok::Not)) {
            Depth g(m_depth);
            return folded(std::make_unique<NotNode>(notExpr()));
        }
        return relExpr();
    }
    NodeP relExpr()
    {
        NodeP l = addExpr();
        // Comparisons can be chained and group from the left, so A = B = C compares the logical
        // result of A = B with C.
        for (;;) {
            CmpOp op;
            switch (m_tok.kind) {
            case Tok::Eq: op = CmpOp::Eq; break;
            case Tok::EqEq: op = CmpOp::ExactEq; break;
            case Tok::Ne: op = CmpOp::Ne; break;
            case Tok::Lt: op = CmpOp::Lt; break;
            case Tok::Le: op = CmpOp::Le; break;
            case Tok::Gt: op = CmpOp::Gt; break;
            case Tok::Ge: op = CmpOp::Ge; break;
            case Tok::Dollar:
                advance();
                l = folded(std::make_unique<ContainsNode>(std::move(l), addExpr()));
                continue;
            default: return l;
            }
            advance();
            // A comparison is checked but not folded, as its result may depend on settings that
            // change later. bindConstant has to come before the node is handed on as a plain
            // NodeP.
            auto c = std::make_unique<CompareNode>(op, std::move(l), addExpr());
            c->bindConstant();
            l = checked(std::move(c));
        }
    }
    NodeP addExpr()
    {
        NodeP l = mulExpr();
        for (;;) {
            char op;
            if (m_tok.kind == Tok::Plus)
                op = '+';
            else if (m_tok.kind == Tok::Minus)
                op = '-';
            else
                return l;
            advance();
            l = folded(std::make_unique<ArithNode>(op, std::move(l), mulExpr()));
        }
    }
    NodeP mulExpr()
    {
        NodeP l = unary();
        for (;;) {
            char op;
            if (m_tok.kind == Tok::Star)
                op = '*';
            else if (m_tok.kind == Tok::Slash)
                op = '/';
            else if (m_tok.kind == Tok::Percent)
                op = '%';
            else
                return l;
            advance();
            l = folded(std::make_unique<ArithNode>(op, std::move(l), unary()));
        }
    }
    NodeP unary()
    {
        // A sign binds less tightly than a power, since its operand is parsed by unary() and then
        // power(): -2^2 is -(2^2) = -4.
        if (m_tok.kind == Tok::Minus || m_tok.kind == Tok::Plus) {
            bool minus = m_tok.kind == Tok::Minus;
            advance();
            Depth g(m_depth);
            return folded(std::make_unique<NegNode>(unary(), minus));
        }
        return power();
    }
    NodeP power()
    {
        NodeP l = primary();
        // The loop groups powers from the left: 2^3^2 is (2^3)^2 = 64.
        while (accept(Tok::Power)) {
            NodeP r;
            // primary() accepts no sign, so a signed exponent is handled here. Its operand goes
            // through unary() and takes any power that follows: 2^-2^2 is 2^-(2^2) = 0.0625.
            if (m_tok.kind == Tok::Minus || m_tok.kind == Tok::Plus) {
                bool minus = m_tok.kind == Tok::Minus;
                advance();
                Depth g(m_depth);
                r = folded(std::make_unique<NegNode>(unary(), minus));
            } else {
                r = primary();
            }
            l = folded(std::make_unique<ArithNode>('^', std::move(l), std::move(r)));
        }
        return l;
    }

    NodeP primary()
    {
        // Parentheses and function arguments come back to orExpr() through here, so this guard
        // covers their nesting.
        Depth g(m_depth);
        // A copy is needed because advance() overwrites m_tok before the text is used.
        Token t = m_tok;
        switch (t.kind) {
        case Tok::Number: advance(); return std::make_unique<ConstNode>(Value(parseNumberLiteral(t.text)));
        case Tok::String:
            advance();
            checkLength(t.text.size());
            return std::make_unique<ConstNode>(Value(t.text));
        case Tok::DateLit: advance(); return std::make_unique<ConstNode>(parseDateLiteral(t.text, m_ctx.settings()));
        case Tok::True: advance(); return std::make_unique<ConstNode>(Value::logical(true));
        case Tok::False: advance(); return std::make_unique<ConstNode>(Value::logical(false));
        case Tok::Null: advance(); return std::make_unique<ConstNode>(Value::null());
        case Tok::LParen: {
            advance();
            NodeP n = orExpr();
            expect(Tok::RParen);
            return n;
        }
        case Tok::Not: {
            // NOT inside an operand: it takes the comparison that follows.
            advance();
            return folded(std::make_unique<NotNode>(notExpr()));
        }
        case Tok::Ident: advance(); return name(t);
        default: throwSyntax();
        }
    }

    NodeP call(const QString& fname)
    {
        std::vector<NodeP> args;
        if (!accept(Tok::RParen)) {
            for (;;) {
                // Each argument is a full expression. After a comma another one must follow, so
                // F(1,) is a syntax error while F() is a call without arguments.
                args.push_back(orExpr());
                if (accept(Tok::RParen))
                    break;
                expect(Tok::Comma);
            }
        }
        // A registered name wins over a cut name of a built-in.
        if (auto f = findBuiltin(fname, true))
            return folded(makeCall(f, std::move(args), m_ctx));
        if (auto f = findRegistered(fname))
            return checked(makeNativeCall(std::move(f), std::move(args)));
        if (auto f = findBuiltin(fname))
            return folded(makeCall(f, std::move(args), m_ctx));
        // An unknown function is reported while compiling, under the number of a missing file
        // rather than as a syntax error.
        throw Error(err::FileNotFound, QStringLiteral("Funkce '%1' neexistuje.").arg(fname));
    }

    NodeP name(const Token& first)
    {
        if (m_tok.kind == Tok::LParen) {
            advance();
            return call(first.text);
        }
        // alias.field, alias->field, m.variable, object.property paths
        QStringList parts{first.text};
        while (m_tok.kind == Tok::Dot || m_tok.kind == Tok::Arrow) {
            advance();
            if (m_tok.kind != Tok::Ident)
                throwSyntax();
            parts << m_tok.text;
            advance();
        }
        if (m_tok.kind == Tok::LParen)
            throwSyntax(); // no method calls
        if (parts.size() == 1) {
            // A field hides a variable of the same name. Writing M. before the name skips the
            // field lookup and reaches the variable.
            int h = m_ctx.fieldHandle(QString(), parts[0]);
            if (h >= 0)
                return std::make_unique<FieldNode>(h, m_ctx.fieldType(h));
            h = m_ctx.variableHandle(parts[0]);
            if (h >= 0)
                return std::make_unique<VariableNode>(h);
            throw Error(err::VariableNotFound, QStringLiteral("Proměnná '%1' nebyla nalezena.").arg(parts[0]));
        }
        if (parts.size() == 2 && parts[0] == QLatin1String("M")) {
            int h = m_ctx.variableHandle(parts[1]);
            if (h >= 0)
                return std::make_unique<VariableNode>(h);
            throw Error(err::VariableNotFound, QStringLiteral("Proměnná '%1' nebyla nalezena.").arg(parts[1]));
        }
        if (parts.size() == 2) {
            int h = m_ctx.fieldHandle(parts[0], parts[1]);
            if (h >= 0)
                return std::make_unique<FieldNode>(h, m_ctx.fieldType(h));
        }
        // The parts are joined with dots even where -> was written, so both spellings lead to the
        // same variable path.
        QString path = parts.join(QLatin1Char('.'));
        int h = m_ctx.variableHandle(path);
        if (h >= 0)
            return std::make_unique<VariableNode>(h);
        // Nothing matched, and this only chooses the error: an unknown alias is reported as such,
        // while a known alias without that field gives the error for the last name.
        if (parts.size() == 2 && m_ctx.aliasHandle(parts[0]) < 0)
            throw Error(err::AliasNotFound, QStringLiteral("Alias '%1' nebyl nalezen.").arg(parts[0]));
        throw Error(err::VariableNotFound, QStringLiteral("Proměnná '%1' nebyla nalezena.").arg(parts.last()));
    }

    Lexer m_lex;
    const ExprContext& m_ctx;
    Token m_tok;
    int m_depth = 0;
};

} // namespace

NodeP fold(NodeP n, const ExprContext& ctx)
{
    // Replaces a node by its value when the node allows it, so that 2 * 3 is calculated once while
    // compiling and not for every record.
    if (n->isConstant() || !n->canFold())
        return n;
    try {
        Value v = n->eval(ctx);
        // An untyped null keeps the type compiling found.
        if (v.isNull() && v.type() == Type::Null && n->type != Type::Null)
            v = Value::null(n->type);
        return std::make_unique<ConstNode>(std::move(v));
    } catch (const Error&) {
        return n; // fails again when (and only if) it is evaluated
    }
}

} // namespace exprimpl

// -------------------------------------------------------------------------------------------------

struct Expr::Program
{
    // The compiled form behind an Expr: the text as it was given and the root of the tree.
    // compile() fills it once, and the methods below only read it.
    QString text;
    exprimpl::NodeP root;
};

namespace {

// Walks a chain of text additions and gathers the field handles from left to right, so A + B + C
// gives those of A, B and C. It stops with false at anything else, such as a constant or a call,
// and out may then hold some handles already.
bool collectJoined(const exprimpl::Node& n, std::vector<int>& out)
{
    if (const auto* f = dynamic_cast<const exprimpl::FieldNode*>(&n)) {
        out.push_back(f->handle);
        return f->type == Value::Type::Character;
    }
    const auto* a = dynamic_cast<const exprimpl::ArithNode*>(&n);
    return a && a->op == '+' && a->type == Value::Type::Character && collectJoined(*a->l, out) && collectJoined(*a->r, out);
}

} // namespace

std::vector<int> Expr::joinedFields() const
{
    std::vector<int> out;
    // A partly filled list is cleared here, so a caller gets either all the fields of the join or
    // none. A single Character field counts as a join of one.
    if (!m_prog || !m_prog->root || !collectJoined(*m_prog->root, out))
        out.clear();
    return out;
}

Expr Expr::compile(const QString& text, const ExprContext& ctx)
{
    auto p = std::make_shared<Program>();
    p->text = text;
    // The parser refers to text and ctx without copying them and lives only inside this function,
    // so neither has to outlive compile() on its account.
    exprimpl::Parser parser(text, ctx);
    p->root = parser.parseAll();
    Expr e;
    e.m_prog = std::move(p);
    return e;
}

Value Expr::eval(const ExprContext& ctx) const
{
    // An Expr that was never compiled evaluates to an untyped null and does not fail.
    if (!m_prog)
        return Value::null();
    return m_prog->root->eval(ctx);
}

bool Expr::evalBool(const ExprContext& ctx) const
{
    if (!m_prog)
        return false;
    const exprimpl::Node& root = *m_prog->root;
    // Here a condition skips the Value altogether. Unknown (-1) counts as false, so a record whose
    // condition gives null is not selected.
    if (root.type == Value::Type::Logical)
        return root.logical(ctx) == 1;
    Value v = root.eval(ctx);
    // An untyped null is false, but a null of another type, such as Character, fails below with
    // the data type error.
    if (v.type() == Value::Type::Null && v.isNull())
        return false;
    if (v.type() != Value::Type::Logical)
        exprimpl::throwDataType();
    return !v.isNull() && v.toBool();
}

// Null stands both for an Expr without a program and for a result whose type is known only at
// evaluation, for instance that of a variable.
Value::Type Expr::resultType() const { return m_prog ? m_prog->root->type : Value::Type::Null; }

const QString& Expr::text() const
{
    // The empty text is static because a reference is returned, which must stay valid after the
    // call.
    static const QString empty;
    return m_prog ? m_prog->text : empty;
}

} // namespace xb
