#include "xbase/session/table.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/collation.h"
#include "xbase/cdx/indexkey.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/os/joinall.h"
#include "xbase/os/filename.h"
#include "xbase/os/fileswap.h"
#include "xbase/os/os.h"
#include "xbase/os/storedfile.h"
#include "xbase/session/journal.h"
#include "xbase/session/tablekeys.h"
#include "xbase/session/tablelocks.h"
#include "xbase/session/tabletransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <thread>
#include <utility>

namespace xb {

namespace {

// Held while the table is open: shared opens read-lock it, an exclusive open write-locks it, so
// an exclusive open and any other open exclude each other. It lies outside the file-lock range.
constexpr qint64 kOpenByte = 0x7FFFFFFF;

// The structural index of a table is its .CDX; a database container's is its .DCX.
QString indexFileOf(const QString& tablePath)
{
    const bool container = QFileInfo(tablePath).suffix().compare(QLatin1String("dbc"), Qt::CaseInsensitive) == 0;
    return companionFile(tablePath, container ? u"dcx" : u"cdx");
}

} // namespace

Row rowOfRecord(const DbfTable& dbf, const char* record)
{
    Row r;
    r.values.reserve(size_t(dbf.userFieldCount()));
    for (int i = 0; i < dbf.userFieldCount(); ++i)
        r.values.push_back(dbf.value(record, i));
    r.deleted = DbfTable::isDeleted(record);
    return r;
}

struct Table::Impl : TransactionStore
{
    QString path;
    QString name;
    OpenMode mode = OpenMode::Shared;
    std::unique_ptr<DbfTable> dbf;
    std::unique_ptr<CdxIndex> cdx;
    std::shared_ptr<TableRules> rules;
    std::unique_ptr<TableKeys> keys;
    QString readOnlyReason;
    std::vector<QString> longNames; // the container's names of the fields, in field order
    bool temporary = false;
    std::unique_ptr<QTemporaryDir> tempDir;
    bool closed = false;
    TableLocks locks{[this] { return dbf->fd(); }};
    TableTransaction txn{*this};
    bool applied = false; // this table's part of the transaction's end is written and flushed

    // Set when a failed write could not be put back: the files may not be what we believe, and
    // only opening the table again (which rolls back a journal left behind) makes them sure.
    QString damaged;

    int userFields() const { return dbf->userFieldCount(); }
    int cdxFd() const { return cdx ? cdx->file().handle() : -1; }
    int memoFd() const { return dbf->memo() ? dbf->memo()->fd() : -1; }

    // A reader that met a page another user was rewriting reads again holding the index byte.
    void setLockedRead()
    {
        if (!locks.locking())
            return;
        cdx->setLockedRead([this](const std::function<void()>& read) {
            TableLocks::SideLock lock(locks, TableLocks::Side::Index, cdxFd());
            read();
        });
    }

    // The two side locks of one save outside a transaction, in the order used everywhere:
    // header or record first, then memo, then index.
    struct SaveLocks
    {
        TableLocks::SideLock memo;
        TableLocks::SideLock index;
        explicit SaveLocks(Impl& t)
            : memo(t.locks, TableLocks::Side::Memo, t.memoFd()), index(t.locks, TableLocks::Side::Index, t.cdxFd())
        {
        }
    };

    // -- TransactionStore -----------------------------------------------------------------------

    QString tableName() const override { return name; }
    DbfTable& records() override { return *dbf; }
    TableKeys* tableKeys() override { return keys.get(); }
    void writeStored(qint64 recno, const Row& row, KeyChanges& changes) override
    {
        writeStored(recno, row, false, &changes);
    }
    qint64 appendStored(const Row& row, KeyChanges& changes) override
    {
        return appendStored(row, false, true, &changes, true);
    }
    qint64 appendStored(const std::vector<const Row*>& rows) override
    {
        // Pending rows are normalised already and take no autoincrement value here.
        const QByteArray& blank = blankRecord();
        const size_t length = size_t(blank.size());
        QByteArray records(qsizetype(length * rows.size()), Qt::Uninitialized);
        char* out = records.data();
        auto encodeRows = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                std::memcpy(out + i * length, encode(blank, m_blankValues, *rows[i]).constData(), length);
        };
        // Without a memo file a record is made from its row alone: several threads make them.
        const size_t threads =
            dbf->memo() || rows.size() < 4096 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
        std::vector<std::future<void>> work;
        const size_t step = (rows.size() + threads - 1) / threads;
        for (size_t from = step; from < rows.size(); from += step)
            work.push_back(std::async(std::launch::async, encodeRows, from, std::min(rows.size(), from + step)));
        std::exception_ptr failed;
        try {
            encodeRows(0, std::min(rows.size(), step));
        } catch (...) {
            failed = std::current_exception();
        }
        joinAll(work, failed);
        return dbf->appendRecords(records.constData(), quint32(rows.size()));
    }
    // The empty record and its values, made once (the fields of an open table stay).
    const QByteArray& blankRecord()
    {
        if (m_blank.isEmpty()) {
            m_blank = dbf->blankRecord();
            m_blankValues = decode(m_blank.constData());
        }
        return m_blank;
    }
    QByteArray m_blank;
    Row m_blankValues;
    QByteArray m_blankEncoded; // the blank values as setValue writes them
    std::vector<int> m_blankWrittenOtherwise; // fields where that differs from the blank record

    qint64 appendRecords(QByteArray&& records, quint32 count) override
    {
        return dbf->appendRecords(std::move(records), count);
    }
    // Plain fields only: no memo, autoincrement, null flag or varying length.
    bool appendsAsRecords() override
    {
        for (int i = 0; i < userFields(); ++i) {
            const FieldDef& f = dbf->field(i);
            if (f.isMemo() || f.autoIncrement() || f.nullBit >= 0 || f.lengthBit >= 0)
                return false;
        }
        return true;
    }
    // The record a new row makes, as the normalised row would be written: a field whose value
    // comes out as the blank value keeps the blank record's bytes.
    QByteArray newRecord(const Row& row)
    {
        const QByteArray& blank = blankRecord();
        if (m_blankEncoded.isEmpty()) {
            m_blankEncoded = blank;
            for (int i = 0; i < userFields(); ++i) {
                dbf->setValue(m_blankEncoded.data(), i, m_blankValues.values[size_t(i)]);
                const FieldDef& f = dbf->field(i);
                if (std::memcmp(m_blankEncoded.constData() + f.offset, blank.constData() + f.offset,
                                size_t(f.width)) != 0)
                    m_blankWrittenOtherwise.push_back(i);
            }
        }
        QByteArray buf = blank;
        char* out = buf.data();
        for (int i = 0; i < userFields(); ++i)
            dbf->setValue(out, i, row.values[size_t(i)]);
        for (int i : m_blankWrittenOtherwise) {
            const FieldDef& f = dbf->field(i);
            if (std::memcmp(out + f.offset, m_blankEncoded.constData() + f.offset, size_t(f.width)) == 0)
                std::memcpy(out + f.offset, blank.constData() + f.offset, size_t(f.width));
        }
        DbfTable::setDeleted(out, row.deleted);
        return buf;
    }

    // -- rows -----------------------------------------------------------------------------------

    Row decode(const char* buf) const { return rowOfRecord(*dbf, buf); }

    void checkShape(const Row& row) const
    {
        if (int(row.values.size()) != userFields())
            throw Error(err::FunctionArgument,
                        QStringLiteral("Počet hodnot neodpovídá počtu polí tabulky %1.").arg(name));
    }

    // The record bytes of `row`, starting from the bytes stored now (`base`, whose values are
    // `baseRow`). Every value is checked before a memo is written; changed memos always go to new
    // blocks, so the stored record keeps pointing at intact values until it is itself rewritten.
    QByteArray encode(const QByteArray& base, const Row& baseRow, const Row& row) const
    {
        std::vector<int> changed;
        for (int i = 0; i < userFields(); ++i) {
            if (!(row.values[size_t(i)] == baseRow.values[size_t(i)])) {
                dbf->checkValue(i, row.values[size_t(i)]);
                changed.push_back(i);
            }
        }
        QByteArray buf = base;
        for (int i : changed) {
            if (dbf->field(i).isMemo())
                dbf->setMemoPointer(buf.data(), i, 0);
            dbf->setValue(buf.data(), i, row.values[size_t(i)]);
        }
        DbfTable::setDeleted(buf.data(), row.deleted);
        return buf;
    }

    // The row as the record will hold it (texts padded or cut, numbers rounded to the field),
    // which is what keys and reads must see. Memo values are kept as given; nothing is written.
    Row normalize(const Row& row, const QByteArray& base) const
    {
        Row n;
        n.deleted = row.deleted;
        n.values.reserve(row.values.size());
        QByteArray buf = base;
        char* record = buf.data();
        for (int i = 0; i < userFields(); ++i) {
            if (dbf->field(i).isMemo()) {
                n.values.push_back(row.values[size_t(i)]);
                continue;
            }
            dbf->setValue(record, i, row.values[size_t(i)]);
            n.values.push_back(dbf->value(record, i));
        }
        return n;
    }

    // A record past the count we know may have been appended by another user since.
    void reach(qint64 recno) const
    {
        if (recno > qint64(dbf->recordCount()) && locks.locking())
            dbf->refreshHeader();
    }

    Row storedRow(qint64 recno) override
    {
        reach(recno);
        const QByteArray buf = dbf->readRecord(quint32(recno));
        return decode(buf.constData());
    }

    qint64 storedCount() override
    {
        if (locks.locking())
            return dbf->refreshHeader();
        return dbf->recordCount();
    }

    qint64 count() { return std::max(storedCount(), txn.lastPending()); }

    // The record isDeleted read last, for the read of the whole row that follows it in a walk
    // (a skip tests the deletion mark, then the row is read). It is taken once, only when no
    // write of this table came between and only for a moment, so later writes of other users
    // are read as before.
    static constexpr qint64 kProbeMs = 100;
    QByteArray probe;
    qint64 probeRec = 0;
    quint64 probeStamp = 0;
    QElapsedTimer probeAt;

    const char* readProbe(qint64 recno)
    {
        probe.resize(dbf->recordLength());
        dbf->readRecord(quint32(recno), probe.data());
        probeRec = recno;
        probeStamp = dbf->changeStamp();
        probeAt.start();
        return probe.constData();
    }

    bool takeProbe(qint64 recno)
    {
        if (probeRec == 0 || recno != probeRec)
            return false;
        probeRec = 0;
        return probeStamp == dbf->changeStamp() && probeAt.elapsed() < kProbeMs;
    }

    Row read(qint64 recno)
    {
        if (auto p = txn.pendingRow(recno))
            return std::move(*p);
        if (takeProbe(recno))
            return decode(probe.constData());
        if (recno < 1 || recno > storedCount())
            throw Error(err::RecordOutOfRange,
                        QStringLiteral("Záznam %1 je mimo rozsah tabulky %2.").arg(recno).arg(name));
        return storedRow(recno);
    }

    // A deletion answers to the delete trigger, every other write to the rules.
    void checkRules(const Row& row, const Row* stored)
    {
        if (!rules)
            return;
        if (stored && row.deleted && !stored->deleted && row.values == stored->values)
            rules->checkDelete(*outer, row);
        else
            rules->validate(*outer, row, stored);
    }

    void requireWritable() const
    {
        if (closed)
            throw Error(err::TableReadOnly, QStringLiteral("Tabulka %1 je zavřená.").arg(name));
        if (!damaged.isEmpty())
            throw Error(err::TableCorrupt,
                        QStringLiteral("Do tabulky %1 nelze zapisovat: nezdařený zápis se nepodařilo "
                                       "vrátit zpět (%2). Tabulku zavřete a otevřete znovu.")
                            .arg(name, damaged));
        if (!readOnlyReason.isEmpty())
            throw Error(err::TableReadOnly, readOnlyReason);
    }

    void refreshIndex()
    {
        // Our own unsaved keys of a transaction must survive: they are the session's view.
        if (cdx && !txn.hasPending() && locks.locking() && cdx->refresh() && keys)
            keys->remap();
    }

    void reloadIndex() override
    {
        if (!cdx)
            return;
        cdx->reload();
        if (keys)
            keys->remap();
    }

    // Writes one stored record now, into the buffers of the commit under way (a single save or
    // the end of a transaction). With `deferred` the key changes are collected, not applied.
    void writeStored(qint64 recno, const Row& given, bool validate, KeyChanges* deferred = nullptr)
    {
        reach(recno);
        const QByteArray oldBuf = dbf->readRecord(quint32(recno));
        const Row old = decode(oldBuf.constData());
        const Row row = normalize(given, oldBuf);
        if (validate)
            checkRules(row, &old);
        KeyChanges changes = keys ? keys->changes(&old, &row, recno, !deferred) : KeyChanges{};
        const QByteArray buf = encode(oldBuf, old, row);
        dbf->writeRecord(quint32(recno), buf.constData());
        if (deferred) {
            deferred->insert(deferred->end(), changes.begin(), changes.end());
            return;
        }
        if (keys && !changes.empty()) {
            keys->apply(changes);
            cdx->flush();
        }
    }

    // Appends one record now (into the commit's buffers); returns its number. `countHeld`: the
    // header lock was held since the count was last read, so the header needs no reading again.
    qint64 appendStored(const Row& row, bool validate, bool takeAutoInc, KeyChanges* deferred = nullptr,
                        bool countHeld = false)
    {
        const QByteArray& blank = blankRecord();
        const Row& blankRow = m_blankValues;
        Row r = normalize(row, blank);
        if (takeAutoInc) {
            for (int i = 0; i < userFields(); ++i)
                if (dbf->field(i).autoIncrement())
                    r.values[size_t(i)] = Value::integer(dbf->takeAutoIncrement(i));
        }
        if (validate)
            checkRules(r, nullptr);
        const qint64 recno = (countHeld ? qint64(dbf->recordCount()) : storedCount()) + 1;
        KeyChanges changes = keys ? keys->changes(nullptr, &r, recno, !deferred) : KeyChanges{};
        const QByteArray buf = encode(blank, blankRow, r);
        const qint64 got = dbf->appendRecord(buf.constData());
        if (got != recno)
            throw Error(err::TableCorrupt, QStringLiteral("Do tabulky %1 zapsal současně jiný uživatel.").arg(name));
        if (deferred) {
            deferred->insert(deferred->end(), changes.begin(), changes.end());
            return recno;
        }
        if (keys && !changes.empty()) {
            keys->apply(changes);
            cdx->flush();
        }
        return recno;
    }

    // -- commits --------------------------------------------------------------------------------

    QString folder() const { return QFileInfo(path).absolutePath(); }

    // The files a commit of this table writes.
    void addFiles(Journal& journal)
    {
        journal.add(dbf->storage());
        if (dbf->memo() && dbf->memo()->isWritable())
            journal.add(dbf->memo()->storage());
        if (cdx && cdx->isWritable())
            journal.add(cdx->storage());
    }

    void markDamaged(const QString& why) override
    {
        if (damaged.isEmpty())
            damaged = why.isEmpty() ? QStringLiteral("chyba zápisu") : why;
    }

    // After a transaction's commit: the header as the file holds it (the next commit writes its
    // own date).
    void afterCommit() noexcept
    {
        try {
            dbf->forgetWrites();
        } catch (const Error& e) {
            markDamaged(e.message());
        } catch (const std::exception& e) {
            markDamaged(QString::fromLocal8Bit(e.what()));
        }
    }

    // After a commit's buffers were discarded: header and index as the files hold them. When even
    // that fails the table is damaged; the failure is never dropped.
    void afterDiscard() noexcept
    {
        try {
            dbf->forgetWrites();
            if (cdx)
                reloadIndex();
        } catch (const Error& e) {
            markDamaged(e.message());
        } catch (const std::exception& e) {
            markDamaged(QString::fromLocal8Bit(e.what()));
        }
    }

    // A cursor's temporary table is this session's alone and no crash need find it whole: an
    // append that writes only the record and the header (no tag, memo or autoincrement value to
    // put back) goes straight to the file. The bytes past the last record are kept first, and a
    // failure puts them, the length and the header back.
    bool appendsDirectly() const
    {
        if (!temporary || cdx || dbf->memo())
            return false;
        for (int i = 0; i < userFields(); ++i)
            if (dbf->field(i).autoIncrement())
                return false;
        return true;
    }

    qint64 m_directEnd = -1; // where the last record of our last direct append ends
    quint64 m_directStamp = 0;

    qint64 appendDirectly(const Row& row)
    {
        StoredFile& file = dbf->storage();
        const quint32 count = dbf->recordCount();
        const QDate date = dbf->lastUpdate();
        const qint64 end = qint64(dbf->headerLength()) + qint64(count) * dbf->recordLength();
        // Normally only the end-of-file byte lies there; more is read in full. After our own
        // append, with no write since, it is the byte that append wrote.
        QByteArray tail;
        if (end == m_directEnd && dbf->changeStamp() == m_directStamp) {
            tail = QByteArray(1, '\x1A');
        } else {
            tail.resize(16);
            tail.truncate(file.read(end, tail.data(), tail.size()));
            if (tail.size() == 16) {
                tail.resize(qsizetype(std::max<qint64>(0, file.size() - end)));
                tail.truncate(file.read(end, tail.data(), tail.size()));
            }
        }
        m_directEnd = -1;
        try {
            const qint64 recno = appendStored(row, true, true);
            // The file now ends with that byte, unless it went on past the record written.
            if (tail.size() <= dbf->recordLength() + 1) {
                m_directEnd = qint64(dbf->headerLength()) + qint64(dbf->recordCount()) * dbf->recordLength();
                m_directStamp = dbf->changeStamp();
            }
            return recno;
        } catch (...) {
            try {
                file.resize(end + tail.size());
                if (!tail.isEmpty())
                    file.write(end, tail.constData(), tail.size());
                dbf->restoreCountAndDate(count, date);
            } catch (const Error& e) {
                markDamaged(e.message());
            }
            throw;
        }
    }

    // One save outside a transaction: its writes go to the files together through a journal, or
    // not at all.
    template <class Work>
    auto commitOne(Work work)
    {
        if (m_folder.isEmpty())
            m_folder = folder();
        Journal journal(m_folder, !temporary);
        addFiles(journal);
        try {
            auto result = work();
            journal.commit();
            return result;
        } catch (...) {
            const bool lost = journal.damaged();
            journal.discard();
            afterDiscard();
            if (lost)
                markDamaged(QStringLiteral("zápis na disk selhal"));
            throw;
        }
    }

    QString m_folder; // of the journal of a single save

    void forgetTransaction()
    {
        txn.forget();
        locks.releaseKept();
    }

    Table* outer = nullptr;
};

Table::Table() : d(std::make_unique<Impl>()) { d->outer = this; }

Table::~Table()
{
    try {
        close();
    } catch (...) {
    }
}

std::shared_ptr<Table> Table::open(const QString& path, OpenMode mode, int lockRetryMs)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).absoluteDir().exists())
        throw Error(err::InvalidPath,
                    QStringLiteral("Neplatná cesta nebo název souboru: %1").arg(QDir::toNativeSeparators(path)));
    const QString found = findFileNoCase(path);
    if (found.isEmpty())
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 nebyl nalezen.").arg(QDir::toNativeSeparators(path)));
    // A commit that a crash left half written is rolled back before anything is read.
    // So is a pack or reindex that a crash left between its renames.
    if (mode != OpenMode::NoUpdate) {
        FileSwap::recover(QFileInfo(found).absolutePath());
        Journal::recover(QFileInfo(found).absolutePath());
    }
    std::shared_ptr<Table> t(new Table());
    Impl& d = *t->d;
    d.path = QFileInfo(found).absoluteFilePath();
    d.name = QFileInfo(found).completeBaseName().toUpper();
    d.mode = mode;
    d.locks.setRetry(lockRetryMs);
    d.locks.setLocking(mode == OpenMode::Shared);
    const DbfTable::Mode dm = mode == OpenMode::NoUpdate    ? DbfTable::Mode::ReadOnly
                              : mode == OpenMode::Exclusive ? DbfTable::Mode::Exclusive
                                                            : DbfTable::Mode::Shared;
    d.dbf = DbfTable::open(d.path, dm);
    // The open marker: an exclusive user and any other user exclude each other.
    const bool exclusive = mode == OpenMode::Exclusive;
    if (!os::tryLockRange(d.dbf->fd(), kOpenByte, 1, exclusive))
        throw Error(
            err::FileAccessDenied,
            exclusive ? QStringLiteral("Tabulku %1 má otevřenou jiný uživatel, nelze ji otevřít výhradně.").arg(d.name)
                      : QStringLiteral("Tabulku %1 má jiný uživatel otevřenou výhradně.").arg(d.name));
    // Held exclusively, nobody else can be packing or reindexing it: what such a run left is a
    // crashed one's.
    if (exclusive)
        FileSwap::removeLeftovers(d.path);
    // A structural index that has gone missing is rebuilt by reindexing, which must be able to
    // open the table: it opens without one.
    if (const QString cdxPath = findFileNoCase(indexFileOf(d.path)); !cdxPath.isEmpty()) {
        d.cdx = CdxIndex::open(cdxPath, d.dbf->codePage().number(),
                               mode == OpenMode::NoUpdate ? CdxIndex::Mode::ReadOnly : CdxIndex::Mode::ReadWrite);
        d.keys = std::make_unique<TableKeys>(*t, *d.dbf, *d.cdx);
        d.setLockedRead();
    }
    if (mode == OpenMode::NoUpdate)
        d.readOnlyReason = QStringLiteral("Tabulka %1 je otevřena jen pro čtení.").arg(d.name);
    else if (d.keys) {
        const QString why = d.keys->unmaintainable();
        if (!why.isEmpty())
            d.readOnlyReason = why;
    }
    return t;
}

std::shared_ptr<Table> Table::createTemporary(const std::vector<FieldDef>& fields, int codePage)
{
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/morvadel-XXXXXX"));
    if (!dir->isValid())
        throw Error(err::WriteFailed, QStringLiteral("Nelze vytvořit dočasný soubor."));
    const QString file = dir->filePath(QStringLiteral("cursor.dbf"));
    DbfCreateOptions opt;
    if (const CodePage* cp = CodePage::forNumber(codePage))
        opt.codePageMark = cp->mark();
    DbfTable::create(file, fields, opt);
    auto t = open(file, OpenMode::Exclusive);
    t->d->temporary = true;
    t->d->locks.setLocking(false);
    t->d->tempDir = std::move(dir);
    return t;
}

bool Table::isTemporary() const { return d->temporary; }
QString Table::path() const { return d->path; }
QString Table::name() const { return d->name; }
OpenMode Table::mode() const { return d->mode; }
bool Table::isReadOnly() const { return !d->readOnlyReason.isEmpty(); }
QString Table::readOnlyReason() const { return d->readOnlyReason; }
int Table::codePage() const { return d->dbf->codePage().number(); }
void Table::setLockRetry(int ms) { d->locks.setRetry(std::max(0, ms)); }
int Table::lockRetry() const { return d->locks.retryMs(); }
void Table::setRules(std::shared_ptr<TableRules> rules) { d->rules = std::move(rules); }
TableRules* Table::rules() const { return d->rules.get(); }

int Table::fieldCount() const { return d->userFields(); }
const FieldDef& Table::field(int i) const { return d->dbf->field(i); }
int Table::fieldIndex(const QString& name) const
{
    const int i = d->dbf->fieldIndex(name);
    if (i >= 0 || name.size() <= 10)
        return i;
    for (int f = 0; f < int(d->longNames.size()); ++f)
        if (d->longNames[size_t(f)].compare(name, Qt::CaseInsensitive) == 0)
            return f;
    // A member table of a container stores the first ten characters of a long name.
    if (!d->dbf->backlink().isEmpty())
        return d->dbf->fieldIndex(name.left(10));
    return -1;
}

void Table::setLongFieldNames(const QStringList& names)
{
    d->longNames.assign(names.begin(), names.end());
    if (d->keys) {
        d->keys->recompile();
        if (d->mode != OpenMode::NoUpdate)
            d->readOnlyReason = d->keys->unmaintainable();
    }
}
Value::Type Table::fieldValueType(int i) const { return d->dbf->field(i).valueType(); }
DbfTable& Table::dbf() const { return *d->dbf; }

CdxIndex* Table::index() const { return d->cdx.get(); }

QStringList Table::tagNames() const { return d->cdx ? d->cdx->tagNames() : QStringList(); }

CdxTag* Table::tag(const QString& name) const { return d->cdx ? d->cdx->tag(name) : nullptr; }

QByteArray Table::keyFor(const CdxTag& tag, const Row& row, qint64 recno)
{
    if (!d->keys)
        throw Error(err::IndexTagNotFound, QStringLiteral("Tabulka %1 nemá index.").arg(d->name));
    return d->keys->key(tag, row, recno);
}

bool Table::inTag(const CdxTag& tag, const Row& row, qint64 recno)
{
    return d->keys && d->keys->inTag(tag, row, recno);
}

KeySpec Table::keySpec(const CdxTag& tag) const
{
    if (!d->keys)
        throw Error(err::IndexTagNotFound, QStringLiteral("Tabulka %1 nemá index.").arg(d->name));
    return d->keys->spec(tag);
}

void Table::prepareRead() { d->refreshIndex(); }

qint64 Table::recordCount() { return d->count(); }

Row Table::read(qint64 recno) { return d->read(recno); }

Value Table::readField(qint64 recno, int field)
{
    if (auto v = d->txn.pendingField(recno, field))
        return std::move(*v);
    d->reach(recno);
    const QByteArray buf = d->dbf->readRecord(quint32(recno));
    return d->dbf->value(buf.constData(), field);
}

bool Table::readRaw(qint64 recno, QByteArray& buffer)
{
    if (d->txn.isPending(recno))
        return false;
    d->reach(recno);
    buffer.resize(d->dbf->recordLength());
    d->dbf->readRecord(quint32(recno), buffer.data());
    return true;
}

bool Table::isDeleted(qint64 recno)
{
    if (auto deleted = d->txn.pendingDeleted(recno))
        return *deleted;
    d->reach(recno);
    return DbfTable::isDeleted(d->readProbe(recno));
}

Row Table::blankRow() const
{
    d->blankRecord();
    return d->m_blankValues;
}

Row Table::newRow()
{
    Row r = blankRow();
    if (d->rules)
        d->rules->fillDefaults(*this, r);
    return r;
}

qint64 Table::append(const Row& row)
{
    d->requireWritable();
    d->checkShape(row);
    if (inTransaction()) {
        d->locks.keepHeader();
        if (d->txn.appendsAsRecords()) {
            const QByteArray record = d->newRecord(row);
            if (!d->rules)
                return d->txn.appendRecord(record, nullptr);
            const Row norm = d->decode(record.constData());
            d->checkRules(norm, nullptr);
            return d->txn.appendRecord(record, &norm);
        }
        return d->txn.append(d->normalize(row, d->blankRecord()), [this](const Row& r) { d->checkRules(r, nullptr); });
    }
    // Locks in one order everywhere: header or record, then memo, then index; the memo and
    // index bytes are held only for the moment of the write.
    const bool hadHeader = d->locks.holdsHeader();
    d->locks.lockHeader();
    try {
        Impl::SaveLocks side(*d);
        d->refreshIndex();
        const qint64 recno = d->appendsDirectly() ? d->appendDirectly(row)
                                                  : d->commitOne([&] { return d->appendStored(row, true, true); });
        if (!hadHeader)
            d->locks.releaseHeader();
        return recno;
    } catch (...) {
        if (!hadHeader)
            d->locks.releaseHeader();
        throw;
    }
}

void Table::write(qint64 recno, const Row& row)
{
    d->requireWritable();
    d->checkShape(row);
    if (inTransaction()) {
        Row old;
        if (auto p = d->txn.pendingRow(recno)) {
            old = std::move(*p);
        } else {
            if (recno < 1 || recno > d->storedCount())
                throw Error(err::RecordOutOfRange,
                            QStringLiteral("Záznam %1 je mimo rozsah tabulky %2.").arg(recno).arg(d->name));
            // The transaction keeps the record locked until it ends, whoever locked it first.
            d->locks.keepRecord(recno);
            old = d->storedRow(recno);
        }
        QByteArray base = d->blankRecord();
        if (recno <= d->dbf->recordCount())
            base = d->dbf->readRecord(quint32(recno));
        Row norm = d->normalize(row, base);
        d->checkRules(norm, &old);
        d->txn.write(recno, std::move(norm), old);
        return;
    }
    const bool had = d->locks.holdsRecord(recno);
    if (!had)
        d->locks.lockRecord(recno);
    try {
        Impl::SaveLocks side(*d);
        d->refreshIndex();
        d->commitOne([&] {
            d->writeStored(recno, row, true);
            return 0;
        });
    } catch (...) {
        if (!had)
            d->locks.releaseRecord(recno);
        throw;
    }
    if (!had)
        d->locks.releaseRecord(recno);
}

void Table::writeFields(qint64 recno, const std::vector<std::pair<int, Value>>& values, std::optional<bool> deleted)
{
    d->requireWritable();
    // The row is read once the record is locked, so the fields not given keep what other users
    // wrote until then (a row read before the lock would write their edits back as they were).
    const bool had = holdsRecordLock(recno) || d->locks.keepsRecord(recno) || d->txn.isPending(recno);
    if (!had) {
        if (recno < 1 || recno > recordCount())
            throw Error(err::RecordOutOfRange,
                        QStringLiteral("Záznam %1 je mimo rozsah tabulky %2.").arg(recno).arg(d->name));
        d->locks.lockRecord(recno);
    }
    const bool release = !had && !inTransaction();
    try {
        Row r = read(recno);
        Row changed = r;
        for (const auto& [field, value] : values)
            changed.values.at(size_t(field)) = value;
        if (deleted)
            changed.deleted = *deleted;
        if (!values.empty() || changed.deleted != r.deleted)
            write(recno, changed);
    } catch (...) {
        if (release)
            d->locks.releaseRecord(recno);
        throw;
    }
    if (release)
        d->locks.releaseRecord(recno);
}

void Table::setDeleted(qint64 recno, bool deleted) { writeFields(recno, {}, deleted); }

void Table::lockRecord(qint64 recno)
{
    if (recno < 1)
        throw Error(err::RecordOutOfRange,
                    QStringLiteral("Záznam %1 je mimo rozsah tabulky %2.").arg(recno).arg(d->name));
    d->locks.lockRecord(recno);
}

bool Table::tryLockRecord(qint64 recno) { return d->locks.tryRecord(recno); }
void Table::unlockRecord(qint64 recno) { d->locks.unlockRecord(recno); }
bool Table::holdsRecordLock(qint64 recno) const { return d->locks.holdsRecord(recno); }
void Table::lockFile() { d->locks.lockFile(); }
bool Table::tryLockFile() { return d->locks.tryFile(); }
void Table::unlockFile() { d->locks.unlockFile(); }
bool Table::holdsFileLock() const { return d->locks.holdsFile(); }
void Table::lockHeader() { d->locks.lockHeader(); }
void Table::unlockHeader() { d->locks.unlockHeader(); }
void Table::unlockAll() { d->locks.unlockAll(); }
std::set<qint64> Table::lockedRecords() const { return d->locks.lockedRecords(); }

void Table::addTag(const TagDefinition& def)
{
    d->requireWritable();
    if (d->mode != OpenMode::Exclusive)
        throw Error(err::FileAccessDenied, QStringLiteral("Tabulku %1 je třeba otevřít výhradně.").arg(d->name));
    if (inTransaction())
        throw Error(err::NotSupported, QStringLiteral("Index nelze vytvořit během transakce."));
    if (!d->cdx) {
        d->cdx = CdxIndex::create(indexFileOf(d->path), codePage());
        d->dbf->setStructuralIndex(true);
        d->keys = std::make_unique<TableKeys>(*this, *d->dbf, *d->cdx);
    }
    d->keys->addTag(def);
}

void Table::removeTag(const QString& name)
{
    d->requireWritable();
    if (d->mode != OpenMode::Exclusive)
        throw Error(err::FileAccessDenied, QStringLiteral("Tabulku %1 je třeba otevřít výhradně.").arg(d->name));
    if (!d->cdx || !d->cdx->tag(name))
        throw Error(err::IndexTagNotFound, QStringLiteral("Index %1 nebyl nalezen.").arg(name));
    d->keys->removeTag(name);
}

void Table::reindex()
{
    d->requireWritable();
    if (d->mode != OpenMode::Exclusive)
        throw Error(err::FileAccessDenied, QStringLiteral("Tabulku %1 je třeba otevřít výhradně.").arg(d->name));
    // The rebuilt index reaches the file at once; the records of an open transaction do not.
    if (inTransaction())
        throw Error(err::NotSupported, QStringLiteral("Indexy nelze přebudovat během transakce."));
    if (d->keys)
        d->keys->rebuildAll();
}

void Table::pack()
{
    d->requireWritable();
    if (d->mode != OpenMode::Exclusive)
        throw Error(err::FileAccessDenied, QStringLiteral("Tabulku %1 je třeba otevřít výhradně.").arg(d->name));
    if (inTransaction())
        throw Error(err::NotSupported, QStringLiteral("Tabulku nelze pročistit během transakce."));
    // The new table, memo and index are written whole beside the old ones and then take their
    // places together: a crash leaves the old three or the new three.
    const QString folder = QFileInfo(d->path).absolutePath();
    DbfTable::Packed packed = d->dbf->writePacked();
    const QString indexPath = d->cdx ? d->cdx->path() : QString();
    FileSwap swap(folder);
    swap.add(packed.table, d->path);
    if (!packed.memo.isEmpty())
        swap.add(packed.memo, packed.memoTarget);
    if (d->keys) {
        try {
            swap.add(d->keys->writePacked(packed.map), indexPath);
        } catch (...) {
            swap.discard();
            throw;
        }
    }
    swap.commit();
    d->keys.reset();
    d->cdx.reset();
    d->dbf->reopenPacked();
    // The new file is a new open: its marker must be taken again, and somebody may have opened
    // the new file in the moment it had none.
    if (!os::tryLockRange(d->dbf->fd(), kOpenByte, 1, true)) {
        d->damaged = QStringLiteral("tabulku mezitím otevřel jiný uživatel");
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Tabulku %1 má otevřenou jiný uživatel, nelze ji otevřít výhradně.").arg(d->name));
    }
    if (!indexPath.isEmpty()) {
        d->cdx = CdxIndex::open(indexPath, codePage(), CdxIndex::Mode::ReadWrite);
        d->keys = std::make_unique<TableKeys>(*this, *d->dbf, *d->cdx);
        d->setLockedRead();
    }
}

// -- transactions ---------------------------------------------------------------------------------

void Table::transactionBegin() { d->txn.begin(); }
void Table::transactionEndLevel() { d->txn.endLevel(); }

void Table::transactionRollbackLevel()
{
    if (d->txn.rollbackLevel()) {
        d->locks.releaseKept();
        d->reloadIndex();
    }
}

bool Table::inTransaction() const { return d->txn.active(); }
int Table::transactionLevel() const { return d->txn.level(); }
bool Table::hasPendingWrites() const { return d->txn.hasPending(); }
int Table::pendingWriteCount() const { return d->txn.pendingCount(); }
void Table::setApplyFailureAfter(int writes) { d->txn.setFailAfter(writes); }

void Table::transactionApply(Journal& journal)
{
    if (!d->txn.hasPending())
        return;
    d->locks.holdSidesForCommit(d->memoFd(), d->cdxFd());
    const qint64 stored = d->storedCount();
    d->reloadIndex(); // our in-memory keys go; they are made again on the pages as stored
    d->addFiles(journal);
    d->txn.writePending(stored);
    if (d->cdx)
        d->cdx->flush();
    d->applied = true;
}

void Table::transactionUndoApplied()
{
    d->applied = false;
    d->afterDiscard();
    d->locks.releaseCommitSides();
}

void Table::transactionFinish()
{
    d->locks.releaseCommitSides();
    const bool hadPending = d->txn.hasPending();
    const bool committed = std::exchange(d->applied, false);
    d->forgetTransaction();
    if (!hadPending)
        return;
    // A commit leaves the pages it wrote cached, as they are now on disk; otherwise the index
    // as committed is read again.
    if (committed)
        d->afterCommit();
    else if (d->cdx)
        d->afterDiscard();
}

bool Table::isDamaged() const { return !d->damaged.isEmpty(); }
QString Table::damageReason() const { return d->damaged; }
void Table::markDamaged(const QString& why) { d->markDamaged(why); }

void Table::refresh()
{
    if (d->closed)
        return;
    d->dbf->refreshHeader();
    if (d->cdx && !d->txn.hasPending())
        d->reloadIndex();
}

void Table::close()
{
    if (d->closed)
        return;
    d->closed = true;
    d->locks.releaseCommitSides();
    d->forgetTransaction();
    d->keys.reset();
    d->cdx.reset();
    d->dbf.reset(); // closing the descriptor drops every lock of this open file description
    d->tempDir.reset();
}

} // namespace xb
