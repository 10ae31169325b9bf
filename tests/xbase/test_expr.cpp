#include "exprtestcontext.h"
#include "xbase/cdx/collation.h"
#include "xbase/expr/expr.h"

#include <gtest/gtest.h>

using xb::Decimal;
using xb::Expr;
using xb::Value;
using T = xb::Value::Type;

namespace {

Value N(const char* s) { return Value(*Decimal::parse(std::string_view(s))); }
Value C(const QString& s) { return Value(s); }
Value L(bool b) { return Value::logical(b); }
Value D(int y, int m, int d) { return Value::date(QDate(y, m, d)); }
Value TM(int y, int mo, int d, int h, int mi, int s)
{
    return Value::dateTime(xb::DateTime{qint32(QDate(y, mo, d).toJulianDay()), ((h * 60 + mi) * 60 + s) * 1000});
}
Value NUL(T t) { return Value::null(t); }

// One row of the flats table as the filters see it.
TestContext flatRow()
{
    TestContext c;
    c.add("rok", N("2008"))
        .add("kat", N("1"))
        .add("ab_ulice", C(QStringLiteral("Nová Ves 12    ")))
        .add("cena", N("1234.50"))
        .add("dat", D(2008, 1, 31))
        .add("dat0", Value::date(QDate()))
        .add("tm", TM(2008, 1, 31, 10, 20, 30))
        .add("nul", NUL(T::Numeric))
        .add("nulc", NUL(T::Character))
        .add("ok", L(true))
        .add("cnt", Value::integer(7))
        .add("dbl", Value::dbl(2.5))
        .add("cur", Value::currency(123456))
        .add("kod", C("K1"), "KVR");
    c.aliases << "KVR";
    c.variables.push_back({"CROK", N("2009")});
    c.variables.push_back({"THISFORM.CISLO", C("12")});
    c.recno = 5;
    return c;
}

struct Case
{
    const char* expr;
    Value expected;
};

void expectValue(const Case& k, const TestContext& ctx)
{
    SCOPED_TRACE(k.expr);
    Value v;
    try {
        Expr e = Expr::compile(QString::fromUtf8(k.expr), ctx);
        v = e.eval(ctx);
        if (e.resultType() != T::Null) {
            EXPECT_EQ(int(e.resultType()), int(v.type())) << "compiled type differs from the value's";
        }
    } catch (const xb::Error& e) {
        ADD_FAILURE() << "error " << e.what();
        return;
    }
    EXPECT_EQ(int(v.type()), int(k.expected.type())) << v.debugText().toStdString();
    EXPECT_EQ(v.isNull(), k.expected.isNull());
    EXPECT_TRUE(v == k.expected) << "got '" << v.debugText().toStdString() << "' expected '"
                                 << k.expected.debugText().toStdString() << "'";
}

} // namespace

TEST(Expr, OperatorsAndPrecedence)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"1 + 2 * 3", N("7")},
        {"(1 + 2) * 3", N("9")},
        {"2 ^ 3 ^ 2", N("64")},
        {"-2 ^ 2", N("-4")},
        {"2 ** -1", N("0.5")},
        {"7 % 3", N("1")},
        {"-7 % 3", N("2")},
        {"7 % -3", N("-2")},
        {"10 / 4", N("2.5")},
        {"0.1 + 0.2 = 0.3", L(true)},
        {"cena * 2", N("2469.00")},
        {"1.50", N("1.50")},
        {"1e3", N("1000")},
        {"\"ab \" + \"cd\"", C("ab cd")},
        {"\"ab  \" - \"cd\"", C("abcd  ")},
        {"'x' + [y] + \"z\"", C("xyz")},
        {"[a\"b']", C("a\"b'")},
        {"cnt", Value::integer(7)},
        {"-cnt", Value::integer(-7)},
        {"cnt + 1", N("8")},
        {"dbl * 2", Value::dbl(5.0)},
        {"cur + 1", Value::currency(133456)},
        {"cur * cnt", Value::currency(864192)},
        {".T. OR .T. AND .F.", L(true)},
        {"NOT .F. AND .F.", L(false)},
        {"NOT 1 = 2", L(true)},
        {"cena=>0.AND.cena<1", L(false)},
        {"2 => 2 AND 1 =< 1", L(true)},
        {"!.F.", L(true)},
        {".NOT. .F.", L(true)},
        {".T. .AND. .T.", L(true)},
        {"ok AND rok = 2008 OR kat = 9", L(true)},
        {"1 + 1 = 2 AND \"a\" + \"b\" $ \"xaby\"", L(true)},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);
}

TEST(Expr, DatesAndDateTimes)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"{^2008-01-31}", D(2008, 1, 31)},
        {"{^2008/1/31}", D(2008, 1, 31)},
        {"{}", Value::date(QDate())},
        {"{  .  .    }", Value::date(QDate())},
        {"{31.12.2008}", D(2008, 12, 31)},
        {"{^2008-01-31 10:20:30}", TM(2008, 1, 31, 10, 20, 30)},
        {"dat + 1", D(2008, 2, 1)},
        {"1 + dat", D(2008, 2, 1)},
        {"dat - 31", D(2007, 12, 31)},
        {"dat - {^2008-01-01}", N("30")},
        {"dat0 + 5", Value::date(QDate())},
        {"tm + 60", TM(2008, 1, 31, 10, 21, 30)},
        {"tm - {^2008-01-31 10:00:00}", N("1230")},
        {"dat > dat0", L(true)},
        {"dat0 < {^1900-01-01}", L(true)},
        {"dat = {^2008-01-31}", L(true)},
        {"tm > dat", L(true)},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);
}

TEST(Expr, TextComparison)
{
    TestContext ctx = flatRow();
    const Case offCases[] = {
        {"\"abc\" = \"ab\"", L(true)},
        {"\"ab\" = \"abc\"", L(false)},
        {"\"abc\" = \"\"", L(true)},
        {"\"abc\" == \"ab\"", L(false)},
        {"\"abc\" == \"abc\"", L(true)},
        {"\"abc \" == \"abc\"", L(false)},
        {"\"abc\" <> \"ab\"", L(false)},
        {"\"abc\" # \"abd\"", L(true)},
        {"\"abc\" != \"abd\"", L(true)},
        {"ab_ulice = \"Nová\"", L(true)},
        {"ab_ulice = \"Nová Ves 12       \"", L(false)},
        {"\"b\" > \"a\"", L(true)},
        {"\"a\" < \"b\"", L(true)},
        {"\"ab\" < \"ab \"", L(true)}, // the left text ends first
        {"\"ab\" >= \"ab \"", L(false)},
        {"\"abd\" > \"abc\"", L(true)},
        {"\"abcd\" > \"abc\"", L(false)}, // equal: it begins with the right side
        {"\"abc\" >= \"ab\"", L(true)},
        {"\"abc\" <= \"ab\"", L(true)},
        {"\"NOV\" $ UPPER(ab_ulice)", L(true)},
        {"\"\" $ \"abc\"", L(false)},
        {"\"x\" $ \"abc\"", L(false)},
        {"MAX(\"ab\", \"abc\")", C("abc")},
    };
    for (const Case& k : offCases)
        expectValue(k, ctx);

    ctx.s.exact = true;
    const Case exactCases[] = {
        {"\"abc\" = \"ab\"", L(false)},  {"\"ab  \" = \"ab\"", L(true)},  {"\"ab\" = \"ab  \"", L(true)},
        {"\"ab \" == \"ab\"", L(false)}, {"\"abc\" <= \"ab\"", L(false)}, {"\"ab\" >= \"ab  \"", L(true)},
        {"\"ab\" < \"ab  \"", L(false)},
    };
    for (const Case& k : exactCases)
        expectValue(k, ctx);

    ctx.s.exact = false;
    ctx.s.compareShorter = true;
    const Case queryCases[] = {
        {"\"ab\" = \"abc\"", L(true)},
        {"\"abc\" = \"ab\"", L(true)},
        {"\"abd\" = \"abc\"", L(false)},
        {"\"ab\" == \"abc\"", L(false)},
    };
    for (const Case& k : queryCases)
        expectValue(k, ctx);
}

TEST(Expr, TextOrderFollowsTheCollation)
{
    TestContext ctx = flatRow();
    const Case machine[] = {
        {"\"ch\" < \"h\"", L(true)},
        {"\"čas\" > \"dům\"", L(true)},
        {"MAX(\"chata\", \"hora\")", C("hora")},
    };
    for (const Case& k : machine)
        expectValue(k, ctx);

    ctx.s.collation = xb::Collation::find(QStringLiteral("CZECH"), 1250);
    ASSERT_NE(ctx.s.collation, nullptr);
    const Case czech[] = {
        {"\"ch\" > \"h\"", L(true)},
        {"\"ch\" < \"i\"", L(true)},
        {"\"čas\" < \"dům\"", L(true)},
        {"\"čas\" > \"cesta\"", L(true)},
        {"\"Nová   \" >= \"Nová\"", L(true)},
        {"\"Nová\" < \"Nová   \"", L(true)},
        {"MAX(\"chata\", \"hora\")", C("chata")},
        {"BETWEEN(\"chata\", \"hora\", \"ilava\")", L(true)},
    };
    for (const Case& k : czech)
        expectValue(k, ctx);
}

TEST(Expr, NullsPropagate)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"nul + 1", NUL(T::Numeric)},
        {"nul * 0", NUL(T::Numeric)},
        {"nulc + \"a\"", NUL(T::Character)},
        {".NULL. AND .F.", L(false)},
        {".F. AND .NULL.", L(false)},
        {".NULL. AND .T.", NUL(T::Logical)},
        {".NULL. OR .T.", L(true)},
        {".NULL. OR .F.", NUL(T::Logical)},
        {"NOT .NULL.", NUL(T::Logical)},
        {"nul = 1", NUL(T::Logical)},
        {"nulc $ \"abc\"", NUL(T::Logical)},
        {"ISNULL(nul)", L(true)},
        {"ISNULL(0)", L(false)},
        {"NVL(nul, 5)", N("5")},
        {"NVL(3, 5)", N("3")},
        {"EMPTY(nul)", L(false)},
        {"IIF(.NULL., 1, 2)", N("2")},
        {"UPPER(nulc)", NUL(T::Character)},
        {"LEN(nulc)", NUL(T::Numeric)},
        {"INLIST(1, nul, 1)", L(true)},
        {"INLIST(3, nul, 1)", NUL(T::Logical)},
        {"BETWEEN(nul, 1, 2)", NUL(T::Logical)},
        {"BETWEEN(5, nul, 2)", L(false)},
        {"MAX(1, nul)", NUL(T::Numeric)},
        {"TRANSFORM(nul)", C(".NULL.")},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);

    // A filter takes null as false.
    EXPECT_FALSE(Expr::compile("nul = 1", ctx).evalBool(ctx));
    EXPECT_FALSE(Expr::compile(".NULL.", ctx).evalBool(ctx));
    EXPECT_TRUE(Expr::compile("NOT ISNULL(rok)", ctx).evalBool(ctx));
}

TEST(Expr, NamesAliasesAndVariables)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"data.rok = 2008", L(true)},
        {"DATA->ROK", N("2008")},
        {"Ab_Ulice", C(QStringLiteral("Nová Ves 12    "))},
        {"kvr.kod", C("K1")},
        {"kvr->kod + \"x\"", C("K1x")},
        {"m.crok", N("2009")},
        {"crok - 1", N("2008")},
        {"thisform.cislo", C("12")},
        {"RECNO()", N("5")},
        {"RECNO(\"data\")", N("5")},
        {"DELETED()", L(false)},
        {"DELETED('kvr')", L(false)},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);

    // Values are read per evaluation, names only once.
    Expr e = Expr::compile("rok = 2008 AND NOT DELETED()", ctx);
    EXPECT_TRUE(e.evalBool(ctx));
    ctx.set("rok", N("2009"));
    EXPECT_FALSE(e.evalBool(ctx));
    ctx.set("rok", N("2008"));
    ctx.deleted = true;
    EXPECT_FALSE(e.evalBool(ctx));
    EXPECT_EQ(e.text(), QStringLiteral("rok = 2008 AND NOT DELETED()"));
    EXPECT_EQ(int(e.resultType()), int(T::Logical));
}

TEST(Expr, TextFunctions)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"UPPER(\"čau\")", C(QStringLiteral("ČAU"))},
        {"UPPER(\"Süßwaren\")", C(QStringLiteral("SÜßWAREN"))}, // keeps its length, as keys need
        {"LOWER(\"ABC\")", C("abc")},
        {"ALLTRIM(\"  a b  \")", C("a b")},
        {"LTRIM(\"  a \")", C("a ")},
        {"RTRIM(\" a  \")", C(" a")},
        {"TRIM(\" a  \")", C(" a")},
        {"LEFT(\"abcdef\", 2)", C("ab")},
        {"LEFT(\"abc\", -1)", C("")},
        {"RIGHT(\"abcdef\", 2)", C("ef")},
        {"RIGHT(\"abc\", 9)", C("abc")},
        {"SUBSTR(\"abcdef\", 2, 3)", C("bcd")},
        {"SUBSTR(\"abcdef\", 4)", C("def")},
        {"SUBSTR(\"abc\", 5)", C("")},
        {"SUBS(\"abcdef\", 2, 2)", C("bc")},
        {"PADL(\"ab\", 5)", C("   ab")},
        {"PADR(\"ab\", 5, \"*\")", C("ab***")},
        {"PADC(\"ab\", 6, \"-\")", C("--ab--")},
        {"PADL(5, 3, \"0\")", C("005")},
        {"PADR(\"abcdef\", 3)", C("abc")},
        {"LEN(ab_ulice)", N("15")},
        {"LEN(\"\")", N("0")},
        {"AT(\"b\", \"abcb\")", N("2")},
        {"AT(\"b\", \"abcb\", 2)", N("4")},
        {"AT(\"z\", \"abc\")", N("0")},
        {"AT(\"\", \"abc\")", N("0")},
        {"RAT(\"b\", \"abcb\")", N("4")},
        {"RAT(\"b\", \"abcb\", 2)", N("2")},
        {"STRTRAN(\"a-b-c\", \"-\", \"+\")", C("a+b+c")},
        {"STRTRAN(\"a-b-c\", \"-\")", C("abc")},
        {"STRTRAN(\"a-b-c-d\", \"-\", \"+\", 2, 1)", C("a-b+c-d")},
        {"STRTRAN(\"aXbx\", \"x\", \"_\", 1, -1, 1)", C("a_b_")},
        {"STUFF(\"abcdef\", 2, 3, \"XY\")", C("aXYef")},
        {"STUFF(\"abc\", 9, 0, \"X\")", C("abcX")},
        {"SPACE(3)", C("   ")},
        {"REPLICATE(\"ab\", 3)", C("ababab")},
        {"CHR(65) + CHR(138)", C(QStringLiteral("AŠ"))},
        {"ASC(\"A\")", N("65")},
        {"ASC(\"Š\")", N("138")},
        {"EMPTY(\"  \")", L(true)},
        {"EMPTY(\"a\")", L(false)},
        {"IIF(rok = 2008, \"a\", \"b\")", C("a")},
        {"IIF(kat = 2, 1/0, \"b\")", C("b")}, // the branch not taken is not evaluated
    };
    for (const Case& k : cases)
        expectValue(k, ctx);
}

TEST(Expr, NumberAndDateFunctions)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"STR(12.5)", C("        13")},
        {"STR(12.5, 6, 2)", C(" 12.50")},
        {"STR(123.456, 5, 2)", C("123.5")},
        {"STR(123456, 3)", C("***")},
        {"STR(-1.5, 5, 1)", C(" -1.5")},
        {"STR(rok, 4)", C("2008")},
        {"VAL(\"12.50abc\")", N("12.50")},
        {"VAL(\"  -3\")", N("-3")},
        {"VAL(\"x\")", N("0")},
        {"ROUND(2.345, 2)", N("2.35")},
        {"ROUND(-2.5, 0)", N("-3")},
        {"ROUND(1250, -2)", N("1300")},
        {"ROUND(cnt, 0)", N("7")},
        {"ROUND(dbl, 0)", Value::dbl(3.0)},
        {"INT(-2.7)", N("-2")},
        {"INT(cnt)", Value::integer(7)},
        {"ABS(-3)", N("3")},
        {"ABS(cur - 20)", Value::currency(76544)},
        {"MAX(1, 5, 3)", N("5")},
        {"MIN(\"b\", \"a\")", C("a")},
        {"MAX(dat, {^2009-01-01})", D(2009, 1, 1)},
        {"MOD(-7, 3)", N("2")},
        {"MOD(7.5, 2)", N("1.5")},
        {"EMPTY(0)", L(true)},
        {"EMPTY(dat0)", L(true)},
        {"EMPTY(.F.)", L(true)},
        {"BETWEEN(5, 1, 10)", L(true)},
        {"BETWEEN(dat, {^2008-01-01}, {^2008-12-31})", L(true)},
        {"BETWEEN(11, 1, 10)", L(false)},
        {"INLIST(kat, 1, 2)", L(true)},
        {"INLIST(\"b\", \"a\", \"c\")", L(false)},
        {"DTOS(dat)", C("20080131")},
        {"DTOS(dat0)", C("        ")},
        {"DTOS(tm)", C("20080131")},
        {"DTOC(dat)", C("31.01.2008")},
        {"DTOC(dat, 1)", C("20080131")},
        {"DTOC(dat0)", C("  .  .    ")},
        {"CTOD(\"31.12.2008\")", D(2008, 12, 31)},
        {"CTOD(\"1.2.2008\")", D(2008, 2, 1)},
        {"CTOD(\"31.02.2008\")", Value::date(QDate())},
        {"CTOD(\"\")", Value::date(QDate())},
        {"TTOC(tm)", C("31.01.2008 10:20:30")},
        {"TTOC(tm, 1)", C("20080131102030")},
        {"TTOC(tm, 2)", C("10:20:30")},
        {"DATE(2008, 2, 29)", D(2008, 2, 29)},
        {"DATETIME(2008, 1, 31, 10, 20, 30)", TM(2008, 1, 31, 10, 20, 30)},
        {"YEAR(dat)", N("2008")},
        {"MONTH(dat)", N("1")},
        {"DAY(dat)", N("31")},
        {"YEAR(dat0)", N("0")},
        {"YEAR(DATE()) > 2000", L(true)},
        {"DATETIME() > tm", L(true)},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);
}

TEST(Expr, TransformPictures)
{
    TestContext ctx = flatRow();
    const Case cases[] = {
        {"TRANSFORM(1234.5, \"999999.99\")", C("  1234.50")},
        {"TRANSFORM(cena, \"99999999.99\")", C("    1234.50")},
        {"TRANSFORM(1234567, \"99999\")", C("*****")},
        {"TRANSFORM(-5, \"999\")", C(" -5")},
        {"TRANSFORM(0.5, \"999.99\")", C("  0.50")},
        {"TRANSFORM(12.34567, \"99.9999\")", C("12.3457")},
        {"TRANSFORM(0, \"@Z 999\")", C("   ")},
        {"TRANSFORM(42, \"@L 9999\")", C("0042")},
        {"TRANSFORM(1234567.5, \"9,999,999.99\")", C("1,234,567.50")},
        {"TRANSFORM(12.5, \"9,999.99\")", C("   12.50")},
        {"TRANSFORM(-431.69, \"999,999.99\")", C("   -431.69")},
        {"TRANSFORM(-431.69, \"@T 999 999 999.99\")", C("-431.69")},
        {"TRANSFORM(-1431.69, \"999 999.99\")", C(" -1 431.69")},
        {"TRANSFORM(\"12345678901234\", \"@R 99-99-9999X-XXX\")", C("12-34-56789-012")},
        {"TRANSFORM(\"abc\", \"@!\")", C("ABC")},
        {"TRANSFORM(\"abc\", \"!XX\")", C("Abc")},
        {"TRANSFORM(5)", C("5")},
        {"TRANSFORM(cena)", C("1234.50")},
        {"TRANSFORM(dat)", C("31.01.2008")},
        {"TRANSFORM(.T.)", C(".T.")},
        {"TRAN(kat)", C("1")},
    };
    for (const Case& k : cases)
        expectValue(k, ctx);
}

TEST(Expr, ErrorsCarryTheRuntimeNumbers)
{
    TestContext ctx = flatRow();
    const QString deepParens = QString(5000, '(') + "1" + QString(5000, ')');
    const QString manyMinus = QString(5000, '-') + "1";
    QString manyNot;
    for (int i = 0; i < 5000; ++i)
        manyNot += "NOT ";
    manyNot += ".T.";
    QString longSum = "rok";
    for (int i = 0; i < 5000; ++i)
        longSum += "+rok";
    const std::pair<QString, int> cases[] = {
        {"1 +", 10},
        {"(1", 10},
        {"1 2", 10},
        {"", 10},
        {"\"abc", 10},
        {"[abc", 10},
        {"{^2008-02-30}", 10},
        {"{^2008-01-01", 10},
        {"@", 10},
        {"&x", 10},
        {"rok.", 10},
        {"UPPER(\"a\"", 10},
        {"UPPER(\"a\",)", 10},
        {deepParens, 10},
        {manyMinus, 10},
        {manyNot, 10},
        {longSum, 10},
        {"nosuch", 12},
        {"data.nosuch", 12},
        {"m.nosuch", 12},
        {"nosuch.rok", 13},
        {"RECNO(\"nosuch\")", 13},
        {"1 + \"a\"", 107},
        {"\"a\" * 2", 107},
        {".T. AND 1", 107},
        {"NOT 5", 107},
        {"-\"a\"", 107},
        {"dat + dat", 107},
        {"1 = \"a\"", 107},
        {"1 $ \"a\"", 107},
        {"ok > 1", 107},
        {"MAX(1, \"a\")", 107},
        {"UPPER(1)", 11},
        {"LEFT(\"a\")", 11},
        {"SUBSTR()", 11},
        {"IIF(1, 2, 3)", 11},
        {"DATE(2008, 2, 30)", 11},
        {"SPACE(-1)", 11},
        {"CHR(256)", 11},
        {"STR(1, 0)", 11},
        {"INLIST(1)", 11},
        {"1/0", 1307},
        {"5 % 0", 1307},
        {"MOD(5, 0)", 1307},
        {"SPACE(20000000)", 1903},
        {"REPLICATE(\"ab\", 10000000)", 1903},
        {"NOSUCHFUNC(1)", 1},
        {"99999999999999999999999999999999999999999", 39},
        {"10 ^ 400", 39},
        {"{^9999-12-31} + 1", 39},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        try {
            Expr e = Expr::compile(text, ctx);
            e.eval(ctx);
            ADD_FAILURE() << "no error";
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), number) << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(Expr, TypeErrorsFoundWhenRunning)
{
    // A variable's type is known only when it is read.
    TestContext ctx = flatRow();
    ctx.variables.push_back({"V", C("a")});
    Expr sum = Expr::compile("v + 1", ctx);
    try {
        sum.eval(ctx);
        ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), 107);
    }
    Expr cond = Expr::compile("v", ctx);
    try {
        cond.evalBool(ctx);
        ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), 9);
    }
    Expr notCond = Expr::compile("NOT v", ctx);
    EXPECT_THROW(notCond.evalBool(ctx), xb::Error);
}

TEST(Expr, NativeFunctions)
{
    TestContext ctx = flatRow();
    xb::ExprFunction twice;
    twice.minArgs = 1;
    twice.maxArgs = 1;
    twice.resultType = T::Character;
    int calls = 0;
    twice.call = [&calls](const Value* a, int, const xb::ExprContext&) {
        ++calls;
        return Value(a[0].toString() + a[0].toString());
    };
    Expr::registerFunction("testtwice", twice);
    Expr e = Expr::compile("TESTTWICE(\"ab\") + \"!\"", ctx);
    EXPECT_EQ(e.eval(ctx).toString(), QStringLiteral("abab!"));
    EXPECT_EQ(e.eval(ctx).toString(), QStringLiteral("abab!"));
    EXPECT_EQ(calls, 2); // called on every evaluation, never folded away

    try {
        Expr::compile("testtwice()", ctx);
        ADD_FAILURE() << "no error";
    } catch (const xb::Error& err) {
        EXPECT_EQ(err.number(), 11);
    }
    EXPECT_THROW(Expr::registerFunction("upper", twice), xb::Error);
}

TEST(Expr, EmptyExpression)
{
    TestContext ctx = flatRow();
    Expr e;
    EXPECT_FALSE(e.isValid());
    EXPECT_TRUE(e.eval(ctx).isNull());
    EXPECT_FALSE(e.evalBool(ctx));
}
