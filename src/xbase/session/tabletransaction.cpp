#include "xbase/session/tabletransaction.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"

#include <algorithm>
#include <cstring>
#include <future>

namespace xb {

TableTransaction::TableTransaction(TransactionStore& store) : m_store(store)
{
    m_rows.except = &m_rekeyed;
    m_rows.pending = &m_pending;
}

void TableTransaction::begin() { m_levels.push_back({{}, m_nextAppend, m_autoInc}); }

void TableTransaction::endLevel()
{
    if (m_levels.empty())
        return;
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    // The outer level now owns these changes; where it changed a row itself, its older state stays.
    if (!m_levels.empty()) {
        auto& outer = m_levels.back().undo;
        for (auto& [recno, before] : done.undo)
            outer.emplace(recno, std::move(before));
    }
}

bool TableTransaction::rollbackLevel()
{
    if (m_levels.empty())
        return false;
    Level snap = std::move(m_levels.back());
    m_levels.pop_back();
    for (auto& [recno, before] : snap.undo) {
        if (before) {
            m_pending[recno] = std::move(*before);
        } else {
            m_pending.erase(recno);
            // An appended row that waits as its record is that record again.
            if (m_recordLength && m_firstAppend && recno >= m_firstAppend)
                m_rekeyed.erase(recno);
        }
    }
    // The rows appended since the level began, which kept no undo.
    if (m_nextAppend != 0)
        m_pending.erase(m_pending.lower_bound(snap.nextAppend != 0 ? snap.nextAppend : m_firstAppend), m_pending.end());
    if (m_recordLength) {
        const qint64 keep = snap.nextAppend != 0 ? snap.nextAppend - m_firstAppend : 0;
        if (TableKeys* keys = m_store.tableKeys())
            keys->dropAhead(m_firstAppend + keep);
        m_records.truncate(keep);
    }
    m_nextAppend = snap.nextAppend;
    m_autoInc = std::move(snap.autoInc);
    // The keys of the rows this level appended go with them.
    const qint64 gone = m_nextAppend == 0 ? 1 : m_nextAppend;
    for (CdxKeyList& list : m_appendKeys) {
        const size_t keep =
            size_t(std::lower_bound(list.recnos.begin(), list.recnos.end(), quint32(gone)) - list.recnos.begin());
        list.recnos.resize(keep);
        list.keys.resize(keep * size_t(list.keyLength));
    }
    m_rekeyed.erase(m_rekeyed.lower_bound(gone), m_rekeyed.end());
    m_rows.end = m_nextAppend;
    if (m_levels.empty()) {
        forget();
        return true;
    }
    replayKeys();
    return false;
}

const char* TableTransaction::record(qint64 recno) const
{
    if (!m_recordLength || m_firstAppend == 0 || recno < m_firstAppend || recno - m_firstAppend >= recordCount())
        return nullptr;
    return m_records.at(recno - m_firstAppend);
}

bool TableTransaction::isPending(qint64 recno) const
{
    return record(recno) || (!m_pending.empty() && m_pending.count(recno));
}

std::optional<Row> TableTransaction::pendingRow(qint64 recno) const
{
    if (!m_pending.empty())
        if (const auto it = m_pending.find(recno); it != m_pending.end())
            return it->second;
    if (const char* r = record(recno))
        return rowOfRecord(m_store.records(), r);
    return std::nullopt;
}

std::optional<Value> TableTransaction::pendingField(qint64 recno, int field) const
{
    if (!m_pending.empty())
        if (const auto it = m_pending.find(recno); it != m_pending.end())
            return it->second.values.at(size_t(field));
    if (const char* r = record(recno))
        return m_store.records().value(r, field);
    return std::nullopt;
}

std::optional<bool> TableTransaction::pendingDeleted(qint64 recno) const
{
    if (!m_pending.empty())
        if (const auto it = m_pending.find(recno); it != m_pending.end())
            return it->second.deleted;
    if (const char* r = record(recno))
        return DbfTable::isDeleted(r);
    return std::nullopt;
}

qint64 TableTransaction::lastPending() const
{
    const qint64 last = m_pending.empty() ? 0 : m_pending.rbegin()->first;
    return appendedAsRecords() > 0 ? std::max(last, m_firstAppend + appendedAsRecords() - 1) : last;
}

int TableTransaction::pendingCount() const
{
    qint64 n = qint64(m_pending.size()) + appendedAsRecords();
    if (appendedAsRecords() > 0) // an appended row written again is counted once
        n -= std::distance(m_pending.lower_bound(m_firstAppend), m_pending.end());
    return int(n);
}

bool TableTransaction::appendsAsRecords()
{
    if (!m_asRecords)
        m_asRecords = m_store.appendsAsRecords();
    return *m_asRecords;
}

void TableTransaction::firstAppend()
{
    if (m_nextAppend != 0)
        return;
    m_firstAppend = m_nextAppend = m_store.storedCount() + 1;
    m_recordLength = appendsAsRecords() ? int(m_store.records().recordLength()) : 0;
    if (m_recordLength)
        m_records.setLength(m_recordLength);
}

qint64 TableTransaction::appendRecord(const QByteArray& record, const Row* row)
{
    firstAppend();
    const qint64 recno = m_nextAppend;
    m_rows.records = &m_records;
    TableKeys* keys = m_store.tableKeys();
    if (keys)
        keys->holdBackAppend(row, record.constData(), recno, m_appendKeys, m_rows);
    if (keys && m_records.pushMoves())
        keys->waitAhead();
    m_records.push(record.constData());
    ++m_nextAppend;
    // Every whole piece of records has the keys that wait for the end made beside the appends.
    constexpr qint64 aheadRows = 16384;
    if (keys && m_records.count() % aheadRows == 0)
        keys->makeAhead(m_records, m_firstAppend, m_nextAppend - aheadRows, m_nextAppend);
    m_rows.first = m_firstAppend;
    m_rows.end = m_nextAppend;
    return recno;
}

qint64 TableTransaction::append(Row row, const std::function<void(const Row&)>& check)
{
    firstAppend();
    DbfTable& dbf = m_store.records();
    // Autoincrement values as the end will take them, one after another.
    const auto autoIncBefore = m_autoInc;
    for (int i = 0; i < dbf.userFieldCount(); ++i) {
        const FieldDef& f = dbf.field(i);
        if (!f.autoIncrement())
            continue;
        auto it = m_autoInc.find(i);
        if (it == m_autoInc.end())
            it = m_autoInc.emplace(i, qint64(f.autoIncNext)).first;
        row.values[size_t(i)] = Value::integer(qint32(it->second));
        it->second += f.autoIncStep;
    }
    const qint64 recno = m_nextAppend;
    try {
        check(row);
        if (TableKeys* keys = m_store.tableKeys())
            keys->holdBackAppend(&row, nullptr, recno, m_appendKeys, m_rows);
    } catch (...) {
        m_autoInc = autoIncBefore;
        throw;
    }
    setPending(recno, std::move(row));
    ++m_nextAppend;
    m_rows.first = m_firstAppend;
    m_rows.end = m_nextAppend;
    return recno;
}

void TableTransaction::write(qint64 recno, Row row, const Row& old)
{
    if (m_nextAppend != 0 && recno >= m_firstAppend)
        m_rekeyed.insert(recno);
    if (TableKeys* keys = m_store.tableKeys())
        applyKeys(keys->changes(&old, &row, recno));
    setPending(recno, std::move(row));
}

void TableTransaction::writePending(qint64 stored)
{
    int writes = 0;
    KeyChanges keyChanges;
    // Autoincrement values are taken again as the rows are written: their keys are made anew.
    bool autoInc = false;
    for (const FieldDef& f : m_store.records().fields())
        autoInc = autoInc || f.autoIncrement();
    // Appended rows whose keys were made as they came go out in runs, one write each.
    std::vector<const Row*> run;
    qint64 runLast = 0;
    auto writeRun = [&] {
        if (run.empty())
            return;
        if (m_store.appendStored(run) != runLast)
            throw Error(err::TableCorrupt,
                        QStringLiteral("Do tabulky %1 zapsal současně jiný uživatel.").arg(m_store.tableName()));
        run.clear();
    };
    // Appended rows waiting as records go out in runs straight from their records.
    qint64 recordRunFrom = 0, recordRunTo = 0;
    auto writeRecordRun = [&] {
        if (recordRunTo <= recordRunFrom)
            return;
        const qint64 count = recordRunTo - recordRunFrom;
        // A run of every waiting record takes their buffer as it is; reads after the end find
        // the rows in the file.
        QByteArray bytes;
        if (recordRunFrom == m_firstAppend && count == recordCount()) {
            bytes = m_records.take();
        } else {
            bytes = QByteArray(qsizetype(count * m_recordLength + 1), Qt::Uninitialized);
            std::memcpy(bytes.data(), record(recordRunFrom), size_t(count) * size_t(m_recordLength));
        }
        if (m_store.appendRecords(std::move(bytes), quint32(count)) != recordRunTo - 1)
            throw Error(err::TableCorrupt,
                        QStringLiteral("Do tabulky %1 zapsal současně jiný uživatel.").arg(m_store.tableName()));
        recordRunFrom = recordRunTo = 0;
    };
    auto countWrite = [&] {
        if (m_failAfter >= 0 && writes >= m_failAfter)
            throw Error(err::WriteFailed, QStringLiteral("Chyba při zápisu do tabulky %1.").arg(m_store.tableName()));
        ++writes;
    };
    auto writeRow = [&](qint64 recno, const Row& row) {
        if (recno <= stored) {
            m_store.writeStored(recno, row, keyChanges);
        } else if (autoInc || m_rekeyed.count(recno)) {
            writeRun();
            writeRecordRun();
            if (m_store.appendStored(row, keyChanges) != recno)
                throw Error(err::TableCorrupt,
                            QStringLiteral("Do tabulky %1 zapsal současně jiný uživatel.").arg(m_store.tableName()));
        } else {
            run.push_back(&row);
            runLast = recno;
            if (run.size() >= 16384)
                writeRun();
        }
    };
    const qint64 records = recordCount();
    auto it = m_pending.begin();
    for (; it != m_pending.end() && (records == 0 || it->first < m_firstAppend); ++it) {
        countWrite();
        writeRow(it->first, it->second);
    }
    for (qint64 recno = m_firstAppend; records > 0 && recno < m_firstAppend + records; ++recno) {
        countWrite();
        if (it != m_pending.end() && it->first == recno) {
            writeRow(recno, it->second);
            ++it;
            continue;
        }
        if (recordRunTo == 0)
            recordRunFrom = recno;
        recordRunTo = recno + 1;
    }
    for (; it != m_pending.end(); ++it) {
        countWrite();
        writeRow(it->first, it->second);
    }
    writeRun();
    if (TableKeys* keys = m_store.tableKeys()) {
        keys->applyRemovals(keyChanges);
        keys->applyInsertions(keyChanges, true);
        if (!autoInc)
            keys->insertAppended(m_appendKeys, m_rows);
    }
    // The last run of records goes after the keys, which read them where they wait.
    writeRecordRun();
}

void TableTransaction::forget()
{
    if (TableKeys* keys = m_store.tableKeys())
        keys->dropAhead(0);
    m_levels.clear();
    // The rows of a long run are freed beside the caller's next work (before the next are).
    if (m_pending.size() >= 10000)
        m_disposal = std::async(std::launch::async, [rows = std::move(m_pending)]() mutable { rows.clear(); });
    m_pending.clear();
    m_records.clear();
    m_recordLength = 0;
    m_asRecords.reset();
    m_rows.records = nullptr;
    m_nextAppend = 0;
    m_firstAppend = 0;
    m_autoInc.clear();
    m_appendKeys.clear();
    m_rekeyed.clear();
    m_rows.first = m_rows.end = 0;
    if (TableKeys* keys = m_store.tableKeys())
        keys->dropAppends();
}

// Whether the record was appended since the innermost level began: a rollback of the level
// drops it with the level's appends, so it needs no undo.
bool TableTransaction::appendedInLevel(qint64 recno) const
{
    if (m_levels.empty() || m_nextAppend == 0 || recno < m_firstAppend)
        return false;
    const qint64 from = m_levels.back().nextAppend;
    return from == 0 || recno >= from;
}

// Sets a pending row, remembering for the innermost level what it replaces.
void TableTransaction::setPending(qint64 recno, Row row)
{
    if (appendedInLevel(recno)) {
        m_pending.insert_or_assign(m_pending.end(), recno, std::move(row)); // mostly the last one
        return;
    }
    if (!m_levels.empty()) {
        auto& undo = m_levels.back().undo;
        if (!undo.count(recno)) {
            const auto it = m_pending.find(recno);
            undo.emplace(recno, it == m_pending.end() ? std::nullopt : std::optional<Row>(it->second));
        }
    }
    m_pending[recno] = std::move(row);
}

// Rebuilds the in-memory view of the index for the pending rows.
void TableTransaction::replayKeys()
{
    m_store.reloadIndex();
    TableKeys* keys = m_store.tableKeys();
    if (!keys)
        return;
    const qint64 stored = m_store.records().recordCount();
    for (const auto& [recno, row] : m_pending) {
        std::optional<Row> old;
        if (recno <= stored)
            old = m_store.storedRow(recno);
        else if (!m_rekeyed.count(recno))
            continue; // held back below
        keys->apply(keys->changes(old ? &*old : nullptr, &row, recno, false));
    }
    keys->holdBack(m_appendKeys, m_rows);
}

// The keys of a row written inside the transaction. A failure half-way leaves some tags changed:
// the in-memory index is made again from the pending rows, and when even that fails the table
// is damaged.
void TableTransaction::applyKeys(const KeyChanges& changes)
{
    try {
        m_store.tableKeys()->apply(changes);
    } catch (...) {
        try {
            replayKeys();
        } catch (const Error& e) {
            m_store.markDamaged(e.message());
        }
        throw;
    }
}

} // namespace xb
