#include "xbase/session/datasession.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/os/filename.h"
#include "xbase/session/transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>

namespace xb {

QString SessionSettings::dateFormat() const
{
    const QString m(dateMark);
    return QStringLiteral("dd") + m + QStringLiteral("MM") + m +
           (century ? QStringLiteral("yyyy") : QStringLiteral("yy"));
}

QString SessionSettings::formatDate(const QDate& d) const
{
    if (!d.isValid())
        return QStringLiteral("  ") + dateMark + QStringLiteral("  ") + dateMark +
               (century ? QStringLiteral("    ") : QStringLiteral("  "));
    return d.toString(dateFormat());
}

QString SessionSettings::formatDateTime(const QDateTime& dt) const
{
    const QString time = hours24 ? (seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"))
                                 : (seconds ? QStringLiteral("hh:mm:ss AP") : QStringLiteral("hh:mm AP"));
    return formatDate(dt.date()) + QLatin1Char(' ') + dt.time().toString(time);
}

namespace {

struct Registry
{
    std::map<int, DataSession*> live;
    int next = 2; // 1 is the global session's
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

struct DataSession::Impl
{
    int number = 0;
    SessionSettings settings;
    std::shared_ptr<Database> database;
    // Cursors in the order they were opened; aliases upper case.
    std::vector<std::pair<QString, std::unique_ptr<Cursor>>> cursors;
    QString selected;
    std::unique_ptr<Transaction> transaction;
    // Tables of this session by absolute path (upper-cased for case-insensitive folders), shared
    // by the cursors on one file so they share locks.
    std::map<QString, std::weak_ptr<Table>> tables;
    std::vector<std::shared_ptr<Table>> pinned;

    auto find(const QString& alias)
    {
        const QString a = alias.trimmed().toUpper();
        return std::find_if(cursors.begin(), cursors.end(), [&](const auto& p) { return p.first == a; });
    }
};

DataSession::DataSession() : d(std::make_unique<Impl>())
{
    Registry& r = registry();
    d->number = r.next++;
    r.live[d->number] = this;
    d->transaction = std::make_unique<Transaction>(*this);
}

DataSession::~DataSession()
{
    try {
        if (d->transaction->level() > 0)
            d->transaction->rollbackAll();
        closeAll();
    } catch (...) {
    }
    registry().live.erase(d->number);
}

DataSession& DataSession::global()
{
    // Number 1 belongs to the global session, whenever it is first asked for.
    static DataSession* g = [] {
        auto* s = new DataSession();
        Registry& r = registry();
        r.live.erase(s->d->number);
        s->d->number = 1;
        r.live[1] = s;
        return s;
    }();
    return *g;
}

DataSession* DataSession::find(int number)
{
    if (number == 1)
        return &global();
    auto& live = registry().live;
    auto it = live.find(number);
    return it == live.end() ? nullptr : it->second;
}

int DataSession::number() const { return d->number; }
SessionSettings& DataSession::settings() { return d->settings; }
const SessionSettings& DataSession::settings() const { return d->settings; }
void DataSession::resetSettings() { d->settings = SessionSettings{}; }

void DataSession::setDatabase(std::shared_ptr<Database> db) { d->database = std::move(db); }
Database* DataSession::database() const { return d->database.get(); }
std::shared_ptr<Database> DataSession::sharedDatabase() const { return d->database; }

std::shared_ptr<Table> DataSession::openTable(const QString& dbfPath, OpenMode mode)
{
    if (dbfPath.trimmed().isEmpty() || !QFileInfo(dbfPath).absoluteDir().exists())
        throw Error(err::InvalidPath, QStringLiteral("Neplatná cesta nebo název souboru: %1").arg(dbfPath));
    const QString found = findFileNoCase(dbfPath);
    if (found.isEmpty())
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 nebyl nalezen.").arg(dbfPath));
    const QString key = QFileInfo(found).absoluteFilePath();
    auto it = d->tables.find(key);
    if (it != d->tables.end()) {
        if (auto t = it->second.lock()) {
            if (mode == OpenMode::Exclusive && t->mode() != OpenMode::Exclusive)
                throw Error(err::FileInUse,
                            QStringLiteral("Soubor %1 je již otevřen.").arg(QFileInfo(found).fileName()));
            if (mode != OpenMode::NoUpdate && t->mode() == OpenMode::NoUpdate)
                throw Error(err::FileInUse,
                            QStringLiteral("Soubor %1 je již otevřen jen pro čtení.").arg(QFileInfo(found).fileName()));
            return t;
        }
    }
    auto t = Table::open(found, mode, d->settings.lockRetryMs);
    for (int i = 0; i < d->transaction->level(); ++i)
        t->transactionBegin();
    if (d->transaction->level() > 0)
        d->pinned.push_back(t);
    d->tables[key] = t;
    return t;
}

std::vector<std::shared_ptr<Table>> DataSession::openTables() const
{
    std::vector<std::shared_ptr<Table>> out;
    for (const auto& [k, w] : d->tables)
        if (auto t = w.lock())
            out.push_back(t);
    return out;
}

Cursor& DataSession::use(const QString& dbfPath, const QString& aliasIn, OpenMode mode)
{
    QString alias = aliasIn.trimmed().toUpper();
    if (alias.isEmpty())
        alias = QFileInfo(dbfPath).completeBaseName().toUpper();
    if (d->find(alias) != d->cursors.end())
        throw Error(err::AliasInUse, QStringLiteral("Alias %1 je již použit.").arg(alias));
    std::shared_ptr<Table> t =
        openTable(dbfPath, d->settings.exclusive && mode == OpenMode::Shared ? OpenMode::Exclusive : mode);
    t->setLockRetry(d->settings.lockRetryMs);
    std::unique_ptr<Cursor> c(new Cursor(*this, alias, std::move(t)));
    Cursor& ref = *c;
    d->cursors.emplace_back(alias, std::move(c));
    d->selected = alias;
    ref.goTop();
    return ref;
}

Cursor& DataSession::useTable(const QString& tableName, const QString& alias, OpenMode mode)
{
    if (!d->database)
        throw Error(err::FileNotFound, QStringLiteral("Není otevřena žádná databáze (tabulka %1).").arg(tableName));
    const QString file = d->database->tableFile(tableName);
    const QString aliasName = alias.isEmpty() ? tableName : alias;
    Cursor& c = use(file, aliasName, mode);
    // The table's backlink must name this container: another container's table (or a free one)
    // would get rules and defaults that are not its own.
    QString backlink = c.table().dbf().backlink();
    backlink.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(backlink).fileName().compare(QFileInfo(d->database->fileName()).fileName(), Qt::CaseInsensitive) !=
        0) {
        close(aliasName);
        throw Error(err::TableNotInDatabase, QStringLiteral("Tabulka %1 nepatří do databáze %2.")
                                                 .arg(tableName, QFileInfo(d->database->fileName()).fileName()));
    }
    if (!c.table().rules()) {
        if (const DbcTable* def = d->database->table(tableName)) {
            QStringList names;
            for (const DbcField& f : def->fields)
                names << f.name;
            if (names.size() == c.table().fieldCount())
                c.table().setLongFieldNames(names);
        }
        c.table().setRules(d->database->rulesFor(tableName));
    }
    return c;
}

Cursor& DataSession::createCursor(const QString& aliasIn, const std::vector<ColumnDef>& columns)
{
    const QString alias = aliasIn.trimmed().toUpper();
    close(alias);
    std::vector<FieldDef> fields;
    for (const ColumnDef& c : columns)
        fields.push_back(FieldDef::make(c.name, c.type, c.width, c.decimals, c.nullable ? FieldDef::NullableFlag : 0));
    auto t = Table::createTemporary(fields);
    std::unique_ptr<Cursor> c(new Cursor(*this, alias, std::move(t)));
    Cursor& ref = *c;
    d->cursors.emplace_back(alias, std::move(c));
    d->selected = alias;
    ref.goTop();
    return ref;
}

Cursor& DataSession::createCursorLike(const QString& alias, const Cursor& like)
{
    std::vector<ColumnDef> cols;
    for (int i = 0; i < like.fieldCount(); ++i) {
        const FieldDef& f = like.field(i);
        cols.push_back(ColumnDef{f.name, f.type, f.width, f.decimals, f.nullable()});
    }
    return createCursor(alias, cols);
}

Cursor* DataSession::cursor(const QString& alias) const
{
    auto it = d->find(alias);
    return it == d->cursors.end() ? nullptr : it->second.get();
}

Cursor& DataSession::at(const QString& alias) const
{
    Cursor* c = cursor(alias);
    if (!c)
        throw Error(err::AliasNotFound, QStringLiteral("Alias %1 nebyl nalezen.").arg(alias.trimmed().toUpper()));
    return *c;
}

bool DataSession::isUsed(const QString& alias) const { return cursor(alias) != nullptr; }

QStringList DataSession::aliases() const
{
    QStringList out;
    for (const auto& p : d->cursors)
        out << p.first;
    return out;
}

void DataSession::select(const QString& alias) { d->selected = at(alias).alias(); }

Cursor* DataSession::selected() const { return d->selected.isEmpty() ? nullptr : cursor(d->selected); }

QString DataSession::selectedAlias() const { return selected() ? d->selected : QString(); }

void DataSession::close(const QString& alias)
{
    auto it = d->find(alias);
    if (it == d->cursors.end())
        return;
    std::unique_ptr<Cursor> c = std::move(it->second);
    d->cursors.erase(it);
    if (d->selected == alias.trimmed().toUpper())
        d->selected.clear();
    c->close(); // a pending buffered row is written; a failure reaches the caller, the cursor is gone
}

void DataSession::closeAll()
{
    std::optional<Error> first;
    while (!d->cursors.empty()) {
        try {
            close(d->cursors.back().first);
        } catch (const Error& e) {
            if (!first)
                first = e;
        }
    }
    d->selected.clear();
    if (first)
        throw *first;
}

void DataSession::pinTables(bool pin)
{
    d->pinned.clear();
    if (pin)
        d->pinned = openTables();
}

Transaction& DataSession::transaction() { return *d->transaction; }
int DataSession::transactionLevel() const { return d->transaction->level(); }

} // namespace xb
