// What the bulk tasks share: the walk over the driving rows of a run (the wait window with the
// row's number, the DATA row found by idc, a missing row logged and passed over), inside one
// transaction that a failing write rolls back whole. The forms give their error guard, so a
// failing command shows the lock message first; the tests give a plain one.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace xb {
class Cursor;
class DataSession;
} // namespace xb

namespace frame {
class ErrorMessager;
}

namespace reg {

// Runs a command that may fail; false when it failed (the form's handler has spoken by then).
using Guard = std::function<bool(const std::function<void()>&)>;
// Catches the engine's errors and answers false.
Guard plainGuard();

// A driving row: the DATA row's idc and the address the selection shows for it.
struct BulkRow
{
    QString idc;
    QString adresa;
    // The row's number in its cursor, which the wait window shows; 0: its place in the run.
    qint64 number = 0;
};

struct BulkContext
{
    xb::DataSession& session;
    Guard guard;
    // Where missing rows and other problems of one item go; none: passed over silently.
    frame::ErrorMessager* mess = nullptr;
    int handle = 0;
    // The MMR assignment passes missing rows over without a line.
    bool logMissing = true;

    // Kind "2" under the run's handle; nothing without a messenger.
    void log(const QString& text) const;
};

enum class Transact
{
    OneForTheRun,
    None
};

// The task's change on the DATA row found (data's record pointer on it); false when a write failed.
using ApplyRow = std::function<bool(xb::Cursor& data, const BulkRow& row)>;

// Steps of a run over `rows` in their order: true when every write went through and the
// transaction (if any) was committed; false after a failed write, with the run rolled back.
bool runBulkRows(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& rows, Transact transact,
                 const ApplyRow& apply);

// runBulkRows over rows that carry their driving row in `row` beside what the task writes;
// apply(data, item) gets the item of the row being written.
template <class Item, class Apply>
bool runBulkItems(BulkContext& ctx, xb::Cursor& data, const std::vector<Item>& items, Transact transact,
                  const Apply& apply)
{
    std::vector<BulkRow> driving;
    driving.reserve(items.size());
    for (const Item& item : items)
        driving.push_back(item.row);
    return runBulkRows(ctx, data, driving, transact, [&](xb::Cursor& d, const BulkRow& row) {
        return apply(d, items[size_t(&row - driving.data())]);
    });
}

// "Objekt : " + address + " nebyl nalezen!"
QString notFoundText(const QString& adresa);

} // namespace reg
