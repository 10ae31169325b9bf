/*
 * Runs a select over the session's cursors and leaves the rows in a new result cursor. The builder
 * calls on Query only fill a QuerySpec; no alias or expression in it is looked up until into(),
 * which hands the spec to a fresh QueryRun, so one query can be run again. The run moves the
 * session's own cursors in nested loops and evaluates expressions where they stand, copying the
 * values into m_out at once. Positions saved at the start are restored when the scan ends.
 * Grouping results, distinct, column definitions and order then work on m_out, whose values run
 * parallel to m_columns and to the result's definitions.
 */
#include "xbase/session/query.h"

#include "xbase/cdx/collation.h"
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/cursorexpr.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace xb {

namespace {

// Join and group keys: equal values give equal keys (texts without trailing blanks, numbers by
// value whatever their type).
QString keyOf(const Value& v)
{
    // Every null gets this one key, so nulls fall into one group and count as duplicates of each
    // other. The keys below start with a letter, so none can equal it.
    if (v.isNull())
        return QStringLiteral("\x01");
    // The leading letter keeps kinds apart: the text "1" gives C1 and the number 1 gives N1. The
    // number types share N, so an integer key can meet a numeric one.
    switch (v.type()) {
    case Value::Type::Character: {
        // The blanks go because a fixed-width field is padded: "AB" from one table and "AB   "
        // from a wider field both give CAB.
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return QStringLiteral("C") + s;
    }
    case Value::Type::Numeric:
    case Value::Type::Integer:
    case Value::Type::Currency:
    case Value::Type::Double:
        return QStringLiteral("N") + QString::fromStdString(v.toDecimal().normalized().toString());
    case Value::Type::Date:
        // All empty dates share D0.
        return QStringLiteral("D") + QString::number(v.toDate().isValid() ? v.toDate().toJulianDay() : 0);
    case Value::Type::DateTime:
        // The dot keeps the two numbers apart; without it day 1 with 23 ms and day 12 with 3 ms
        // would both read 123.
        return QStringLiteral("T") + QString::number(v.toDateTime().julianDay) + QLatin1Char('.') +
               QString::number(v.toDateTime().msecs);
    case Value::Type::Logical: return v.toBool() ? QStringLiteral("LT") : QStringLiteral("LF");
    default: return QStringLiteral("B") + QString::fromLatin1(v.toBinary().toHex());
    }
}

// Where a cursor stood before the run. End of file is kept as a flag of its own, since a record
// number alone does not tell restorePositions to go there.
struct Saved
{
    Cursor* cursor;
    qint64 recno;
    bool eof;
    bool bof;
};

// Steps one past the last row, unless goBottom already ended at end of file and there is nothing
// to step over.
void toEof(Cursor& c)
{
    c.goBottom();
    if (!c.eof())
        c.skip(1);
}

// What the builder calls gathered; a run reads it and never changes it.
struct JoinSpec
{
    // A join has either left and right filled (a key join) or condition (a condition join).
    // prepareJoins tells them apart by whether condition is empty.
    QString alias;
    QString left, right, condition;
    Query::JoinKind kind;
};

struct Column
{
    enum Kind
    {
        Expr,
        Count,
        Sum,
        Max,
        Min
    } kind = Expr;
    QString expression;
    QString name;
    // Set only by the select() that takes a definition. It then wins over both the source field's
    // definition and the computed one.
    std::optional<ColumnDef> def;
};

struct QuerySpec
{
    QString from;
    std::vector<JoinSpec> joins;
    std::vector<QString> whereTexts;
    std::vector<Query::Predicate> wherePreds;
    std::vector<Column> columns;
    std::vector<QString> groups;
    bool distinct = false;
    // Sort keys, the most significant first; true means descending.
    std::vector<std::pair<QString, bool>> order;
};

} // namespace

// Deriving from QuerySpec lets into() pass *d straight to QueryRun, which sees the spec as const
// and without the session pointer.
struct Query::Impl : QuerySpec
{
    DataSession* session;
};

Query::Query(DataSession& session) : d(std::make_unique<Impl>()) { d->session = &session; }
// Defined here because the unique_ptr needs the complete Impl to delete it, and Impl is complete
// only in this source file.
Query::~Query() = default;

Query& Query::from(const QString& alias)
{
    d->from = alias.trimmed().toUpper();
    return *this;
}

Query& Query::join(const QString& alias, const QString& leftExpr, const QString& rightExpr, JoinKind kind)
{
    d->joins.push_back({alias.trimmed().toUpper(), leftExpr, rightExpr, {}, kind});
    return *this;
}

Query& Query::joinWhere(const QString& alias, const QString& condition, JoinKind kind)
{
    d->joins.push_back({alias.trimmed().toUpper(), {}, {}, condition, kind});
    return *this;
}

Query& Query::where(const QString& condition)
{
    // Conditions add up: a row must meet every text and every predicate given, whatever the order
    // of the calls.
    d->whereTexts.push_back(condition);
    return *this;
}

Query& Query::where(Predicate predicate)
{
    d->wherePreds.push_back(std::move(predicate));
    return *this;
}

Query& Query::select(const QString& expression, const QString& as)
{
    d->columns.push_back({Column::Expr, expression, as, std::nullopt});
    return *this;
}

Query& Query::select(const QString& expression, const ColumnDef& def)
{
    d->columns.push_back({Column::Expr, expression, def.name, def});
    return *this;
}

Query& Query::count(const QString& as)
{
    d->columns.push_back({Column::Count, {}, as, std::nullopt});
    return *this;
}

Query& Query::sum(const QString& expression, const QString& as)
{
    d->columns.push_back({Column::Sum, expression, as, std::nullopt});
    return *this;
}

Query& Query::max(const QString& expression, const QString& as)
{
    d->columns.push_back({Column::Max, expression, as, std::nullopt});
    return *this;
}

Query& Query::min(const QString& expression, const QString& as)
{
    d->columns.push_back({Column::Min, expression, as, std::nullopt});
    return *this;
}

Query& Query::groupBy(const QString& expression)
{
    d->groups.push_back(expression);
    return *this;
}

Query& Query::distinct()
{
    d->distinct = true;
    return *this;
}

Query& Query::orderBy(const QString& column, bool descending)
{
    // Upper case because plan() turns the output names to upper case and sortRows compares the two
    // exactly.
    d->order.emplace_back(column.trimmed().toUpper(), descending);
    return *this;
}

namespace {

// Three-way comparison for the sort and for max and min. Apart from nulls and numbers, the type of
// a alone chooses the branch, so both values are expected to be of one type, as the values of one
// column normally are.
int compareValues(const Value& a, const Value& b, const Collation* coll, const CodePage& cp)
{
    // Two nulls are equal, and a null comes before any value: first in ascending order, last in
    // descending.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull()) == 0 ? 0 : (a.isNull() ? -1 : 1);
    // Number types may be mixed; they are compared as decimals, so this has to come before the
    // switch on the type of a.
    if (a.isNumber() && b.isNumber()) {
        const auto c = a.toDecimal() <=> b.toDecimal();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (a.type()) {
    case Value::Type::Character: {
        const QByteArray x = cp.encode(a.toString()), y = cp.encode(b.toString());
        if (coll && !coll->isMachine()) {
            // Both keys are asked for at one length, taken from the longer text: texts of 5 and 8
            // bytes both get keys of length 16, so the keys compare position by position.
            const int len = int(std::max(x.size(), y.size())) * 2;
            const QByteArray kx = coll->key(x, len), ky = coll->key(y, len);
            return kx < ky ? -1 : (kx > ky ? 1 : 0);
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Value::Type::Date: return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    case Value::Type::DateTime: {
        const auto c = a.toDateTime() <=> b.toDateTime();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::Logical: return int(a.toBool()) - int(b.toBool());
    default: return a.toBinary() < b.toBinary() ? -1 : (a.toBinary() > b.toBinary() ? 1 : 0);
    }
}

// The narrowest column that holds every value of a computed column.
ColumnDef columnFor(const QString& name, const std::vector<Value>& values, Value::Type declared)
{
    // The first value that is not null decides the type. The declared type is left only when there
    // are no rows or all the values are null.
    Value::Type t = declared;
    for (const Value& v : values)
        if (!v.isNull() && v.type() != Value::Type::Null) {
            t = v.type();
            break;
        }
    ColumnDef c;
    c.name = name;
    bool anyNull = false;
    for (const Value& v : values)
        anyNull = anyNull || v.isNull();
    c.nullable = anyNull;
    switch (t) {
    case Value::Type::Numeric: {
        // Two passes, because the width depends on the scale all values share. For 1.25 and 100
        // the first pass finds scale 2; the second measures 100 as 100.00, which is 6 characters,
        // so the column becomes N(6,2). The point and a minus sign are part of the measured text.
        int scale = 0, digits = 1;
        for (const Value& v : values) {
            if (v.isNull())
                continue;
            const Decimal dv = v.toDecimal();
            scale = std::max(scale, dv.scale());
        }
        for (const Value& v : values) {
            if (v.isNull())
                continue;
            const std::string s = v.toDecimal().withScale(scale).toString();
            digits = std::max(digits, int(s.size()));
        }
        c.type = 'N';
        // With at most 18 decimals, decimals + 2 never exceeds the limit of 20 on the next line,
        // so there is always room for a digit and the point before them.
        c.decimals = std::min(scale, 18);
        c.width = std::min(20, std::max(digits + (scale == 0 ? 0 : 0), c.decimals + 2));
        break;
    }
    case Value::Type::Integer: c.type = 'I'; break;
    case Value::Type::Double:
        c.type = 'B';
        c.decimals = 2;
        break;
    case Value::Type::Currency: c.type = 'Y'; break;
    case Value::Type::Date: c.type = 'D'; break;
    case Value::Type::DateTime: c.type = 'T'; break;
    case Value::Type::Logical: c.type = 'L'; break;
    case Value::Type::Binary: c.type = 'W'; break;
    default: {
        // Starts at 1 so that a column of empty texts, or one without rows, still has a width.
        int w = 1;
        for (const Value& v : values)
            w = std::max(w, int(v.toString().size()));
        // A character field holds at most 254, so one longer text turns the whole column into a
        // memo.
        if (w > 254) {
            c.type = 'M';
        } else {
            c.type = 'C';
            c.width = w;
        }
        break;
    }
    }
    return c;
}

// A column named after its bare field (or CNT for a count) when the caller gave no name.
QString defaultName(const Column& c)
{
    const QString e = c.expression.trimmed();
    const int dot = std::max(e.lastIndexOf(QLatin1Char('.')), e.lastIndexOf(QLatin1String("->")) + 1);
    return c.kind == Column::Count ? QStringLiteral("CNT")
                                   : e.mid(dot + (dot > 0 && e[dot] == QLatin1Char('.') ? 1 : 0));
}

// The field's own type and width when the expression is a bare field of some cursor.
std::optional<ColumnDef> fieldColumn(const Column& c, DataSession& s, Cursor& from)
{
    // Splits ITEMS->QTY or ITEMS.QTY into alias and field; a name without an alias is looked up in
    // the query's first cursor. The result carries the output name with the field's type, width,
    // decimals and nullability.
    QString e = c.expression.trimmed();
    QString al;
    const int arrow = e.indexOf(QLatin1String("->"));
    const int dot = e.indexOf(QLatin1Char('.'));
    if (arrow > 0) {
        al = e.left(arrow);
        e = e.mid(arrow + 2);
    } else if (dot > 0) {
        al = e.left(dot);
        e = e.mid(dot + 1);
    }
    Cursor* src = al.isEmpty() ? &from : s.cursor(al);
    // Anything but letters, digits and underscores means a computed expression: QTY+1 is refused
    // here and gets its column from its values instead.
    if (!src || e.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))))
        return std::nullopt;
    const int f = src->fieldIndex(e);
    if (f < 0)
        return std::nullopt;
    const FieldDef& fd = src->field(f);
    return ColumnDef{c.name, fd.type, fd.width, fd.decimals, fd.nullable()};
}

// The cursors walked go back where they stood. A cursor that cannot is never passed over in
// silence: its failure is returned for the query to raise.
std::optional<Error> restorePositions(const std::vector<Saved>& saved)
{
    // A failure does not end the loop: the remaining cursors are still put back, and the first
    // error is the one reported.
    std::optional<Error> failed;
    for (const Saved& sv : saved) {
        try {
            if (sv.eof || sv.recno <= 0)
                toEof(*sv.cursor);
            else
                sv.cursor->go(sv.recno);
        } catch (const Error& e) {
            if (!failed)
                failed = Error(e.number(), QStringLiteral("Ukazatel kurzoru %1 se nepodařilo vrátit na záznam %2: %3")
                                               .arg(sv.cursor->alias())
                                               .arg(sv.recno)
                                               .arg(e.message()));
        }
    }
    return failed;
}

// One run of a query, step by step: plan (columns and compiled expressions), scan (the first
// cursor's rows, each through the joins), join (partners by key or by condition), group
// (aggregates per group, distinct rows), then the result's columns, its order, and the result
// cursor itself.
class QueryRun
{
public:
    QueryRun(const QuerySpec& spec, DataSession& s);
    Cursor& into(const QString& alias, bool readOnly);

private:
    struct JoinRun
    {
        Cursor* cursor;
        // A key join has left and right, a condition join only condition. walk() chooses its
        // branch by whether left is set.
        std::unique_ptr<CursorExpression> left, right, condition;
        // Key of the right expression to the partner's record numbers, in the order visibleRecords
        // gave them. Stays empty for a condition join.
        QHash<QString, std::vector<qint64>> byKey;
        std::vector<qint64> rows;
        Query::JoinKind kind;
    };
    struct Group
    {
        // One running value per output column, at the same index as in m_columns.
        std::vector<Value> values;
        qint64 count = 0;
    };

    std::unique_ptr<CursorExpression> compile(const QString& text)
    {
        return CursorExpression::compile(text, m_s, m_from, true);
    }
    void plan();
    void scan();
    void prepareJoins();
    void walk(size_t level);
    void take();
    void accumulate();
    void finishGroups();
    void dropDuplicates();
    std::vector<ColumnDef> resultColumns() const;
    void sortRows(const std::vector<ColumnDef>& defs);
    Cursor& write(const QString& alias, const std::vector<ColumnDef>& defs, bool readOnly);

    // A reference, not a copy: the Query must outlive the run.
    const QuerySpec& m_spec;
    DataSession& m_s;
    Cursor* m_from;
    std::vector<Cursor*> m_walked;
    std::vector<Saved> m_saved; // where the walked cursors stood before the run

    // The plan.
    std::vector<Column> m_columns;
    bool m_aggregate = false;
    // These three vectors have one entry per column of m_columns. A count has a null expression,
    // so the indexes stay aligned.
    std::vector<std::unique_ptr<CursorExpression>> m_colExprs;
    std::vector<ColumnDef> m_fieldDefs;
    // True when m_fieldDefs at that index is to be used as it stands; otherwise the definition is
    // worked out from the values.
    std::vector<bool> m_fromField;
    std::vector<std::unique_ptr<CursorExpression>> m_groupExprs;
    std::vector<std::unique_ptr<CursorExpression>> m_whereExprs;

    std::vector<JoinRun> m_joins;
    std::vector<std::vector<Value>> m_out;
    std::vector<Group> m_groups;
    // Group key to an index into m_groups. An index stays good when the vector grows; a pointer
    // would not.
    QHash<QString, size_t> m_groupIndex;
};

QueryRun::QueryRun(const QuerySpec& spec, DataSession& s) : m_spec(spec), m_s(s)
{
    if (spec.from.isEmpty())
        throw Error(err::SyntaxError, QStringLiteral("Dotaz nemá zdrojový kurzor."));
    m_from = &s.at(spec.from);
    m_walked.push_back(m_from);
    for (const auto& j : spec.joins)
        m_walked.push_back(&s.at(j.alias));
    // Taken before any step of the run can move a cursor; scan() returns to these positions on
    // success and on failure.
    for (Cursor* c : m_walked)
        m_saved.push_back({c, c->recNo(), c->eof(), c->bof()});
}

// The order matters: the definitions are worked out from the final rows, the sort finds its
// columns by the final names, and the result cursor is created last, so an unknown sort column
// fails before any cursor is made.
Cursor& QueryRun::into(const QString& alias, bool readOnly)
{
    plan();
    scan();
    finishGroups();
    dropDuplicates();
    const std::vector<ColumnDef> defs = resultColumns();
    sortRows(defs);
    return write(alias, defs, readOnly);
}

// Output columns (without any, every field of the first cursor), their names, the types taken
// from fields, and every expression compiled before a cursor moves.
void QueryRun::plan()
{
    // A copy, because names are filled in and changed here while the spec must stay as it was for
    // the next run.
    m_columns = m_spec.columns;
    if (m_columns.empty()) {
        for (int i = 0; i < m_from->fieldCount(); ++i)
            m_columns.push_back({Column::Expr, m_from->alias() + QLatin1Char('.') + m_from->fieldName(i),
                                 m_from->fieldName(i), std::nullopt});
    }
    // One aggregate column is enough: without groupBy all rows then form a single group.
    m_aggregate = !m_spec.groups.empty() ||
                  std::any_of(m_columns.begin(), m_columns.end(), [](const auto& c) { return c.kind != Column::Expr; });

    m_fieldDefs.assign(m_columns.size(), ColumnDef{});
    m_fromField.assign(m_columns.size(), false);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        if (c.name.isEmpty())
            c.name = defaultName(c);
        // Must come before fieldColumn, which copies this name into the definition.
        c.name = c.name.toUpper();
        m_colExprs.push_back(c.kind == Column::Count ? nullptr : compile(c.expression));
        if (c.def) {
            m_fieldDefs[i] = *c.def;
            m_fieldDefs[i].name = c.name;
            m_fromField[i] = true;
            continue;
        }
        // A maximum or minimum is one of the field's own values, so it fits the field's
        // definition. A sum is left out: three values of 999 fit N(3), their total 2997 does not.
        if (c.kind == Column::Expr || c.kind == Column::Max || c.kind == Column::Min) {
            if (auto def = fieldColumn(c, m_s, *m_from)) {
                m_fieldDefs[i] = *def;
                m_fromField[i] = true;
            }
        }
    }
    for (const QString& g : m_spec.groups)
        m_groupExprs.push_back(compile(g));
    for (const QString& w : m_spec.whereTexts)
        m_whereExprs.push_back(compile(w));
}

// Every visible row of the first cursor through the joins; the cursors walked go back where they
// stood before the run, whatever happens.
void QueryRun::scan()
{
    try {
        // Join expressions are compiled in here, after some cursors may already have moved, so
        // this call has to be inside the try for the positions to be restored when it fails.
        prepareJoins();
        for (qint64 r : m_from->visibleRecords()) {
            m_from->go(r);
            walk(0);
        }
    } catch (const Error& e) {
        // The query's own error keeps its number; a failed restore only adds its message to it.
        if (const auto failed = restorePositions(m_saved))
            throw Error(e.number(), e.message() + QStringLiteral(" ") + failed->message());
        throw;
    } catch (...) {
        if (const auto failed = restorePositions(m_saved))
            throw *failed;
        throw;
    }
    if (const auto failed = restorePositions(m_saved))
        throw *failed;
}

// A join on keys hashes its partner's visible rows by the right-hand key once; a join on a
// condition keeps the rows to walk for each row so far.
void QueryRun::prepareJoins()
{
    for (const auto& j : m_spec.joins) {
        JoinRun run;
        run.cursor = &m_s.at(j.alias);
        run.kind = j.kind;
        run.rows = run.cursor->visibleRecords();
        if (!j.condition.isEmpty()) {
            run.condition = compile(j.condition);
        } else {
            run.left = compile(j.left);
            // Compiled against the partner, not m_from, because it is evaluated here while only
            // the partner is being moved.
            run.right = CursorExpression::compile(j.right, m_s, run.cursor, true);
            for (qint64 r : run.rows) {
                run.cursor->go(r);
                // Rows with equal keys collect under one entry, so duplicates in the partner each
                // give a combined row later.
                run.byKey[keyOf(run.right->eval())].push_back(r);
            }
        }
        m_joins.push_back(std::move(run));
    }
}

// Stands each joined cursor on each partner of the row so far in turn (a left join without one on
// its end of file), and takes the combined row at the last level.
void QueryRun::walk(size_t level)
{
    // Depth equals the number of joins placed so far. A row with 2 partners in the first join,
    // each with 3 in the second, reaches take() 6 times.
    if (level == m_joins.size()) {
        take();
        return;
    }
    JoinRun& j = m_joins[level];
    // Counts partners found, not rows kept. When a partner exists but take() refuses the combined
    // row, a left join adds no row on end of file in its place.
    bool any = false;
    if (j.left) {
        // Evaluated with the first cursor and the joins before this one in position. A key or
        // condition that names a later join would read wherever that cursor happens to stand.
        auto it = j.byKey.find(keyOf(j.left->eval()));
        if (it != j.byKey.end()) {
            for (qint64 r : *it) {
                j.cursor->go(r);
                any = true;
                walk(level + 1);
            }
        }
    } else {
        for (qint64 r : j.rows) {
            // The partner has to stand on the row before the test, since the condition reads its
            // fields from there.
            j.cursor->go(r);
            if (!j.condition->test())
                continue;
            any = true;
            walk(level + 1);
        }
    }
    if (!any && j.kind == Query::JoinKind::Left) {
        toEof(*j.cursor);
        walk(level + 1);
    }
}

// A combined row that meets every condition becomes an output row, or counts into its group.
void QueryRun::take()
{
    // Runs after the joins, so it also sees the rows a left join made with its partner on end of
    // file, and may drop them. A condition on the join itself would keep them.
    for (const auto& w : m_whereExprs)
        if (!w->test())
            return;
    for (const auto& p : m_spec.wherePreds)
        if (!p(m_s))
            return;
    if (m_aggregate) {
        accumulate();
        return;
    }
    std::vector<Value> row;
    // No expression is null here: only a count has none, and a count makes the query an aggregate
    // one, which returned above.
    for (const auto& e : m_colExprs)
        row.push_back(e->eval());
    m_out.push_back(std::move(row));
}

// Adds the present combined row to its group, making the group on its first row. Groups therefore
// come out in the order their keys were first met.
void QueryRun::accumulate()
{
    QString key;
    // The zero character closes each part: "A","BC" and "AB","C" give different keys. Without
    // groupBy the key is empty for every row, which is what puts all rows in one group.
    for (const auto& g : m_groupExprs)
        key += keyOf(g->eval()) + QChar(0);
    auto it = m_groupIndex.find(key);
    size_t gi;
    if (it == m_groupIndex.end()) {
        gi = m_groups.size();
        m_groupIndex.insert(key, gi);
        Group g;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            switch (m_columns[i].kind) {
            case Column::Count: g.values.push_back(Value(Decimal(0))); break;
            case Column::Sum: g.values.push_back(Value::null()); break;
            // A plain column keeps the value of the group's first row; the loop below does not
            // touch it. A maximum or minimum starts from that row too, and comparing it with
            // itself changes nothing.
            default: g.values.push_back(m_colExprs[i]->eval()); break;
            }
        }
        m_groups.push_back(std::move(g));
    } else {
        gi = *it;
    }
    // Taken only after the push_back above, which may move the groups in memory.
    Group& g = m_groups[gi];
    ++g.count;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Value& acc = g.values[i];
        switch (m_columns[i].kind) {
        case Column::Count: acc = Value(Decimal(g.count)); break;
        case Column::Sum: {
            const Value v = m_colExprs[i]->eval();
            // Nulls are left out: 2, null, 3 sums to 5, and a group of nulls only stays null. A
            // count still counts those rows.
            if (v.isNull())
                break;
            acc = acc.isNull() ? Value(v.toDecimal()) : Value(acc.toDecimal() + v.toDecimal());
            break;
        }
        case Column::Max:
        case Column::Min: {
            const Value v = m_colExprs[i]->eval();
            if (v.isNull())
                break;
            // No collation is passed, so the maximum and minimum of texts go by their Windows-1250
            // bytes, while sortRows uses the session's collation.
            const int c = compareValues(v, acc, nullptr, CodePage::windows1250());
            if (acc.isNull() || (m_columns[i].kind == Column::Max ? c > 0 : c < 0))
                acc = v;
            break;
        }
        default: break;
        }
    }
}

void QueryRun::finishGroups()
{
    if (!m_aggregate)
        return;
    // Only a query without groupBy gets this row; with groupBy, no input rows give no output rows.
    if (m_groups.empty() && m_spec.groups.empty()) {
        // One row for all, even over no rows.
        std::vector<Value> row;
        for (size_t i = 0; i < m_columns.size(); ++i)
            row.push_back(m_columns[i].kind == Column::Count ? Value(Decimal(0)) : Value::null());
        m_out.push_back(std::move(row));
    }
    for (Group& g : m_groups)
        m_out.push_back(std::move(g.values));
}

// The first of equal rows stays, in its place. Equality is that of keyOf, so rows that differ only
// in trailing blanks are duplicates.
void QueryRun::dropDuplicates()
{
    if (!m_spec.distinct)
        return;
    std::vector<std::vector<Value>> unique;
    QHash<QString, bool> seen;
    for (auto& row : m_out) {
        QString k;
        for (const Value& v : row)
            k += keyOf(v) + QChar(0);
        if (seen.contains(k))
            continue;
        seen.insert(k, true);
        unique.push_back(std::move(row));
    }
    m_out = std::move(unique);
}

// A field keeps its definition; a computed column gets the narrowest one that holds its values.
// Names repeated get a number.
std::vector<ColumnDef> QueryRun::resultColumns() const
{
    std::vector<ColumnDef> defs;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column::Kind kind = m_columns[i].kind;
        if (m_fromField[i] && kind != Column::Count && kind != Column::Sum) {
            defs.push_back(m_fieldDefs[i]);
            continue;
        }
        std::vector<Value> vals;
        vals.reserve(m_out.size());
        for (const auto& row : m_out)
            vals.push_back(row[i]);
        // Matters only when no row gives a value to take the type from; a count has no expression
        // to ask.
        Value::Type declared = m_colExprs[i] ? m_colExprs[i]->resultType() : Value::Type::Numeric;
        if (kind == Column::Count || kind == Column::Sum)
            declared = Value::Type::Numeric;
        ColumnDef c = columnFor(m_columns[i].name, vals, declared);
        if (kind == Column::Count) {
            c.type = 'N';
            c.width = 10;
            c.decimals = 0;
            c.nullable = false;
        } else if (kind == Column::Sum && m_fromField[i] == false) {
            // Leaves room for totals: a single sum of 12.5 would otherwise give a column only 4
            // wide.
            c.width = std::max(c.width, 18);
        }
        defs.push_back(c);
    }
    // Compares each name with those before it, so the first keeps its name. A second QTY in column
    // 2 becomes QTY_2, and a repeated DESCRIPTIO in column 4 becomes DESCRIP_4, within 10
    // characters.
    for (size_t i = 0; i < defs.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (defs[k].name == defs[i].name)
                defs[i].name = (defs[i].name.left(7) + QStringLiteral("_%1").arg(i + 1)).left(10);
    return defs;
}

// By output columns in the session's collation; rows equal on every key keep their order.
void QueryRun::sortRows(const std::vector<ColumnDef>& defs)
{
    if (m_spec.order.empty())
        return;
    std::vector<std::pair<size_t, bool>> keys;
    // Names are resolved to indexes before sorting. Only output columns can be sorted by; a source
    // field that was not selected raises the error.
    for (const auto& [name, desc] : m_spec.order) {
        auto it = std::find_if(defs.begin(), defs.end(), [&](const ColumnDef& c) { return c.name == name; });
        if (it == defs.end())
            throw Error(err::FieldNotFound, QStringLiteral("Sloupec %1 ve výsledku dotazu neexistuje.").arg(name));
        keys.emplace_back(size_t(it - defs.begin()), desc);
    }
    const Collation* coll = Collation::find(m_s.settings().collation, 1250);
    const CodePage& cp = CodePage::windows1250();
    // Later keys are asked only when the earlier ones tie. Descending swaps the test instead of
    // negating it, so equal rows give false both ways, as stable_sort requires.
    std::stable_sort(m_out.begin(), m_out.end(), [&](const auto& a, const auto& b) {
        for (const auto& [i, desc] : keys) {
            const int c = compareValues(a[i], b[i], coll, cp);
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
}

// Empty values in columns that hold no nulls become the column's blank.
Cursor& QueryRun::write(const QString& alias, const std::vector<ColumnDef>& defs, bool readOnly)
{
    Cursor& result = m_s.createCursor(alias, defs);
    for (auto& row : m_out) {
        Row r;
        // Moves the values out of m_out, so a QueryRun can be used only once.
        r.values = std::move(row);
        for (size_t i = 0; i < r.values.size(); ++i) {
            Value& v = r.values[i];
            // A minimum over no rows is null although its field may not allow nulls; such a value
            // takes the blank of its column. An integer, currency or double value bound for an N
            // column is turned into a decimal first.
            const char t = defs[i].type;
            if (v.isNull() && !defs[i].nullable)
                v = result.table().blankRow().values[i];
            else if (!v.isNull() && t == 'N' && v.type() != Value::Type::Numeric)
                v = Value(v.toDecimal());
        }
        result.appendRow(r);
    }
    // Set after the rows are in, since the loop above still appends to this cursor. The result is
    // left on its first row and selected in the session.
    result.setReadOnly(readOnly);
    result.goTop();
    m_s.select(alias);
    return result;
}

} // namespace

Cursor& Query::into(const QString& alias, bool readOnly)
{
    return QueryRun(*d, *d->session).into(alias.trimmed().toUpper(), readOnly);
}

} // namespace xb
