// xb::DataSession: a set of open cursors by alias with the settings that govern them. Session 1
// is the program's global session; every form with a private session makes one of its own, and a
// form may work in another form's session by its number.
#pragma once

#include "xbase/session/cursor.h"
#include "xbase/session/table.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace xb {

class Database;
class Transaction;

// The session settings every window relies on (dates day.month.year with century and ".", 24-hour
// clock with seconds, "." decimal point, " " thousands separator, 2 decimals, "Kč" after amounts,
// collation CZECH, deleted rows hidden, prefix comparison, several locks, 5 s lock retry).
struct SessionSettings
{
    // dates
    bool century = true;
    QChar dateMark = QLatin1Char('.');
    bool hours24 = true;
    bool seconds = true;
    // numbers
    QChar point = QLatin1Char('.');
    QChar separator = QLatin1Char(' ');
    int decimals = 2;
    QString currencySymbol = QStringLiteral("Kč");
    bool currencyAfter = true;
    // comparison of texts
    QString collation = QStringLiteral("CZECH");
    bool exact = false;
    // records
    bool deletedHidden = true;
    bool exclusive = false;
    bool multiLocks = true;
    int lockRetryMs = 5000;
    // searching
    bool nearSearch = false;

    QString dateFormat() const; // a QDate format, "dd.MM.yyyy"
    QString formatDate(const QDate& d) const;
    QString formatDateTime(const QDateTime& dt) const;
};

struct ColumnDef
{
    QString name;
    char type = 'C'; // C N F D T L M I B Y G W Q V
    int width = 0;
    int decimals = 0;
    bool nullable = false;
};

class DataSession
{
public:
    // A new private session with the settings above.
    DataSession();
    ~DataSession(); // closes every cursor
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    // The global session (number 1), made on first use.
    static DataSession& global();
    // A live session by number; nullptr when there is none.
    static DataSession* find(int number);

    int number() const;
    SessionSettings& settings();
    const SessionSettings& settings() const;
    // Puts the settings back to those of a new session.
    void resetSettings();

    // The current database of the session (the container whose tables useTable opens).
    void setDatabase(std::shared_ptr<Database> db);
    Database* database() const;
    std::shared_ptr<Database> sharedDatabase() const;

    // Opens a table into a cursor under an alias (default: the file's base name); the new cursor
    // is selected. Error 1 missing, 1705 denied, 3 in use, 24 when the alias is taken.
    Cursor& use(const QString& dbfPath, const QString& alias = {}, OpenMode mode = OpenMode::Shared);
    // Opens a member table of the current database (defaults and rules apply). Error 1 when the
    // database has no such table or none is set.
    Cursor& useTable(const QString& tableName, const QString& alias = {}, OpenMode mode = OpenMode::Shared);
    // A temporary cursor with these columns, empty, exclusive to this session; a cursor already
    // open under the alias is closed first.
    Cursor& createCursor(const QString& alias, const std::vector<ColumnDef>& columns);
    // A temporary cursor with the fields of another cursor's table (no rows).
    Cursor& createCursorLike(const QString& alias, const Cursor& like);

    Cursor* cursor(const QString& alias) const; // case-insensitive; nullptr when absent
    Cursor& at(const QString& alias) const;     // error 13 when absent
    bool isUsed(const QString& alias) const;
    QStringList aliases() const; // in the order they were opened

    void select(const QString& alias); // error 13 when absent
    Cursor* selected() const;
    QString selectedAlias() const;

    void close(const QString& alias); // nothing when absent
    void closeAll();

    Transaction& transaction();
    int transactionLevel() const;

    // The shared open table of a file within this session (cursors on one file share it, so
    // they share locks); used by cursors.
    std::shared_ptr<Table> openTable(const QString& dbfPath, OpenMode mode);
    std::vector<std::shared_ptr<Table>> openTables() const;

private:
    friend class Transaction;
    // While a transaction is open its tables stay open, even when their cursors close.
    void pinTables(bool pin);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xb
