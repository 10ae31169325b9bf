#include "xbase/session/transaction.h"

#include "xbase/session/datasession.h"
#include "xbase/error.h"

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

void Transaction::end()
{
    if (m_level == 0)
        throw Error(err::NoTransaction, QStringLiteral("Není otevřena žádná transakce."));
    const auto tables = m_session.openTables();
    if (m_level > 1) {
        for (const auto& t : tables)
            t->transactionEndLevel();
        --m_level;
        return;
    }
    // The outermost end: every table writes, or none keeps anything.
    std::vector<Table*> applied;
    try {
        int budget = m_failAfter;
        for (const auto& t : tables) {
            if (!t->hasPendingWrites())
                continue;
            t->setApplyFailureAfter(budget);
            t->transactionApply();
            t->setApplyFailureAfter(-1);
            applied.push_back(t.get());
            if (budget >= 0)
                budget = std::max(0, budget - t->pendingWriteCount());
        }
    } catch (...) {
        for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
            try {
                (*it)->transactionUndoApplied();
            } catch (...) {
            }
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

} // namespace xb
