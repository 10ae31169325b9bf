// Expressions over one row of a table: the key and FOR expressions of its tags, evaluated for
// rows that are not (or not yet) the stored record.
#include "xbase/dbf/dbftable.h"
#include "xbase/expr/expr.h"
#include "xbase/session/tablekeys.h"

#include <algorithm>

namespace xb {

namespace {

// The interface is const, yet resolving a name and moving to another row both change state, hence
// the mutable members. The row is borrowed, so at() has to come before any read of a value or of
// the deleted mark.
class RowContext final : public ExprContext
{
public:
    explicit RowContext(Table& table) : m_table(table) {}

    int fieldHandle(QStringView alias, QStringView name) const override
    {
        if (!alias.isEmpty() && alias.compare(m_table.name(), Qt::CaseInsensitive) != 0)
            return -1;
        const int h = m_table.fieldIndex(name.toString());
        // Each field is noted once, in the order the names are first resolved; a name that
        // resolves to nothing is not noted. An expression naming fields 4, 1 and 4 again leaves
        // {4, 1}.
        if (h >= 0 && std::find(m_used.begin(), m_used.end(), h) == m_used.end())
            m_used.push_back(h);
        return h;
    }
    Value::Type fieldType(int handle) const override { return m_table.field(handle).valueType(); }
    int fieldWidth(int handle) const override { return m_table.field(handle).width; }
    int fieldDecimals(int handle) const override { return m_table.field(handle).decimals; }
    Value fieldValue(int handle) const override { return m_row->values[size_t(handle)]; }
    qint64 recNo(int) const override { return m_recno; }
    bool isDeleted(int) const override { return m_row->deleted; }

    void at(const Row* row, qint64 recno) const
    {
        m_row = row;
        m_recno = recno;
    }
    const std::vector<int>& used() const { return m_used; }

private:
    Table& m_table;
    mutable std::vector<int> m_used; // fields the compiled expression reads
    mutable const Row* m_row = nullptr;
    mutable qint64 m_recno = 0;
};

class CompiledRowExpression final : public RowExpression
{
public:
    CompiledRowExpression(const QString& text, Table& table) : m_ctx(table)
    {
        m_expr = Expr::compile(text, m_ctx);
        m_type = m_expr.resultType();
        // When compiling alone gives no type, the type of the result for a blank row, evaluated as
        // record 0, stands in. If that is Null too, resultType() stays Null.
        if (m_type == Value::Type::Null) {
            const Row blank = table.blankRow();
            m_type = eval(blank, 0).type();
        }
    }
    Value eval(const Row& row, qint64 recno) const override
    {
        // The context keeps the address of the caller's row until the next call replaces it. One
        // object therefore serves one evaluation at a time.
        m_ctx.at(&row, recno);
        return m_expr.eval(m_ctx);
    }
    Value::Type resultType() const override { return m_type; }
    const std::vector<int>& fields() const override { return m_ctx.used(); }
    std::vector<int> joinedFields() const override { return m_expr.joinedFields(); }

private:
    RowContext m_ctx;
    Expr m_expr;
    Value::Type m_type = Value::Type::Null;
};

} // namespace

std::unique_ptr<RowExpression> RowExpression::compile(const QString& text, Table& table)
{
    return std::make_unique<CompiledRowExpression>(text, table);
}

} // namespace xb
