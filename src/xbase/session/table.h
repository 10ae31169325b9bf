// xb::Table: one open table of one data session: the DBF with its memo and structural CDX, the
// byte-range locks other users see, and the pending writes of an open transaction.
//
// Locks follow the runtime's convention for tables with a structural index (shared reference,
// section 5): record n is the one byte at 0x7FFFFFFE - n, the header counts as record 0 and is
// locked while a record is appended, and a file lock is one range from 0x40000000 up to and
// including 0x7FFFFFFE, so it also collides with the older record scheme that starts at
// 0x40000000. Index maintenance is serialised by the byte at 0x7FFFFFFE of the .CDX (as the open
// implementations do), memo allocation by the byte at 0x40000000 of the .FPT (beyond any data, so
// Windows' mandatory locks never block a read). Every lock is retried for the session's retry
// time, then fails with 108 (file) or 109 (record). An open table holds the byte 0x7FFFFFFF
// (outside the file-lock range): shared opens read-lock it, an exclusive open write-locks it, so an
// exclusive user and any other user exclude each other (1705).
//
// Every write keeps every tag true: the keys of the new record are computed and the candidate
// tags checked before any byte of table, memo or index is written; a tag we cannot maintain makes
// the table read-only for us.
#pragma once

#include "xbase/dbf/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace xb {

class DbfTable;
class CdxIndex;
class CdxTag;
struct KeySpec;
struct FieldDef;
class Table;
class Journal;

enum class OpenMode
{
    Shared,    // others may open and write; writes lock
    Exclusive, // nobody else may open the table
    NoUpdate   // read only for this cursor
};

// One record as values in field order (the system _NullFlags field is not among them) with its
// deletion mark.
struct Row
{
    std::vector<Value> values;
    bool deleted = false;
    bool operator==(const Row&) const = default;
};

// The row a record of the table holds: every user field's value and the deletion mark.
Row rowOfRecord(const DbfTable& dbf, const char* record);


// Container rules for a member table: defaults on append and field and record rules before a
// row is written. The database container implements it; free tables have none.
class TableRules
{
public:
    virtual ~TableRules() = default;
    // Puts the default values into a blank new row.
    virtual void fillDefaults(Table& table, Row& row) = 0;
    // Throws xb::Error 1582 (field rule) or 1583 (record rule) with the rule's message when the
    // row may not be written. `stored` is the row as it was, nullptr for a new one.
    virtual void validate(Table& table, const Row& row, const Row* stored) = 0;
    // Throws xb::Error 1539 when the delete trigger refuses the deletion of the row.
    virtual void checkDelete(Table& table, const Row& row) { (void)table, (void)row; }
};

// A tag definition for creating a tag (on temporary cursors, or for rebuilding indexes).
struct TagDefinition
{
    QString name;
    QString keyExpression;
    QString forExpression; // "" = none
    bool descending = false;
    bool unique = false;
    bool candidate = false;
    QString collation = QStringLiteral("MACHINE");
};

class Table
{
public:
    // Opens a table and its structural .CDX and memo (found regardless of letter case).
    // Errors: 1 (missing), 1705 (access denied or held exclusively by another), 3 (in use, when
    // exclusive use is asked while another has it open), 15 (not a table), 19/114 (bad index).
    static std::shared_ptr<Table> open(const QString& path, OpenMode mode, int lockRetryMs = 5000);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    QString path() const; // absolute path of the .DBF
    QString name() const; // base name in upper case
    OpenMode mode() const;
    bool isReadOnly() const; // opened NoUpdate, or an index we cannot maintain
    QString readOnlyReason() const;
    int codePage() const;

    void setLockRetry(int ms);
    int lockRetry() const;

    void setRules(std::shared_ptr<TableRules> rules);
    TableRules* rules() const;

    // Structure. Field indexes exclude the system _NullFlags field.
    int fieldCount() const;
    const FieldDef& field(int i) const;
    // Case-insensitive, -1 when absent. Long names of a container's member table are found too.
    int fieldIndex(const QString& name) const;
    // The container's (long) names of the fields in field order; tag expressions use them.
    void setLongFieldNames(const QStringList& names);
    Value::Type fieldValueType(int i) const;

    // The file layer below (raw records, for tools and bulk readers).
    DbfTable& dbf() const;

    // The structural index (nullptr when the table has none) and its tags.
    CdxIndex* index() const;
    QStringList tagNames() const;
    CdxTag* tag(const QString& name) const; // nullptr when absent
    // The stored key of a row for a tag, and whether the row belongs to the tag (FOR clause).
    QByteArray keyFor(const CdxTag& tag, const Row& row, qint64 recno);
    bool inTag(const CdxTag& tag, const Row& row, qint64 recno);
    // How a value becomes a key of the tag (for seeks).
    KeySpec keySpec(const CdxTag& tag) const;
    // Before a walk of an index: drops pages other users have changed since (not while a
    // transaction holds unsaved keys).
    void prepareRead();

    // Records. Reads are never stale: a shared table re-reads the record and the record count
    // from disk, so writes of other sessions and processes are seen.
    qint64 recordCount();
    Row read(qint64 recno);
    Value readField(qint64 recno, int field);
    // The stored bytes of a record into `buffer`, for readers that decode only the fields they
    // need. False (nothing read) when a transaction holds an unsaved write of the row: read() then.
    bool readRaw(qint64 recno, QByteArray& buffer);
    bool isDeleted(qint64 recno);
    Row blankRow() const; // the empty record as the runtime makes it (no defaults)
    Row newRow();         // blank with the container's defaults

    // Writes. Without a lock of the caller a record is locked for the write and released after
    // (inside a transaction locks stay until it ends). Error 111 read-only, 1884 candidate key,
    // 1582/1583 rules, 109/108 locks, and a write failure; nothing is written when one is raised.
    qint64 append(const Row& row); // takes the header lock; returns the new record number
    void write(qint64 recno, const Row& row);
    // Writes only these fields (and the deletion mark when given) of a stored record: the rest
    // is read once the record is locked, so other users' edits of other fields stay.
    void writeFields(qint64 recno, const std::vector<std::pair<int, Value>>& values,
                     std::optional<bool> deleted = std::nullopt);
    void setDeleted(qint64 recno, bool deleted);

    // Record, header and file locks of this open table (this session). lock* throw 109/108 after
    // the retry time; tryLock* try once.
    void lockRecord(qint64 recno);
    bool tryLockRecord(qint64 recno);
    void unlockRecord(qint64 recno);
    bool holdsRecordLock(qint64 recno) const;
    void lockFile();
    bool tryLockFile();
    void unlockFile();
    bool holdsFileLock() const;
    void lockHeader();
    void unlockHeader();
    void unlockAll(); // every lock this table holds (not those a transaction keeps)
    std::set<qint64> lockedRecords() const;

    // Tags (exclusive or temporary tables): add one and fill it from every record, or remove one.
    void addTag(const TagDefinition& def);
    void removeTag(const QString& name);
    // Rebuilds every tag from its definition (exclusive).
    void reindex();
    // Removes the deleted records and rebuilds the tags (exclusive).
    void pack();

    // Transactions of the owning session (used by xb::Transaction). Between begin and the end of
    // the outermost level the writes stay in memory: reads of this table see them, the files do
    // not change. Levels nest: a level rolled back forgets only what was written since it began.
    void transactionBegin();
    void transactionEndLevel(); // an inner level ends: its writes join the level around it
    void transactionRollbackLevel();
    bool inTransaction() const;
    int transactionLevel() const;
    bool hasPendingWrites() const;
    int pendingWriteCount() const;
    // The outermost end, in three steps so that several tables end together: apply writes the
    // pending writes into the buffers of the commit's journal (the files do not change until the
    // journal commits); undoApplied forgets them after the journal discarded them (this or another
    // table failed); finish releases the locks the transaction kept (after the commit).
    void transactionApply(Journal& journal);
    void transactionUndoApplied();
    void transactionFinish();
    // A write that failed and could not be put back leaves the table damaged: every further write
    // refuses (2091) until the table is opened again.
    bool isDamaged() const;
    QString damageReason() const;
    void markDamaged(const QString& why);
    // Tests inject a failure after this many record writes of an apply (-1 = never).
    void setApplyFailureAfter(int writes);

    // A temporary table (a cursor's own file in the temporary folder, exclusive, removed on
    // close) with these fields; tags come later through addTag.
    static std::shared_ptr<Table> createTemporary(const std::vector<FieldDef>& fields, int codePage = 1250);
    bool isTemporary() const;

    // Drops cached pages and header state so the next read sees the files as they are now.
    void refresh();
    // Closes the files; the object is unusable afterwards. The destructor closes too.
    void close();

private:
    Table();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xb
