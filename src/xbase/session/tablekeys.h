// Keys of a table's tags: the key and FOR expressions compiled once per tag and evaluated over
// rows, the differences a write makes to every tag, and the candidate check that refuses a write
// before anything is written. Used by xb::Table only.
#pragma once

#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/indexkey.h"
#include "xbase/session/recordrun.h"
#include "xbase/session/table.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace xb {

class DbfTable;

struct KeyChange
{
    CdxTag* tag = nullptr;
    std::optional<CdxEntry> remove;
    std::optional<CdxEntry> insert;
};
using KeyChanges = std::vector<KeyChange>;

// The keys of rows appended inside a transaction: one list per tag (in the order TableKeys keeps
// its tags), each in the order the rows came, so that they are computed once. Only the unique
// and candidate tags' keys are made as the rows come (they are checked then); the others' are
// made when a read of the tag needs them, or at the end.
using AppendedKeys = std::vector<CdxKeyList>;

// The rows appended inside a transaction: records [first, end) without those in `except`, which
// were written again since (their keys go as changes).
struct AppendedRows
{
    qint64 first = 0;
    qint64 end = 0;
    const std::set<qint64>* except = nullptr;
    // The pending rows by record number (read from several threads at the end).
    const std::map<qint64, Row>* pending = nullptr;
    // The appended rows as records from `first` on, when they wait so; a row in `except` is in
    // `pending` instead.
    const RecordRun* records = nullptr;
};

// An expression over a row of one table, compiled once.
class RowExpression
{
public:
    virtual ~RowExpression() = default;
    virtual Value eval(const Row& row, qint64 recno) const = 0;
    virtual Value::Type resultType() const = 0;
    // The fields of the table the expression reads (field indexes).
    virtual const std::vector<int>& fields() const = 0;
    // The fields, in order, when the expression only joins character fields with "+".
    virtual std::vector<int> joinedFields() const = 0;
    // Compiles over the fields of `table`. Errors as the expression compiler gives them.
    static std::unique_ptr<RowExpression> compile(const QString& text, Table& table);
};

class TableKeys
{
public:
    TableKeys(Table& table, DbfTable& dbf, CdxIndex& cdx);
    ~TableKeys();

    // Why we cannot keep the index true ("" when we can).
    QString unmaintainable() const;

    KeySpec spec(const CdxTag& tag) const;
    QByteArray key(const CdxTag& tag, const Row& row, qint64 recno) const;
    bool inTag(const CdxTag& tag, const Row& row, qint64 recno) const;

    // What a write does to the tags: `old` the row as it stands (nullptr for a new one), `row`
    // the row to be written. With `check`, a candidate key another record holds throws 1884.
    KeyChanges changes(const Row* old, const Row* row, qint64 recno, bool check = true) const;
    // Applies the changes to the tags in memory (CdxIndex::flush writes them).
    void apply(const KeyChanges& changes);
    // The two halves of apply, for many rows written together: every old key goes before any
    // new one comes, and with `check` a candidate key another record holds throws 1884.
    void applyRemovals(const KeyChanges& changes);
    void applyInsertions(const KeyChanges& changes, bool check);

    // A row appended inside a transaction: its keys join `keys` and are held back in the tags
    // (CdxTag::insertLater) until a read or the end. A candidate key another record holds throws
    // 1884, and then nothing changes.
    // `row` or `record` (with `row` when the caller has it): the row as values or as its record.
    void holdBackAppend(const Row* row, const char* record, qint64 recno, AppendedKeys& keys,
                        const AppendedRows& rows);
    // The held-back keys again, after the index was read anew.
    void holdBack(const AppendedKeys& keys, const AppendedRows& rows);
    // The end of the transaction: the appended keys into the tags, in key order (the lists are
    // sorted in place; the keys not made yet are made one thread per tag). A candidate key
    // another record holds throws 1884.
    void insertAppended(AppendedKeys& keys, const AppendedRows& rows);
    // The transaction is over: nothing is held back any more.
    void dropAppends();
    // Appended records [from, to) are complete: the keys that wait for the end are made for them
    // now, in threads beside the appends (a push that would move the records waits for them).
    void makeAhead(const RecordRun& records, qint64 first, qint64 from, qint64 to);
    // Waits for the keys made ahead and forgets those of records from `from` on (all: 0).
    void dropAhead(qint64 from);
    // Waits for the keys made ahead.
    void waitAhead();

    void addTag(const TagDefinition& def);
    void removeTag(const QString& name);
    void rebuildAll();
    // The index of the table as pack leaves it (`map`: old recno -> new, 0 for a removed one),
    // written as a new file beside it; the current index stays as it is. Returns its path.
    QString writePacked(const std::vector<quint32>& map);
    // The index made its tags anew (it re-read its directory): find ours again by name.
    void remap();
    // Compiles every tag's expressions again (the table's field names changed).
    void recompile() { compileAll(); }

private:
    struct Compiled
    {
        CdxTag* tag = nullptr;
        QString name;
        KeySpec spec;
        std::unique_ptr<RowExpression> key;
        std::unique_ptr<RowExpression> forClause;
        // The key joins these plain character fields alone: it is made from their texts.
        std::vector<int> joined;
        QString error; // why this tag cannot be maintained
    };
    // The row's key for the tag (`key`: the tag's expression or a thread's copy of it).
    QByteArray keyOf(const Compiled& c, const RowExpression& key, const Row& row, qint64 recno) const;
    // The same from a record, when the key joins fields whose bytes the record holds as their
    // texts would encode; false otherwise (the row's values are needed).
    bool keyOfRecord(const Compiled& c, const char* record, char* out) const;
    void compileAll();
    const Compiled* compiled(const CdxTag& tag) const;
    bool keyTakenByOther(CdxTag& tag, const QByteArray& key, qint64 recno) const;
    std::optional<CdxEntry> replacementFor(const Compiled& c, const QByteArray& key, qint64 except);
    std::vector<CdxKeyList> collect(const std::vector<const Compiled*>& tags);
    struct WholeIndex
    {
        std::vector<CdxTagDef> defs;
        std::vector<KeyType> types;
        std::vector<CdxKeyList> lists;
    };
    // Every tag's definition and keys over every record; error 111 when a tag cannot be kept.
    WholeIndex collectAll();
    static bool madeAsTheRowsCome(const Compiled& c);
    void makeLater(size_t tag);
    void appendKeys(const Compiled& c, const AppendedRows& rows, qint64 from, bool exceptRewritten,
                    CdxKeyList& out) const;
    void appendKeys(const Compiled& c, const RowExpression& key, const RowExpression* forClause,
                    const AppendedRows& rows, qint64 from, qint64 to, bool exceptRewritten, CdxKeyList& out) const;
    void dropDuplicates(CdxKeyList& list, const CdxTagDef& def) const;

    Table& m_table;
    DbfTable& m_dbf;
    CdxIndex& m_cdx;
    std::vector<Compiled> m_tags;
    const AppendedRows* m_appended = nullptr;
    std::vector<qint64> m_madeUpTo; // per tag: the keys of appended rows before it are made
    // The keys of one tag for a piece of appended records, made ahead (see makeAhead).
    struct Ahead
    {
        QString tag;
        qint64 from = 0, to = 0;
        std::unique_ptr<RowExpression> key, forClause;
        CdxKeyList out;
        std::future<void> done;
    };
    std::vector<std::unique_ptr<Ahead>> m_ahead;
};

} // namespace xb
