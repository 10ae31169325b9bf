// Expressions over a cursor's current row (filters, locate conditions, query expressions):
// fields of the cursor by name, other cursors of its session by alias. Used by Cursor and Query.
#pragma once

#include "xbase/dbf/value.h"

#include <QString>
#include <functional>
#include <memory>

namespace xb {

class Cursor;
class DataSession;
class ExprContext;

// A compiled expression evaluated against the cursors as they stand.
class CursorExpression
{
public:
    virtual ~CursorExpression() = default;
    virtual Value eval() const = 0;
    virtual Value::Type resultType() const = 0;
    // True only for a logical true (null and false are false).
    bool test() const;

    // Compiled over `cursor` (its fields without an alias) within its session.
    static std::unique_ptr<CursorExpression> compile(const QString& text, Cursor& cursor);
    // Compiled over a session: fields need an alias unless `current` names the default cursor.
    static std::unique_ptr<CursorExpression> compile(const QString& text, DataSession& session, Cursor* current,
                                                     bool queryComparison = false);
};

// The ExprContext of a cursor (what Cursor::context() gives).
std::unique_ptr<ExprContext> makeCursorContext(Cursor& cursor);

} // namespace xb
