// Fuzzes the expression compiler and evaluator: the input is compiled against a row of fields of
// every type and evaluated; then it must come back unchanged through its literal.
#include "../tests/xbase/exprtestcontext.h"
#include "xbase/expr/expr.h"

#include <cstdint>
#include <cstdlib>

namespace {

TestContext makeContext()
{
    TestContext c;
    c.add("rok", xb::Value(xb::Decimal(2008)))
        .add("ulice", xb::Value(QStringLiteral("Nová 12  ")))
        .add("dat", xb::Value::date(QDate(2008, 1, 31)))
        .add("tm", xb::Value::dateTime(xb::DateTime{2454497, 37230000}))
        .add("ok", xb::Value::logical(true))
        .add("nul", xb::Value::null(xb::Value::Type::Numeric))
        .add("cnt", xb::Value::integer(7))
        .add("dbl", xb::Value::dbl(2.5))
        .add("cur", xb::Value::currency(123456))
        .add("kod", xb::Value(QStringLiteral("K1")), QStringLiteral("KVR"));
    c.aliases << QStringLiteral("KVR");
    c.variables.push_back({QStringLiteral("V"), xb::Value(QStringLiteral("x"))});
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestContext ctx = makeContext();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        xb::Expr e = xb::Expr::compile(text, ctx);
        xb::Value v = e.eval(ctx);
        if (e.resultType() != xb::Value::Type::Null && e.resultType() != v.type())
            std::abort(); // the compiled type must be the type of every value
        (void)e.evalBool(ctx);
    } catch (const xb::Error&) {
    }
    try {
        xb::Value back = xb::Expr::compile(xb::Expr::literal(text), ctx).eval(ctx);
        if (back.toString() != text)
            std::abort();
    } catch (const xb::Error&) {
        if (text.size() <= 16777184)
            std::abort();
    }
    return 0;
}
