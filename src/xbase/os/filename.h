// Finding files regardless of letter case: tables, memos and indexes written on Windows keep the
// case their creator gave them (Customers.CDX beside customers.dbf).
#pragma once

#include <QString>
#include <QStringView>

namespace xb {

// The existing file whose name equals the last part of `path` ignoring case, in the folder of
// `path` (whose own case is taken as given); an exact match wins. Empty when there is none.
QString findFileNoCase(const QString& path);
// `path` itself when it exists in some letter case (as that file), else `path` unchanged: the
// name to open or to write over.
QString resolveFileName(const QString& path);
// The companion of a table with another suffix ("fpt", "cdx"): the existing one whatever its
// case, else the name a new one gets (the suffix in the case of the table's suffix).
QString companionFile(const QString& tablePath, QStringView suffix);
// The memo file and the structural index of a table: .FPT and .CDX, for a container (.DBC)
// .DCT and .DCX; a dBase III table's memo is .DBT.
QString memoFileFor(const QString& tablePath, bool dbt = false);
QString indexFileFor(const QString& tablePath);

} // namespace xb
