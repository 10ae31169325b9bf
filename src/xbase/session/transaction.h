// xb::Transaction: the transactions of one data session. Writes inside a transaction stay in
// memory until the outermost level ends; then they reach the files together, and a write that
// fails puts every file back byte for byte and the error goes to the caller. Rolling back a level
// forgets what was written since it began; nothing of it ever touched a file.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace xb {

class DataSession;
class Table;

class Transaction
{
public:
    explicit Transaction(DataSession& session);

    // Opens a level; returns the new level number (1 for the outermost).
    int begin();
    // Ends the innermost level. At the outermost level the writes go to the files; on failure
    // they are undone, the transaction is over, and the error is rethrown. Error 1 ... none open.
    void end();
    // Forgets the writes of the innermost level.
    void rollback();
    // Rolls back every open level, innermost first (the fatal-error exit).
    void rollbackAll();
    int level() const;

    // The order in which the outermost end writes the tables: a higher rank later, tables of one
    // rank in the session's order. Empty: the session's order.
    void setWriteOrder(std::function<int(const Table&)> rank);

    // Tests: let the end fail after this many record writes (-1 = never).
    void injectFailureAfter(int writes);

private:
    QString journalFolder(const std::vector<std::shared_ptr<Table>>& tables) const;

    DataSession& m_session;
    int m_level = 0;
    int m_failAfter = -1;
    std::function<int(const Table&)> m_rank;
};

} // namespace xb
