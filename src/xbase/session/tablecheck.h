// xb::checkTable: a table's header against its file size, every memo pointer, every tag of its
// structural index against a full recompute from the records and the index's free-page list; for a
// database container also its objects and properties as the engine opens them, and each member
// table where its path says with a backlink to it. One line per fault, none when the file is sound.
// xbtool check and the database maintenance's validation report use it.
#pragma once

#include <QString>
#include <QStringList>

namespace xb {

// Errors of opening the table (missing, not a table, a damaged index) are thrown as xb::Error.
QStringList checkTable(const QString& path);

} // namespace xb
