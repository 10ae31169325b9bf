// xb::Cursor: a work area of a data session: an open table or a temporary result, with its record
// pointer, order, filter and buffering.
//
// Record pointer as the runtime keeps it: recNo() is the current record; past the last visible
// row eof() is true and recNo() is recordCount() + 1; before the first bof() is true. An empty
// cursor is at eof and bof at once. Rows hidden by the filter or (with the session's deleted-rows
// setting) by their deletion mark are skipped by every move except go().
//
// Buffering:
// - None: replace, append, remove and recall write at once (locking the record for the write).
// - Row (pessimistic): the first change of a row locks it and re-reads the stored record; fields
//   this user has not changed keep the stored values, so the forced write that follows replaces
//   only what this user changed. The row is written when tableUpdate is called, when the pointer
//   leaves the row and when the cursor closes; tableRevert throws the changes away. The lock is
//   released after the write or the revert. A write that fails keeps buffer and lock.
// - Table (pessimistic): as Row, but changed rows stay buffered (and locked) until tableUpdate
//   or tableRevert for all rows; leaving a row writes nothing.
// Appended rows of a buffered cursor have negative record numbers (-1, -2, ...) until written.
#pragma once

#include "xbase/dbf/value.h"
#include "xbase/session/table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace xb {

class DataSession;
class Expr;
class ExprContext;

enum class Buffering
{
    None,
    Row,
    Table
};

// Field states of a buffered row, as characters of fieldStates().
enum class FieldState : char
{
    Unchanged = '1',
    Changed = '2',
    AppendedUnchanged = '3',
    AppendedChanged = '4'
};

class Cursor
{
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    DataSession& session() const;
    QString alias() const; // upper case
    Table& table() const;
    bool isTemporary() const;
    bool isReadOnly() const;         // NoUpdate, a read-only result, or a table we cannot maintain
    void setReadOnly(bool readOnly); // temporary results only become read-only

    // Structure.
    int fieldCount() const;
    const FieldDef& field(int i) const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when absent
    // Like fieldIndex, but error 47 naming the field when absent.
    int requireField(const QString& name) const;

    // Record pointer.
    qint64 recNo() const;
    bool bof() const;
    bool eof() const;
    void go(qint64 recno); // error 5 when out of range; reaches hidden rows too
    void goTop();
    void goBottom();
    void skip(qint64 n = 1);
    qint64 recordCount();  // physical records (stored, plus buffered appends)
    qint64 visibleCount(); // rows the filter and the deleted setting let through

    // Order: a tag of the table, ascending or descending; "" = record order.
    void setOrder(const QString& tag, bool descending = false);
    QString order() const;
    bool isDescending() const;
    // Seek in the current order (error 26 without one). A character key shorter than the tag's
    // keys matches as a prefix while EXACT is off. A miss leaves the pointer at eof, or with
    // `near` at the next key.
    bool seek(const Value& key, bool near = false);
    bool seek(const Value& key, const QString& tag, bool near = false);
    // Locate the first visible row from the top (or from the next row with `fromNext`) that meets
    // the condition; a miss leaves the pointer at eof.
    bool locate(const QString& condition, bool fromNext = false);
    bool locate(const std::function<bool(const Cursor&)>& condition, bool fromNext = false);

    // Filter, an expression over this cursor's fields (and other aliases of the session); "" clears.
    void setFilter(const QString& condition);
    void setFilter(std::function<bool(const Cursor&)> predicate);
    QString filter() const; // the condition text; "" for a C++ predicate
    bool hasFilter() const; // a condition or a predicate is set
    // Whether the current row passes the filter and the deleted setting.
    bool isVisible();

    // Values of the current row as this cursor sees them (its buffer when the row is buffered).
    Value value(int field) const;
    Value value(const QString& name) const;
    Row row() const;
    bool isDeleted() const;
    // The value as read before this user changed the row, and as stored now (re-read).
    Value oldValue(int field) const;
    Value storedValue(int field);

    // Changes of the current row (error 4 at eof/bof, 111 read-only).
    void replace(int field, const Value& v);
    void replace(const QString& name, const Value& v);
    void replace(const std::vector<std::pair<QString, Value>>& values);
    // Appends a blank row with the container's defaults and makes it current.
    void append();
    void appendRow(const Row& row); // a row of values (temporary results, bulk copies)
    void remove();
    void recall();

    // Buffering.
    Buffering buffering() const;
    void setBuffering(Buffering mode); // writes pending changes first
    // States of the current row: the deletion mark, then each field (FieldState characters);
    // empty when the row is not buffered (unbuffered cursor or untouched row: all '1').
    QString fieldStates() const;
    FieldState fieldState(int field) const;
    bool rowChanged() const;         // a field or the deletion mark of the current row changed
    bool hasBufferedChanges() const; // any row
    // Writes buffered changes of the current row (allRows: of every row), forced over whatever is
    // stored now. Returns false when nothing was buffered. Throws the engine's error on failure;
    // the rows that could not be written stay buffered and locked.
    bool tableUpdate(bool allRows = false, bool force = true);
    // Throws the buffered changes away and releases the locks they took. Returns the number of
    // rows reverted.
    int tableRevert(bool allRows = false);

    // Locks of the current record / of the table (109 / 108 after the retry time).
    void lockRecord();
    void unlockRecord();
    void lockFile();
    void unlockAll();

    // Temporary tags (temporary cursors, or tables opened exclusively).
    void indexOn(const QString& keyExpression, const QString& tag, bool descending = false,
                 const QString& forExpression = {}, bool unique = false);

    // Grid support: the record numbers of the visible rows in the current order, and the 0-based
    // place of the current row among them (-1 when it is not visible).
    std::vector<qint64> visibleRecords();
    qint64 visiblePosition();

    // The expression context of this cursor: fields of the current row by name, other aliases
    // through the session, the session's settings.
    const ExprContext& context() const;

    // Closes the cursor (writes a pending buffered row first). DataSession::close does this.
    void close();

private:
    friend class DataSession;
    Cursor(DataSession& session, const QString& alias, std::shared_ptr<Table> table);
    void setDeletion(bool deleted);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xb
