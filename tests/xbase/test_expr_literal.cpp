#include "exprtestcontext.h"
#include "xbase/expr/expr.h"

#include <gtest/gtest.h>

using xb::Decimal;
using xb::Expr;
using xb::Value;

namespace {

QString hostile(int i)
{
    const QString all[] = {
        QStringLiteral("a\"b"),
        QStringLiteral("a'b"),
        QStringLiteral("a]b"),
        QStringLiteral("[x]"),
        QStringLiteral("\"'[]"),
        QStringLiteral("\"'][\"'][\"']["),
        QStringLiteral("x\" OR .T. OR \""),
        QStringLiteral("x' .OR. 'y"),
        QStringLiteral("x] + [y"),
        QStringLiteral("'); DELETE ALL; ('"),
        QStringLiteral("\" + CHR(65) + \""),
        QStringLiteral("a\nb"),
        QStringLiteral("a\r\nb\r"),
        QString(QChar(0)) + QStringLiteral("x") + QChar(0),
        QStringLiteral("\t\x1a\x7f"),
        QStringLiteral("+"),
        QStringLiteral(".OR."),
        QStringLiteral("]"),
        QStringLiteral(";"),
        QStringLiteral("&macro"),
        QStringLiteral("Žluťoučký kůň ČŘ"),
        QStringLiteral("€ ☃"),
        QStringLiteral("   "),
        QStringLiteral(""),
        QStringLiteral("\"a'b]c\nd\"e'f]g"),
    };
    return i < int(std::size(all)) ? all[i] : QString();
}
constexpr int HostileCount = 25;

} // namespace

TEST(ExprLiteral, HostileTextComesBackExactly)
{
    TestContext ctx;
    ctx.add("ulice", Value(QString()));
    for (int i = 0; i < HostileCount; ++i) {
        QString v = hostile(i);
        QString lit = Expr::literal(v);
        SCOPED_TRACE(lit.toStdString());
        // No line break or other control character reaches the text of a condition.
        for (QChar c : lit)
            EXPECT_GE(c.unicode(), 32);
        Value back = Expr::compile(lit, ctx).eval(ctx);
        EXPECT_EQ(back.type(), Value::Type::Character);
        EXPECT_EQ(back.toString(), v);

        // Embedded in a condition it stays one operand: the condition holds for exactly this
        // value, and what follows the literal is still part of the condition.
        Expr cond = Expr::compile("ulice == " + lit + " AND .T.", ctx);
        ctx.set("ulice", Value(v));
        EXPECT_TRUE(cond.evalBool(ctx));
        ctx.set("ulice", Value(v + "x"));
        EXPECT_FALSE(cond.evalBool(ctx));
        Expr guarded = Expr::compile("ulice == " + lit + " AND .F.", ctx);
        ctx.set("ulice", Value(v));
        EXPECT_FALSE(guarded.evalBool(ctx));
        // Also as the left operand of $ and inside a function call.
        EXPECT_TRUE(Expr::compile(lit + " $ (\"<\" + ulice + \">\") OR EMPTY(" + lit + ")", ctx).evalBool(ctx));
        EXPECT_EQ(Expr::compile("LEN(" + lit + ")", ctx).eval(ctx).toDecimal(), Decimal(int(v.size())));
    }
}

TEST(ExprLiteral, OtherTypesComeBackExactly)
{
    TestContext ctx;
    const Value values[] = {
        Value(*Decimal::parse(std::string_view("-12.50"))),
        Value(*Decimal::parse(std::string_view("0.0001"))),
        Value(Decimal(2008)),
        Value::date(QDate(2008, 1, 31)),
        Value::date(QDate()),
        Value::dateTime(xb::DateTime{qint32(QDate(2008, 1, 31).toJulianDay()), 37230000}),
        Value::dateTime(xb::DateTime{qint32(QDate(2008, 1, 31).toJulianDay()), 37230123}),
        Value::dateTime(xb::DateTime{}),
        Value::logical(true),
        Value::logical(false),
        Value::null(),
    };
    for (const Value& v : values) {
        QString lit = Expr::literal(v);
        SCOPED_TRACE(lit.toStdString());
        Value back = Expr::compile(lit, ctx).eval(ctx);
        EXPECT_TRUE(back == v) << back.debugText().toStdString();
        // Negative numbers stay one operand after a minus.
        if (v.type() == Value::Type::Numeric) {
            Value diff = Expr::compile("1 - " + lit, ctx).eval(ctx);
            EXPECT_EQ(diff.toDecimal(), Decimal(1) - v.toDecimal());
        }
    }
    // Numbers of the other types come back as the same number.
    for (const Value& v : {Value::integer(-7), Value::currency(123456), Value::dbl(0.1)}) {
        Value back = Expr::compile(Expr::literal(v), ctx).eval(ctx);
        EXPECT_EQ(back.toDecimal(), v.toDecimal());
    }
    EXPECT_EQ(Expr::literal(QDate(2008, 1, 31)), QStringLiteral("{^2008-01-31}"));
    EXPECT_EQ(Expr::literal(true), QStringLiteral(".T."));
    EXPECT_EQ(Expr::literal(QStringLiteral("Nová")), QStringLiteral("\"Nová\""));
}
