// xb::Query: joins, filters and groupings of a session's cursors into a named temporary cursor,
// built in C++ instead of from SQL text.
//
//   Query(session).from("DATA").join("R_PLOCHY", "data.idc", "r_plochy.idc_data")
//       .where("data.rok = 2008").select("data.idc", "idc").sum("r_plochy.plocha", "plocha")
//       .groupBy("data.idc").orderBy("idc").into("C_PLOCHY");
//
// Expressions see every cursor of the session by alias; while a query evaluates, the cursors it
// walks stand on the rows being combined, and they are put back where they were afterwards. Rows
// hidden by a cursor's filter or by the deleted setting take no part. Text comparison inside
// queries is over the length of the shorter text.
#pragma once

#include "xbase/session/datasession.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace xb {

class Query
{
public:
    enum class JoinKind
    {
        Inner,
        Left
    };
    using Predicate = std::function<bool(DataSession&)>;

    explicit Query(DataSession& session);
    ~Query();

    // The first cursor: its visible rows in its current order.
    Query& from(const QString& alias);
    // Each row so far is combined with the rows of `alias` whose `rightExpr` equals `leftExpr`
    // (both evaluated as exact values). A left join keeps rows without a partner, the partner's
    // fields then empty.
    Query& join(const QString& alias, const QString& leftExpr, const QString& rightExpr,
                JoinKind kind = JoinKind::Inner);
    // Join on any condition over both sides (a nested walk).
    Query& joinWhere(const QString& alias, const QString& condition, JoinKind kind = JoinKind::Inner);

    // Conditions on the combined rows; several are all required.
    Query& where(const QString& condition);
    Query& where(Predicate predicate);

    // Output columns. Without any, every field of the first cursor. A column's type and width
    // come from the field when the expression is a bare field, otherwise from the values; `def`
    // fixes them.
    Query& select(const QString& expression, const QString& as = {});
    Query& select(const QString& expression, const ColumnDef& def);
    // Aggregates (with groupBy: per group; without: one row for all).
    Query& count(const QString& as);
    Query& sum(const QString& expression, const QString& as);
    Query& max(const QString& expression, const QString& as);
    Query& min(const QString& expression, const QString& as);
    Query& groupBy(const QString& expression);
    Query& distinct();
    // Ordering of the result by an output column (several calls: later ones break ties).
    Query& orderBy(const QString& column, bool descending = false);

    // Runs the query into a new temporary cursor of the session (one already open under that
    // alias is closed first); the result is selected and positioned at its first row.
    Cursor& into(const QString& alias, bool readOnly = false);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xb
