#include "xbase/session/cursorexpr.h"

#include "xbase/cdx/collation.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/expr/expr.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <vector>

namespace xb {

namespace {

ExprSettings settingsOf(const SessionSettings& s, int codePage, bool queryComparison)
{
    ExprSettings e;
    e.exact = s.exact;
    e.compareShorter = queryComparison;
    e.collation = Collation::find(s.collation, codePage);
    e.dateMark = s.dateMark;
    e.century = s.century;
    e.hours24 = s.hours24;
    e.seconds = s.seconds;
    e.decimals = s.decimals;
    return e;
}

// Fields of the cursors of a session as they stand. Handles of other aliases keep the alias, not
// the cursor, so a cursor closed meanwhile gives error 13 instead of a dangling read.
class SessionContext final : public ExprContext
{
public:
    SessionContext(DataSession& session, Cursor* current, bool queryComparison) : m_session(session), m_current(current)
    {
        m_settings = settingsOf(session.settings(), current ? current->table().codePage() : 1250, queryComparison);
    }

    int fieldHandle(QStringView alias, QStringView name) const override
    {
        Cursor* c = resolve(alias);
        if (!c)
            return -1;
        const int f = c->fieldIndex(name.toString());
        if (f < 0)
            return -1;
        m_fields.push_back({c == m_current ? QString() : c->alias(), f});
        return int(m_fields.size()) - 1;
    }
    Value::Type fieldType(int h) const override
    {
        return cursorOf(m_fields[size_t(h)].alias).field(m_fields[size_t(h)].field).valueType();
    }
    int fieldWidth(int h) const override
    {
        return cursorOf(m_fields[size_t(h)].alias).field(m_fields[size_t(h)].field).width;
    }
    int fieldDecimals(int h) const override
    {
        return cursorOf(m_fields[size_t(h)].alias).field(m_fields[size_t(h)].field).decimals;
    }
    Value fieldValue(int h) const override
    {
        const auto& f = m_fields[size_t(h)];
        return cursorOf(f.alias).value(f.field);
    }

    int aliasHandle(QStringView alias) const override
    {
        Cursor* c = resolve(alias);
        if (!c)
            return -1;
        m_aliases.push_back(c == m_current ? QString() : c->alias());
        return int(m_aliases.size()) - 1;
    }
    qint64 recNo(int h) const override { return cursorOf(aliasOf(h)).recNo(); }
    bool isDeleted(int h) const override { return cursorOf(aliasOf(h)).isDeleted(); }
    const ExprSettings& settings() const override { return m_settings; }

private:
    struct FieldRef
    {
        QString alias; // "" = the current cursor
        int field;
    };

    Cursor* resolve(QStringView alias) const
    {
        if (alias.isEmpty())
            return m_current;
        if (m_current && alias.compare(m_current->alias(), Qt::CaseInsensitive) == 0)
            return m_current;
        return m_session.cursor(alias.toString());
    }
    QString aliasOf(int h) const { return h >= 0 && h < int(m_aliases.size()) ? m_aliases[size_t(h)] : QString(); }
    Cursor& cursorOf(const QString& alias) const
    {
        if (alias.isEmpty()) {
            if (!m_current)
                throw Error(err::AliasNotFound, QStringLiteral("Není vybrán žádný kurzor."));
            return *m_current;
        }
        return m_session.at(alias);
    }

    DataSession& m_session;
    Cursor* m_current;
    ExprSettings m_settings;
    mutable std::vector<FieldRef> m_fields;
    mutable std::vector<QString> m_aliases = {QString()};
};

class CompiledCursorExpression final : public CursorExpression
{
public:
    CompiledCursorExpression(const QString& text, DataSession& s, Cursor* current, bool query)
        : m_ctx(s, current, query), m_expr(Expr::compile(text, m_ctx))
    {
    }
    Value eval() const override { return m_expr.eval(m_ctx); }
    Value::Type resultType() const override { return m_expr.resultType(); }

private:
    SessionContext m_ctx;
    Expr m_expr;
};

} // namespace

bool CursorExpression::test() const
{
    const Value v = eval();
    return !v.isNull() && v.type() == Value::Type::Logical && v.toBool();
}

std::unique_ptr<CursorExpression> CursorExpression::compile(const QString& text, Cursor& cursor)
{
    return std::make_unique<CompiledCursorExpression>(text, cursor.session(), &cursor, false);
}

std::unique_ptr<CursorExpression> CursorExpression::compile(const QString& text, DataSession& session, Cursor* current,
                                                            bool queryComparison)
{
    return std::make_unique<CompiledCursorExpression>(text, session, current, queryComparison);
}

std::unique_ptr<ExprContext> makeCursorContext(Cursor& cursor)
{
    return std::make_unique<SessionContext>(cursor.session(), &cursor, false);
}

} // namespace xb
