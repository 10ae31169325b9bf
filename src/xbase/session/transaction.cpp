#include "xbase/session/transaction.h"

#include "xbase/dbc/database.h"
#include "xbase/error.h"
#include "xbase/session/datasession.h"
#include "xbase/session/journal.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace xb {

Transaction::Transaction(DataSession& session) : m_session(session) {}

int Transaction::begin()
{
    for (const auto& t : m_session.openTables())
        t->transactionBegin();
    if (m_level == 0)
        m_session.pinTables(true);
    return ++m_level;
}

// The journal lies where the next open after a crash looks first: the folder of the session's
// database when the commit writes a table there (a foreign folder written first, as the export
// to Kaverin does, must not hide it from whoever opens the data folder), else the folder of the
// first table written.
QString Transaction::journalFolder(const std::vector<std::shared_ptr<Table>>& tables) const
{
    QString first;
    const QString home = m_session.database() ? QDir(m_session.database()->folder()).canonicalPath() : QString();
    for (const auto& t : tables) {
        if (t->isTemporary() || !t->hasPendingWrites())
            continue;
        const QFileInfo info(t->path());
        if (!home.isEmpty() && info.absoluteDir().canonicalPath() == home)
            return info.absolutePath();
        if (first.isEmpty())
            first = info.absolutePath();
    }
    return first;
}

void Transaction::end()
{
    if (m_level == 0)
        throw Error(err::NoTransaction, QStringLiteral("Není otevřena žádná transakce."));
    auto tables = m_session.openTables();
    if (m_rank)
        std::stable_sort(tables.begin(), tables.end(),
                         [this](const auto& a, const auto& b) { return m_rank(*a) < m_rank(*b); });
    if (m_level > 1) {
        for (const auto& t : tables)
            t->transactionEndLevel();
        --m_level;
        return;
    }
    // The outermost end: every table writes, or none keeps anything. The tables' files go
    // through one journal, whatever folders they are in; cursors' temporary tables through one
    // that writes nothing to disk.
    const QString journalFolder = this->journalFolder(tables);
    std::optional<Journal> durable;
    std::optional<Journal> temporary;
    std::vector<Table*> applied;
    try {
        int budget = m_failAfter;
        for (const auto& t : tables) {
            if (!t->hasPendingWrites())
                continue;
            std::optional<Journal>& journal = t->isTemporary() ? temporary : durable;
            if (!journal)
                journal.emplace(t->isTemporary() ? QFileInfo(t->path()).absolutePath() : journalFolder,
                                !t->isTemporary());
            applied.push_back(t.get());
            t->setApplyFailureAfter(budget);
            t->transactionApply(*journal);
            t->setApplyFailureAfter(-1);
            if (budget >= 0)
                budget = std::max(0, budget - t->pendingWriteCount());
        }
        if (durable)
            durable->commit();
        if (temporary)
            temporary->commit();
    } catch (...) {
        const bool lost = (durable && durable->damaged()) || (temporary && temporary->damaged());
        if (durable)
            durable->discard();
        if (temporary)
            temporary->discard();
        for (Table* t : applied) {
            t->transactionUndoApplied(); // a table it cannot put right is marked damaged
            if (lost)
                t->markDamaged(QStringLiteral("zápis na disk selhal"));
        }
        for (const auto& t : tables) {
            t->setApplyFailureAfter(-1);
            t->transactionFinish();
        }
        m_level = 0;
        m_failAfter = -1;
        m_session.pinTables(false);
        throw;
    }
    for (const auto& t : tables)
        t->transactionFinish();
    m_level = 0;
    m_failAfter = -1;
    m_session.pinTables(false);
}

void Transaction::rollback()
{
    if (m_level == 0)
        throw Error(err::NoTransaction, QStringLiteral("Není otevřena žádná transakce."));
    for (const auto& t : m_session.openTables())
        t->transactionRollbackLevel();
    if (--m_level == 0)
        m_session.pinTables(false);
}

void Transaction::rollbackAll()
{
    while (m_level > 0)
        rollback();
}

int Transaction::level() const { return m_level; }

void Transaction::injectFailureAfter(int writes) { m_failAfter = writes; }

void Transaction::setWriteOrder(std::function<int(const Table&)> rank) { m_rank = std::move(rank); }

} // namespace xb
