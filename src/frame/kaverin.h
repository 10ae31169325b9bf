// Kaverin's data folder: where its container and tables are, and opening the tables that the
// import from Kaverin and the export to Kaverin work on.
#pragma once

#include <QString>
#include <QStringList>

namespace xb {
class DataSession;
}

namespace frame {

// The tables of the import and of the export, in the order they are opened.
const QStringList& kaverinImportTables();
const QStringList& kaverinExportTables();

// folder + database + ".DBC" and folder + table + ".dbf": the folder may lack its separator, and
// an existing file is found whatever its letter case (Kaverin writes its names in upper case).
QString kaverinDatabaseFile(const QString& folder, const QString& database);
QString kaverinTableFile(const QString& folder, const QString& table);

// Opens each table shared in `session` under its name as alias; an alias already open stays in
// use. Returns "" when all are open, else the reason: no folder set, or the table that could not
// be opened. A folder copied from Windows is not guessed at: its tables cannot be opened.
QString openKaverinTables(xb::DataSession& session, const QString& folder, const QStringList& tables);

// The same, and on failure the warning the forms show before they refuse to open.
bool openKaverinTablesOrWarn(xb::DataSession& session, const QString& folder, const QStringList& tables);

} // namespace frame
