// Values where a wrong answer once looked like a right one: a seek value of another type than the
// tag's key, numbers with an exponent, dates before the year 1.
#include "exprtestcontext.h"
#include "test_session_util.h"

#include "xbase/dbf/decimal.h"
#include "xbase/expr/expr.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

// The compile step runs inside the callable as well, so an error raised by the parser counts the
// same as one raised during evaluation.
int exprError(const char* text)
{
    TestContext ctx;
    return errorOf([&] {
        Expr e = Expr::compile(QString::fromUtf8(text), ctx);
        e.eval(ctx);
    });
}

Value evalText(const char* text)
{
    TestContext ctx;
    Expr e = Expr::compile(QString::fromUtf8(text), ctx);
    return e.eval(ctx);
}

} // namespace

// A seek with a value of another type answers 9 and leaves the pointer; the right type finds.
TEST(ValueFaults, ASeekValueOfTheWrongTypeAnswers9)
{
    QTemporaryDir dir;
    // The two rows differ in every keyed column, and the accepted seeks below use the values of
    // row 2, so a hit can be told from the starting position.
    const QString path = makeTable(
        dir.filePath(QStringLiteral("byty.dbf")),
        {FieldDef::make(QStringLiteral("JMENO"), 'C', 10), FieldDef::make(QStringLiteral("CISLO"), 'N', 6),
         FieldDef::make(QStringLiteral("DATUM"), 'D'), FieldDef::make(QStringLiteral("PLATI"), 'L')},
        {{Value(QStringLiteral("1")), Value(Decimal(1)), Value::date(QDate(2008, 1, 1)), Value::logical(true)},
         {Value(QStringLiteral("2")), Value(Decimal(2)), Value::date(QDate(2009, 1, 1)), Value::logical(false)}},
        {tag(QStringLiteral("JMENO"), QStringLiteral("jmeno")), tag(QStringLiteral("CISLO"), QStringLiteral("cislo")),
         tag(QStringLiteral("DATUM"), QStringLiteral("datum")), tag(QStringLiteral("PLATI"), QStringLiteral("plati"))});
    DataSession s;
    Cursor& c = s.use(path);
    struct Case
    {
        const char* tag;
        Value value;
        int error;
    } cases[] = {
        {"JMENO", Value(QStringLiteral("2")), 0},
        {"JMENO", Value(Decimal(2)), err::DataTypeMismatch},
        {"JMENO", Value::date(QDate(2009, 1, 1)), err::DataTypeMismatch},
        {"CISLO", Value(Decimal(2)), 0},
        {"CISLO", Value::integer(2), 0},
        {"CISLO", Value(QStringLiteral("2")), err::DataTypeMismatch},
        {"CISLO", Value::logical(true), err::DataTypeMismatch},
        {"DATUM", Value::date(QDate(2009, 1, 1)), 0},
        {"DATUM", Value(QStringLiteral("2009")), err::DataTypeMismatch},
        {"DATUM", Value(Decimal(2454833)), err::DataTypeMismatch},
        {"PLATI", Value::logical(false), 0},
        {"PLATI", Value(QStringLiteral("F")), err::DataTypeMismatch},
    };
    for (const Case& k : cases) {
        // Back to record 1 before each case: record 2 afterwards then proves that the seek moved
        // the pointer, and record 1 proves that a refused one did not.
        c.go(1);
        bool found = false;
        EXPECT_EQ(errorOf([&] { found = c.seek(k.value, QString::fromLatin1(k.tag)); }), k.error) << k.tag;
        if (k.error == 0) {
            EXPECT_TRUE(found) << k.tag;
            EXPECT_EQ(c.recNo(), 2) << k.tag;
        } else {
            EXPECT_EQ(c.recNo(), 1) << k.tag << ": a refused seek moves nothing";
        }
    }
}

TEST(ValueFaults, ValReadsAnExponent)
{
    // The odd cases mark where reading stops: "1e+2x" ends at the x and gives 100, "7e" has no
    // digits after the e and stays 7, and "0e999" is zero however large its exponent.
    struct Case
    {
        const char* expr;
        const char* value;
    } cases[] = {
        {"VAL(\"1e3\")", "1000"},      {"VAL(\"1E3\")", "1000"},  {"VAL(\"-2.5e2\")", "-250"},
        {"VAL(\"2.5E-2\")", "0.025"},  {"VAL(\"1e+2x\")", "100"}, {"VAL(\"7e\")", "7"},
        {"VAL(\"12.50abc\")", "12.5"}, {"VAL(\"0e999\")", "0"},
    };
    for (const Case& k : cases) {
        const Value v = evalText(k.expr);
        // Compares as decimals, not as printed text; the text form is used just for the failure
        // message.
        EXPECT_TRUE(v.toDecimal() == *Decimal::parse(std::string_view(k.value)))
            << k.expr << " gave " << v.debugText().toStdString();
    }
    // Unlike "0e999", a nonzero number with so large an exponent must raise an error instead of
    // returning some value.
    EXPECT_EQ(exprError("VAL(\"1e99\")"), err::NumericOverflow);
}

TEST(ValueFaults, DateArithmeticRefusesYearsBeforeOne)
{
    // The first valid day is itself a legal result; the next two checks step one day past it and
    // then far past it.
    EXPECT_TRUE(evalText("{^0001-01-02} - 1") == Value::date(QDate(1, 1, 1)));
    EXPECT_EQ(exprError("{^0001-01-01} - 1"), err::NumericOverflow);
    EXPECT_EQ(exprError("{^0001-01-01} - 400000"), err::NumericOverflow);
    // A date-time a second into the year 1 (a field's value: literals read two-digit years).
    TestContext ctx;
    // The second member counts milliseconds while the expressions subtract seconds: 1000 minus one
    // second gives 0, still the same day, but minus two seconds falls into the day before, which
    // is refused.
    ctx.add("tm", Value::dateTime(DateTime{qint32(QDate(1, 1, 1).toJulianDay()), 1000}));
    for (const char* text : {"tm - 2", "tm - 86400000"}) {
        EXPECT_EQ(errorOf([&] { Expr::compile(QString::fromLatin1(text), ctx).eval(ctx); }), err::NumericOverflow)
            << text;
    }
    EXPECT_TRUE(Expr::compile(QStringLiteral("tm - 1"), ctx).eval(ctx) ==
                Value::dateTime(DateTime{qint32(QDate(1, 1, 1).toJulianDay()), 0}));
    // The upper end is closed in the same way: the last day of year 9999 has no successor.
    EXPECT_EQ(exprError("{^9999-12-31} + 1"), err::NumericOverflow);
}
