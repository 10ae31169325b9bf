/*
 * Applies the defaults, rules and triggers of a container's table definition to rows of an open
 * table. For a new row, fillDefaults computes the missing values and validate then checks the
 * result; a changed row goes through validate with its stored version, and checkDelete runs the
 * delete trigger. Before an expression is evaluated, requireRunnable scans it for stored
 * procedures that cannot be run. A thread-local pointer tells newidcx() which field's default is
 * being computed, so that its ids can be checked against that field through idTaken.
 */
#include "xbase/dbc/dbcrules.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/error.h"
#include "xbase/expr/expr.h"
#include "xbase/dbf/field.h"
#include "xbase/dbc/newidcx.h"
#include "xbase/session/tablekeys.h"

#include <QRegularExpression>

#include <mutex>
#include <utility>

namespace xb {

namespace {

// Names of the functions an expression calls (outside string literals), lower case.
QStringList calledFunctions(const QString& expression)
{
    // String literals and their delimiters become blanks, so text that looks like a call is not
    // taken for one: in upper("f(x)") only upper is found. A bracket opens a literal that closes
    // with the other bracket.
    QString code;
    QChar quote;
    for (QChar c : expression) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            code += QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            code += QLatin1Char(' ');
        } else {
            code += c;
        }
    }
    static const QRegularExpression re(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*\\("));
    QStringList out;
    auto it = re.globalMatch(code);
    while (it.hasNext())
        out.append(it.next().captured(1).toLower());
    return out;
}

// A default of another number type stored in a field, as the runtime converts it on append.
Value toFieldType(const Value& v, Value::Type type)
{
    // Nulls, values already of the right type and non-numbers pass through untouched, so a default
    // that does not suit the field is left for later checks to judge.
    if (v.isNull() || v.type() == type || !v.isNumber())
        return v;
    switch (type) {
    case Value::Type::Numeric: return Value(v.toDecimal());
    case Value::Type::Integer: return Value::integer(v.toInt());
    case Value::Type::Double: return Value::dbl(v.toDouble());
    case Value::Type::Currency: return Value::currency(v.toCurrency());
    default: return v;
    }
}

// The field whose default is being evaluated, for newidcx().
struct IdTarget
{
    Table* table;
    int field;
};
// Points at an IdTarget on the stack of fillDefaults, so it may be set only while that frame is
// alive. Being per thread, it lets two threads fill defaults at once.
thread_local IdTarget* t_idTarget = nullptr;

} // namespace

void DbcRules::registerNativeFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ExprFunction fn;
        fn.minArgs = fn.maxArgs = 0;
        fn.resultType = Value::Type::Character;
        // Outside a default there is no field to check against; callers that insert with
        // explicit ids then retry on the uniqueness error.
        fn.call = [](const Value*, int, const ExprContext&) {
            // The pointer is read when newidcx() is called, not when it is registered, so one
            // registration serves every table.
            if (IdTarget* t = t_idTarget)
                return Value(NewIdcx::make([t](const QString& id) { return idTaken(*t->table, t->field, id); }));
            return Value(NewIdcx::make({}));
        };
        Expr::registerFunction(QStringLiteral("newidcx"), fn);
    });
}

DbcRules::DbcRules(DbcTable definition, const QList<StoredProcedure>& procedures) : m_def(std::move(definition))
{
    registerNativeFunctions();
    for (const StoredProcedure& p : procedures)
        m_procedures.insert(p.name.toLower());
}

const QSet<QString>& DbcRules::nativeProcedures()
{
    static const QSet<QString> names = {QStringLiteral("newidcx")};
    return names;
}

const DbcField* DbcRules::fieldDef(const Table& table, int field) const
{
    // Matching by position also works where the container's name differs from the one in the table
    // header, which has room for 11 bytes at most. The name lookup is the fallback when the counts
    // differ, since positions then prove nothing.
    if (m_def.fields.size() == table.fieldCount())
        return &m_def.fields[field];
    return m_def.field(table.field(field).name);
}

void DbcRules::requireRunnable(const QString& expression, const QString& where) const
{
    // Names are compared in lower case on both sides. A called name that is not a stored procedure
    // passes here and is left to the expression compiler.
    for (const QString& f : calledFunctions(expression)) {
        if (m_procedures.contains(f) && !nativeProcedures().contains(f))
            throw Error(err::TriggerFailed,
                        QStringLiteral("%1 tabulky %2 volá uloženou proceduru %3(), kterou program neprovádí.")
                            .arg(where, m_def.name, f));
    }
}

bool DbcRules::idTaken(Table& table, int field, const QString& id)
{
    // A tag on exactly this field without a FOR clause holds every row, deleted ones too.
    const QString fieldName = table.field(field).name;
    for (const QString& n : table.tagNames()) {
        CdxTag* t = table.tag(n);
        if (t && t->def().forExpression.trimmed().isEmpty() &&
            t->def().keyExpression.trimmed().compare(fieldName, Qt::CaseInsensitive) == 0 && t->isMaintainable()) {
            // The key is built from a blank row holding just the id, so it gets the same padding
            // and collation as the tag's own keys. Since the tag covers every row, its answer is
            // final and the scan below is not needed.
            Row probe = table.blankRow();
            probe.values[size_t(field)] = Value(id);
            return t->seek(CdxSeekKey{table.keyFor(*t, probe, 0), false}).found;
        }
    }
    // Without a usable tag each record is read in turn, so the cost grows with the table. The
    // stored text is trimmed before comparing because character fields are padded with blanks;
    // case matters here.
    const qint64 n = table.recordCount();
    for (qint64 r = 1; r <= n; ++r)
        if (table.readField(r, field).toString().trimmed() == id)
            return true;
    return false;
}

void DbcRules::fillDefaults(Table& table, Row& row)
{
    for (int i = 0; i < table.fieldCount(); ++i) {
        const DbcField* f = fieldDef(table, i);
        if (!f || f->defaultValue.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("Výchozí hodnota pole %1").arg(f->name);
        requireRunnable(f->defaultValue, where);
        // newidcx() in the default checks its ids against this field.
        IdTarget target{&table, i};
        // The previous target is put back on both the normal and the throwing path. Otherwise the
        // pointer would outlive target, and an enclosing default evaluation would lose its own
        // field.
        IdTarget* outer = std::exchange(t_idTarget, &target);
        try {
            // Fields are filled in table order and the row is passed as filled so far, so a
            // default can see the values computed for the fields before it.
            row.values[size_t(i)] =
                toFieldType(evaluate(f->defaultValue, table, row, i, where), table.fieldValueType(i));
        } catch (...) {
            t_idTarget = outer;
            throw;
        }
        t_idTarget = outer;
    }
}

void DbcRules::validate(Table& table, const Row& row, const Row* stored)
{
    // Field rules of the fields that change (every field of a new row), then the record rule.
    for (int i = 0; i < table.fieldCount(); ++i) {
        const DbcField* f = fieldDef(table, i);
        if (!f || f->ruleExpression.trimmed().isEmpty())
            continue;
        // An unchanged field is not checked again, so a row that already breaks a field rule can
        // still be saved when other fields are edited.
        if (stored && stored->values[size_t(i)] == row.values[size_t(i)])
            continue;
        const QString where = QStringLiteral("Pravidlo pole %1").arg(f->name);
        requireRunnable(f->ruleExpression, where);
        if (!evaluate(f->ruleExpression, table, row, i, where).toBool()) {
            QString text = QStringLiteral("Bylo porušeno pravidlo pole %1.").arg(f->name);
            if (!f->ruleText.trimmed().isEmpty()) {
                // The message is itself an expression and gets the same check. If it calls a
                // procedure that cannot be run, that error is thrown in place of the rule
                // violation.
                requireRunnable(f->ruleText, where);
                text = evaluate(f->ruleText, table, row, i, where).toString();
            }
            throw Error(err::FieldRuleViolated, text);
        }
    }
    if (!m_def.ruleExpression.trimmed().isEmpty()) {
        const QString where = QStringLiteral("Pravidlo záznamu");
        requireRunnable(m_def.ruleExpression, where);
        if (!evaluate(m_def.ruleExpression, table, row, -1, where).toBool()) {
            QString text = QStringLiteral("Bylo porušeno pravidlo záznamu tabulky %1.").arg(m_def.name);
            if (!m_def.ruleText.trimmed().isEmpty()) {
                requireRunnable(m_def.ruleText, where);
                text = evaluate(m_def.ruleText, table, row, -1, where).toString();
            }
            throw Error(err::RecordRuleViolated, text);
        }
    }
    // The trigger runs last, once the field and record rules have passed. A null stored row means
    // an insert.
    const QString& trigger = stored ? m_def.updateTrigger : m_def.insertTrigger;
    if (!trigger.trimmed().isEmpty()) {
        const QString where = stored ? QStringLiteral("Spouštěč při změně") : QStringLiteral("Spouštěč při vložení");
        requireRunnable(trigger, where);
        if (!evaluate(trigger, table, row, -1, where).toBool())
            throw Error(err::TriggerFailed, QStringLiteral("%1 tabulky %2 zamítl zápis.").arg(where, m_def.name));
    }
}

void DbcRules::checkDelete(Table& table, const Row& row)
{
    if (m_def.deleteTrigger.trimmed().isEmpty())
        return;
    const QString where = QStringLiteral("Spouštěč při výmazu");
    requireRunnable(m_def.deleteTrigger, where);
    if (!evaluate(m_def.deleteTrigger, table, row, -1, where).toBool())
        throw Error(err::TriggerFailed, QStringLiteral("%1 tabulky %2 zamítl výmaz.").arg(where, m_def.name));
}

Value DbcRules::evaluate(const QString& expression, Table& table, const Row& row, int, const QString& where)
{
    // Compiled at each use: a rules object serves every open copy of the table, and a table
    // compiled for may be closed by the next call.
    try {
        return RowExpression::compile(expression, table)->eval(row, 0);
    } catch (const Error& e) {
        // The error number is kept so that callers can still tell the cases apart; only the text
        // gains the place, the table and the expression.
        throw Error(e.number(),
                    QStringLiteral("%1 tabulky %2 (%3): %4").arg(where, m_def.name, expression, e.message()));
    }
}

} // namespace xb
