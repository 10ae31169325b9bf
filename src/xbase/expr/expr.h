// xb::Expr: a compiled xBase expression (index keys, FOR clauses, defaults, rules, filters,
// condition strings, report layouts).
//
// compile() parses the text once and resolves every name through the context; eval() walks the
// compiled tree with no parsing and no name look-up. Errors are xb::Error with the runtime's
// numbers: 10 syntax, 12 unknown name, 107 operator/operand type mismatch, 9 data type mismatch,
// 11 invalid function argument (value, type or count), 39 numeric overflow, 1307 division by zero,
// 1903 text too long.
#pragma once

#include <vector>

#include "xbase/error.h"
#include "xbase/expr/exprcontext.h"
#include "xbase/dbf/value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace xb {

// A function the program adds to the language, called by name (case-insensitive).
struct ExprFunction
{
    int minArgs = 0;
    int maxArgs = 0;                            // -1: any number
    Value::Type resultType = Value::Type::Null; // Null: known only when it runs
    std::function<Value(const Value* args, int count, const ExprContext& ctx)> call;
};

class Expr
{
public:
    Expr() = default; // empty: isValid() false, eval() gives an untyped .NULL.

    // Throws xb::Error (see above) when the text is not a valid expression for the context.
    static Expr compile(const QString& text, const ExprContext& ctx);

    // Evaluates over the context's current row. The context must resolve names as the one the
    // expression was compiled with did (the same handles).
    Value eval(const ExprContext& ctx) const;
    // A condition: true only for a logical .T.; .F. and .NULL. are false. Error 9 when the result
    // is not logical.
    bool evalBool(const ExprContext& ctx) const;

    bool isValid() const { return m_prog != nullptr; }
    // The type of the result as far as compiling can tell (Null when it depends on the values).
    Value::Type resultType() const;
    const QString& text() const;
    // The field handles of an expression that only joins character fields with "+", in order;
    // empty for any other expression.
    std::vector<int> joinedFields() const;

    // Native functions; a later registration of a name replaces the earlier one. Built-in names
    // cannot be replaced.
    static void registerFunction(const QString& name, ExprFunction fn);

    // The literal that compiles back to exactly `v`: no character of the value can end or extend
    // it (quotes, brackets, control characters and line breaks go in as CHR() pieces when no
    // delimiter is free of them).
    static QString literal(const Value& v);
    static QString literal(const QString& s);
    static QString literal(const Decimal& d);
    static QString literal(QDate d);
    static QString literal(bool b);

    struct Program;

private:
    std::shared_ptr<const Program> m_prog;
};

} // namespace xb
