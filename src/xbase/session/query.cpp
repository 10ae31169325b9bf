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
    if (v.isNull())
        return QStringLiteral("\x01");
    switch (v.type()) {
    case Value::Type::Character: {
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
        return QStringLiteral("D") + QString::number(v.toDate().isValid() ? v.toDate().toJulianDay() : 0);
    case Value::Type::DateTime:
        return QStringLiteral("T") + QString::number(v.toDateTime().julianDay) + QLatin1Char('.') +
               QString::number(v.toDateTime().msecs);
    case Value::Type::Logical: return v.toBool() ? QStringLiteral("LT") : QStringLiteral("LF");
    default: return QStringLiteral("B") + QString::fromLatin1(v.toBinary().toHex());
    }
}

struct Saved
{
    Cursor* cursor;
    qint64 recno;
    bool eof;
    bool bof;
};

void toEof(Cursor& c)
{
    c.goBottom();
    if (!c.eof())
        c.skip(1);
}

} // namespace

struct Query::Impl
{
    DataSession* session;
    QString from;
    struct Join
    {
        QString alias;
        QString left, right, condition;
        JoinKind kind;
    };
    std::vector<Join> joins;
    std::vector<QString> whereTexts;
    std::vector<Predicate> wherePreds;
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
        std::optional<ColumnDef> def;
    };
    std::vector<Column> columns;
    std::vector<QString> groups;
    bool distinct = false;
    std::vector<std::pair<QString, bool>> order;
};

Query::Query(DataSession& session) : d(std::make_unique<Impl>()) { d->session = &session; }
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
    d->columns.push_back({Impl::Column::Expr, expression, as, std::nullopt});
    return *this;
}

Query& Query::select(const QString& expression, const ColumnDef& def)
{
    d->columns.push_back({Impl::Column::Expr, expression, def.name, def});
    return *this;
}

Query& Query::count(const QString& as)
{
    d->columns.push_back({Impl::Column::Count, {}, as, std::nullopt});
    return *this;
}

Query& Query::sum(const QString& expression, const QString& as)
{
    d->columns.push_back({Impl::Column::Sum, expression, as, std::nullopt});
    return *this;
}

Query& Query::max(const QString& expression, const QString& as)
{
    d->columns.push_back({Impl::Column::Max, expression, as, std::nullopt});
    return *this;
}

Query& Query::min(const QString& expression, const QString& as)
{
    d->columns.push_back({Impl::Column::Min, expression, as, std::nullopt});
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
    d->order.emplace_back(column.trimmed().toUpper(), descending);
    return *this;
}

namespace {

int compareValues(const Value& a, const Value& b, const Collation* coll, const CodePage& cp)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull()) == 0 ? 0 : (a.isNull() ? -1 : 1);
    if (a.isNumber() && b.isNumber()) {
        const auto c = a.toDecimal() <=> b.toDecimal();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (a.type()) {
    case Value::Type::Character: {
        const QByteArray x = cp.encode(a.toString()), y = cp.encode(b.toString());
        if (coll && !coll->isMachine()) {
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
        int w = 1;
        for (const Value& v : values)
            w = std::max(w, int(v.toString().size()));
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

} // namespace

Cursor& Query::into(const QString& aliasIn, bool readOnly)
{
    DataSession& s = *d->session;
    const QString alias = aliasIn.trimmed().toUpper();
    if (d->from.isEmpty())
        throw Error(err::SyntaxError, QStringLiteral("Dotaz nemá zdrojový kurzor."));
    Cursor& from = s.at(d->from);
    std::vector<Cursor*> walked{&from};
    for (const auto& j : d->joins)
        walked.push_back(&s.at(j.alias));

    std::vector<Saved> saved;
    for (Cursor* c : walked)
        saved.push_back({c, c->recNo(), c->eof(), c->bof()});
    // The cursors walked go back where they stood. A cursor that cannot is never passed over in
    // silence: its failure is the query's error (or is named beside the query's own).
    auto restore = [&]() -> std::optional<Error> {
        std::optional<Error> failed;
        for (const Saved& sv : saved) {
            try {
                if (sv.eof || sv.recno <= 0)
                    toEof(*sv.cursor);
                else
                    sv.cursor->go(sv.recno);
            } catch (const Error& e) {
                if (!failed)
                    failed =
                        Error(e.number(), QStringLiteral("Ukazatel kurzoru %1 se nepodařilo vrátit na záznam %2: %3")
                                              .arg(sv.cursor->alias())
                                              .arg(sv.recno)
                                              .arg(e.message()));
            }
        }
        return failed;
    };

    auto compile = [&](const QString& text) { return CursorExpression::compile(text, s, &from, true); };

    // Output columns: without any, every field of the first cursor.
    std::vector<Impl::Column> columns = d->columns;
    if (columns.empty()) {
        for (int i = 0; i < from.fieldCount(); ++i)
            columns.push_back({Impl::Column::Expr, from.alias() + QLatin1Char('.') + from.fieldName(i),
                               from.fieldName(i), std::nullopt});
    }
    const bool aggregate = !d->groups.empty() || std::any_of(columns.begin(), columns.end(), [](const auto& c) {
        return c.kind != Impl::Column::Expr;
    });

    std::vector<std::unique_ptr<CursorExpression>> colExprs;
    std::vector<ColumnDef> fieldDefs(columns.size());
    std::vector<bool> fromField(columns.size(), false);
    for (size_t i = 0; i < columns.size(); ++i) {
        Impl::Column& c = columns[i];
        if (c.name.isEmpty()) {
            // A bare field names its column.
            const QString e = c.expression.trimmed();
            const int dot = std::max(e.lastIndexOf(QLatin1Char('.')), e.lastIndexOf(QLatin1String("->")) + 1);
            c.name = c.kind == Impl::Column::Count ? QStringLiteral("CNT")
                                                   : e.mid(dot + (dot > 0 && e[dot] == QLatin1Char('.') ? 1 : 0));
        }
        c.name = c.name.toUpper();
        colExprs.push_back(c.kind == Impl::Column::Count ? nullptr : compile(c.expression));
        if (c.def) {
            fieldDefs[i] = *c.def;
            fieldDefs[i].name = c.name;
            fromField[i] = true;
            continue;
        }
        if (c.kind == Impl::Column::Expr || c.kind == Impl::Column::Max || c.kind == Impl::Column::Min) {
            // The field's own type and width when the expression is a field.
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
            if (src && !e.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")))) {
                const int f = src->fieldIndex(e);
                if (f >= 0) {
                    const FieldDef& fd = src->field(f);
                    fieldDefs[i] = ColumnDef{c.name, fd.type, fd.width, fd.decimals, fd.nullable()};
                    fromField[i] = true;
                }
            }
        }
    }
    std::vector<std::unique_ptr<CursorExpression>> groupExprs;
    for (const QString& g : d->groups)
        groupExprs.push_back(compile(g));
    std::vector<std::unique_ptr<CursorExpression>> whereExprs;
    for (const QString& w : d->whereTexts)
        whereExprs.push_back(compile(w));
    struct JoinRun
    {
        Cursor* cursor;
        std::unique_ptr<CursorExpression> left, right, condition;
        QHash<QString, std::vector<qint64>> byKey;
        std::vector<qint64> rows;
        JoinKind kind;
    };
    std::vector<JoinRun> joins;

    std::vector<std::vector<Value>> out;
    struct Group
    {
        std::vector<Value> values;
        qint64 count = 0;
    };
    std::vector<Group> groups;
    QHash<QString, size_t> groupIndex;
    auto take = [&]() {
        for (const auto& w : whereExprs)
            if (!w->test())
                return;
        for (const auto& p : d->wherePreds)
            if (!p(s))
                return;
        if (!aggregate) {
            std::vector<Value> row;
            for (const auto& e : colExprs)
                row.push_back(e->eval());
            out.push_back(std::move(row));
            return;
        }
        QString key;
        for (const auto& g : groupExprs)
            key += keyOf(g->eval()) + QChar(0);
        auto it = groupIndex.find(key);
        size_t gi;
        if (it == groupIndex.end()) {
            gi = groups.size();
            groupIndex.insert(key, gi);
            Group g;
            for (size_t i = 0; i < columns.size(); ++i) {
                switch (columns[i].kind) {
                case Impl::Column::Count: g.values.push_back(Value(Decimal(0))); break;
                case Impl::Column::Sum: g.values.push_back(Value::null()); break;
                default: g.values.push_back(colExprs[i]->eval()); break;
                }
            }
            groups.push_back(std::move(g));
        } else {
            gi = *it;
        }
        Group& g = groups[gi];
        ++g.count;
        for (size_t i = 0; i < columns.size(); ++i) {
            Value& acc = g.values[i];
            switch (columns[i].kind) {
            case Impl::Column::Count: acc = Value(Decimal(g.count)); break;
            case Impl::Column::Sum: {
                const Value v = colExprs[i]->eval();
                if (v.isNull())
                    break;
                acc = acc.isNull() ? Value(v.toDecimal()) : Value(acc.toDecimal() + v.toDecimal());
                break;
            }
            case Impl::Column::Max:
            case Impl::Column::Min: {
                const Value v = colExprs[i]->eval();
                if (v.isNull())
                    break;
                const int c = compareValues(v, acc, nullptr, CodePage::windows1250());
                if (acc.isNull() || (columns[i].kind == Impl::Column::Max ? c > 0 : c < 0))
                    acc = v;
                break;
            }
            default: break;
            }
        }
    };

    try {
        for (const auto& j : d->joins) {
            JoinRun run;
            run.cursor = &s.at(j.alias);
            run.kind = j.kind;
            run.rows = run.cursor->visibleRecords();
            if (!j.condition.isEmpty()) {
                run.condition = compile(j.condition);
            } else {
                run.left = compile(j.left);
                run.right = CursorExpression::compile(j.right, s, run.cursor, true);
                for (qint64 r : run.rows) {
                    run.cursor->go(r);
                    run.byKey[keyOf(run.right->eval())].push_back(r);
                }
            }
            joins.push_back(std::move(run));
        }
        std::function<void(size_t)> walk = [&](size_t level) {
            if (level == joins.size()) {
                take();
                return;
            }
            JoinRun& j = joins[level];
            bool any = false;
            if (j.left) {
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
                    j.cursor->go(r);
                    if (!j.condition->test())
                        continue;
                    any = true;
                    walk(level + 1);
                }
            }
            if (!any && j.kind == JoinKind::Left) {
                toEof(*j.cursor);
                walk(level + 1);
            }
        };
        for (qint64 r : from.visibleRecords()) {
            from.go(r);
            walk(0);
        }
    } catch (const Error& e) {
        if (const auto failed = restore())
            throw Error(e.number(), e.message() + QStringLiteral(" ") + failed->message());
        throw;
    } catch (...) {
        if (const auto failed = restore())
            throw *failed;
        throw;
    }
    if (const auto failed = restore())
        throw *failed;

    if (aggregate) {
        if (groups.empty() && d->groups.empty()) {
            // One row for all, even over no rows.
            std::vector<Value> row;
            for (size_t i = 0; i < columns.size(); ++i)
                row.push_back(columns[i].kind == Impl::Column::Count ? Value(Decimal(0)) : Value::null());
            out.push_back(std::move(row));
        }
        for (Group& g : groups)
            out.push_back(std::move(g.values));
    }

    if (d->distinct) {
        std::vector<std::vector<Value>> unique;
        QHash<QString, bool> seen;
        for (auto& row : out) {
            QString k;
            for (const Value& v : row)
                k += keyOf(v) + QChar(0);
            if (seen.contains(k))
                continue;
            seen.insert(k, true);
            unique.push_back(std::move(row));
        }
        out = std::move(unique);
    }

    // Column definitions.
    std::vector<ColumnDef> defs;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (fromField[i] && columns[i].kind != Impl::Column::Count && columns[i].kind != Impl::Column::Sum) {
            defs.push_back(fieldDefs[i]);
            continue;
        }
        std::vector<Value> vals;
        vals.reserve(out.size());
        for (const auto& row : out)
            vals.push_back(row[i]);
        Value::Type declared = colExprs[i] ? colExprs[i]->resultType() : Value::Type::Numeric;
        if (columns[i].kind == Impl::Column::Count || columns[i].kind == Impl::Column::Sum)
            declared = Value::Type::Numeric;
        ColumnDef c = columnFor(columns[i].name, vals, declared);
        if (columns[i].kind == Impl::Column::Count) {
            c.type = 'N';
            c.width = 10;
            c.decimals = 0;
            c.nullable = false;
        } else if (columns[i].kind == Impl::Column::Sum && fromField[i] == false) {
            c.width = std::max(c.width, 18);
        }
        defs.push_back(c);
    }
    for (size_t i = 0; i < defs.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (defs[k].name == defs[i].name)
                defs[i].name = (defs[i].name.left(7) + QStringLiteral("_%1").arg(i + 1)).left(10);

    if (!d->order.empty()) {
        std::vector<std::pair<size_t, bool>> keys;
        for (const auto& entry : d->order) {
            const QString& name = entry.first;
            const bool desc = entry.second;
            auto it = std::find_if(defs.begin(), defs.end(), [&](const ColumnDef& c) { return c.name == name; });
            if (it == defs.end())
                throw Error(err::FieldNotFound, QStringLiteral("Sloupec %1 ve výsledku dotazu neexistuje.").arg(name));
            keys.emplace_back(size_t(it - defs.begin()), desc);
        }
        const Collation* coll = Collation::find(s.settings().collation, 1250);
        const CodePage& cp = CodePage::windows1250();
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            for (const auto& [i, desc] : keys) {
                const int c = compareValues(a[i], b[i], coll, cp);
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
    }

    Cursor& result = s.createCursor(alias, defs);
    for (auto& row : out) {
        Row r;
        r.values = std::move(row);
        for (size_t i = 0; i < r.values.size(); ++i) {
            Value& v = r.values[i];
            const char t = defs[i].type;
            if (v.isNull() && !defs[i].nullable)
                v = result.table().blankRow().values[i];
            else if (!v.isNull() && t == 'N' && v.type() != Value::Type::Numeric)
                v = Value(v.toDecimal());
        }
        result.appendRow(r);
    }
    result.setReadOnly(readOnly);
    result.goTop();
    s.select(alias);
    return result;
}

} // namespace xb
