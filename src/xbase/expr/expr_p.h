// Internals of the expression compiler: the nodes of a compiled tree and the helpers that the
// operators and the built-in functions share. Not for use outside src/xbase/expr*.cpp.
#pragma once

#include "xbase/expr/expr.h"

#include <memory>
#include <vector>

namespace xb::exprimpl {

using Type = Value::Type;

// Deeper trees are refused when compiling, so that neither evaluating nor freeing a tree can run
// out of stack.
constexpr int MaxDepth = 400;
// The runtime's longest character value.
constexpr qsizetype MaxStringLength = 16777184;

namespace msg {
QString syntax();
QString typeMismatch();     // 107
QString dataTypeMismatch(); // 9
QString badArgument();      // 11
} // namespace msg

[[noreturn]] void throwSyntax(const QString& detail = {});
[[noreturn]] void throwTypeMismatch();
[[noreturn]] void throwDataType();
[[noreturn]] void throwBadArgument();
[[noreturn]] void throwDivisionByZero();
[[noreturn]] void throwOverflow();
[[noreturn]] void throwStringTooLong();
void checkLength(qsizetype n);

struct Node
{
    Type type = Type::Null; // the result type as far as compiling can tell; Null = not known
    int depth = 1;
    virtual ~Node() = default;
    virtual Value eval(const ExprContext& ctx) const = 0;
    // A logical result: 1 true, 0 false, -1 null. Error 107 for another type.
    virtual int logical(const ExprContext& ctx) const;
    virtual bool isConstant() const { return false; }
    // Whether the value cannot change from row to row nor with the settings, so that compiling
    // may replace the node by its value.
    virtual bool canFold() const { return false; }
};
using NodeP = std::unique_ptr<Node>;

struct ConstNode final : Node
{
    Value value;
    explicit ConstNode(Value v) : value(std::move(v)) { type = value.type(); }
    Value eval(const ExprContext&) const override { return value; }
    int logical(const ExprContext&) const override;
    bool isConstant() const override { return true; }
};

// -1 null, 0 false, 1 true; error 107 for a value that is not logical.
int toLogical(const Value& v);
inline Value fromLogical(int t) { return t < 0 ? Value::null(Type::Logical) : Value::logical(t == 1); }

// Comparison of two values under the settings: "<", "=", ">" as -1/0/1, or 2 when either is null.
enum class CmpOp : quint8
{
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge
};
int compareValues(CmpOp op, const Value& a, const Value& b, const ExprSettings& s); // -1 null, 0, 1
bool textEquals(const QString& a, const QString& b, bool exactOp, const ExprSettings& s);
int textCompare(const QString& a, const QString& b, const ExprSettings& s); // -1, 0, 1
int textOrder(const QString& a, const QString& b, const ExprSettings& s);

// Numbers: the type mixed arithmetic gives, and conversions.
Type arithmeticType(Type a, Type b);
Value makeNumber(Type t, const Decimal& d);
bool isNumberType(Type t);
bool isDateType(Type t);

// Text forms under the settings.
QString dateText(QDate d, const ExprSettings& s);
QString dateTimeText(const DateTime& t, const ExprSettings& s);
QDate parseDate(QStringView text, const ExprSettings& s);
DateTime parseDateTime(QStringView text, const ExprSettings& s, bool* ok = nullptr);
QString numberText(const Value& v); // shortest faithful form, as TRANSFORM without a picture
QString strNumber(const Decimal& d, int width, int decimals);
QString transform(const Value& v, const QString& picture, const ExprSettings& s);

// Built-in and registered functions.
struct FunctionInfo;
// A built-in by its name or by a cut of four letters or more that fits only one name.
const FunctionInfo* findBuiltin(const QString& upperName, bool exactOnly = false);
NodeP makeCall(const FunctionInfo* f, std::vector<NodeP> args, const ExprContext& ctx);
// A registered function of that name (upper case), or nullptr.
std::shared_ptr<const ExprFunction> findRegistered(const QString& upperName);
NodeP makeNativeCall(std::shared_ptr<const ExprFunction> f, std::vector<NodeP> args);

// Replaces a node whose value cannot change by its value (when evaluating it does not fail).
NodeP fold(NodeP n, const ExprContext& ctx);

} // namespace xb::exprimpl
