/*
 * Opens the shared container into the global data session, which each method here works through,
 * and reads the CONFIG table from it, so open has to come before readConfig.
 */
#include "engineopener.h"
#include "workingyear.h"

#include "xbase/session/cursor.h"
#include "xbase/dbc/database.h"
#include "xbase/session/datasession.h"

namespace frame {

void EngineDataSetOpener::open(const QString& dbcFile)
{
    std::shared_ptr<xb::Database> db = xb::Database::open(dbcFile, xb::Database::Mode::Shared);
    xb::DataSession::global().setDatabase(std::move(db));
}

bool EngineDataSetOpener::isOpen() const { return xb::DataSession::global().database() != nullptr; }

void EngineDataSetOpener::closeAll()
{
    // Tables are closed first, while the session still holds the container they belong to.
    xb::DataSession& s = xb::DataSession::global();
    s.closeAll();
    s.setDatabase(nullptr);
}

DataSetConfig EngineDataSetOpener::readConfig()
{
    xb::DataSession& s = xb::DataSession::global();
    const QString alias = QStringLiteral("CONFIG");
    xb::Cursor& c = s.isUsed(alias) ? s.at(alias) : s.useTable(alias);
    DataSetConfig config;
    config.rok = WorkingYear::readFrom(c);
    if (!c.eof())
        config.datakvr = c.value(QStringLiteral("datakvr")).toString();
    // CONFIG ends up closed even if it was already in use before the call.
    s.close(alias);
    return config;
}

} // namespace frame
