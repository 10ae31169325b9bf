// xb::TableTransaction: one table's share of an open transaction: the rows written since it
// began (by record number; those past the stored count are appended ones), what each nested
// level changed so that rolling it back forgets only its own writes, the autoincrement values the
// appends take, the keys of the pending rows in the in-memory index, and the write of all of it
// into a commit's buffers at the end. Used by xb::Table only.
#pragma once

#include "xbase/session/table.h"
#include "xbase/session/tablekeys.h"

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace xb {

class DbfTable;

// The stored side of a table, as its transaction uses it.
class TransactionStore
{
public:
    virtual ~TransactionStore() = default;
    virtual QString tableName() const = 0;
    virtual DbfTable& records() = 0;
    virtual TableKeys* tableKeys() = 0;
    virtual qint64 storedCount() = 0; // read again where others may have appended
    virtual Row storedRow(qint64 recno) = 0;
    virtual void reloadIndex() = 0; // the in-memory index as the file holds it
    // Write one record into the commit's buffers, collecting its key changes.
    virtual void writeStored(qint64 recno, const Row& row, KeyChanges& keys) = 0;
    virtual qint64 appendStored(const Row& row, KeyChanges& keys) = 0;
    // Appends pending rows at the end in one write, without computing their keys (they were made
    // when the rows were appended). Returns the number of the last.
    virtual qint64 appendStored(const std::vector<const Row*>& rows) = 0;
    // The same for records already made: `count` records one after another, and one byte more.
    virtual qint64 appendRecords(QByteArray&& records, quint32 count) = 0;
    // Whether appended rows may wait as their records: plain fields only (no memo, whose blocks are
    // written at the end, no autoincrement value, taken at the end, no null or length flags).
    virtual bool appendsAsRecords() = 0;
    virtual void markDamaged(const QString& why) = 0;
};

class TableTransaction
{
public:
    explicit TableTransaction(TransactionStore& store);

    void begin();
    // An inner level ends: its writes join the level around it.
    void endLevel();
    // Forgets what the innermost level wrote; true when that was the outermost level (then
    // nothing is pending and the caller puts the index back as stored).
    bool rollbackLevel();
    bool active() const { return !m_levels.empty(); }
    int level() const { return int(m_levels.size()); }

    bool hasPending() const { return !m_pending.empty() || appendedAsRecords() > 0; }
    // Records the end will write.
    int pendingCount() const;
    // Whether the transaction holds a row for the record, and that row.
    bool isPending(qint64 recno) const;
    std::optional<Row> pendingRow(qint64 recno) const;
    std::optional<Value> pendingField(qint64 recno, int field) const;
    std::optional<bool> pendingDeleted(qint64 recno) const;
    qint64 lastPending() const;

    // Whether appends wait as records (see TransactionStore::appendsAsRecords); fixed at the
    // transaction's first append.
    bool appendsAsRecords();
    // A new row (normalised as the record will hold it): takes the autoincrement values the
    // commit will give, passes `check` (the rules) and enters its keys. Returns its number.
    qint64 append(Row row, const std::function<void(const Row&)>& check);
    // A new row as its record (when appendsAsRecords()); `row` is its row when the caller made it,
    // for keys that need it. Returns its number.
    qint64 appendRecord(const QByteArray& record, const Row* row);
    // A changed row, already checked, replacing `old` (the row as the transaction sees it now).
    void write(qint64 recno, Row row, const Row& old);

    // The end: every pending row into the commit's buffers (`stored` records are in the file),
    // then every old key before any new one, since a key one row gives up may be taken by another.
    void writePending(qint64 stored);
    // Forgets every pending row and level.
    void forget();
    // Tests inject a failure after this many record writes of writePending (-1 = never).
    void setFailAfter(int writes) { m_failAfter = writes; }

private:
    // What `m_pending` held for a record before a level first wrote it (none: no row).
    // A level keeps what it changed, not a copy of every pending row: a run with one level per
    // flat would otherwise copy the whole run's rows at each flat.
    struct Level
    {
        std::map<qint64, std::optional<Row>> undo;
        qint64 nextAppend = 0;
        std::map<int, qint64> autoInc;
    };
    bool appendedInLevel(qint64 recno) const;
    // The records waiting now (none once the end took them) and the rows appended as records.
    qint64 recordCount() const { return m_recordLength ? m_records.count() : 0; }
    qint64 appendedAsRecords() const { return m_recordLength && m_nextAppend ? m_nextAppend - m_firstAppend : 0; }
    const char* record(qint64 recno) const;
    void firstAppend();
    void setPending(qint64 recno, Row row);
    void replayKeys();
    void applyKeys(const KeyChanges& changes);

    TransactionStore& m_store;
    std::vector<Level> m_levels; // one per begin
    std::map<qint64, Row> m_pending;
    qint64 m_nextAppend = 0;         // 0 until the first append of the transaction
    std::map<int, qint64> m_autoInc; // field -> next value, while appends are pending
    qint64 m_firstAppend = 0;
    // The keys of the appended rows, made once; rows written again since are `m_rekeyed`: their
    // keys are made anew at the end.
    AppendedKeys m_appendKeys;
    std::set<qint64> m_rekeyed;
    AppendedRows m_rows; // the appended rows as the keys see them
    // Appended rows as records, from m_firstAppend on (when appends wait as records); a row
    // written again since is in m_pending too, which then holds it.
    RecordRun m_records;
    int m_recordLength = 0; // 0: appends wait as rows
    std::optional<bool> m_asRecords;
    std::future<void> m_disposal;
    int m_failAfter = -1;
};

} // namespace xb
