// Writers of foreign files: the rows of a cursor, in its order, into a DBF table of one of three
// kinds, a fixed-column or delimited text, a Lotus or Symphony worksheet, SYLK, DIF, or an Excel
// 2.0 worksheet or 5.0 workbook, in a chosen code page.
//
// A write never leaves half a file: everything goes to a temporary file beside the target, which
// then takes the target's place. A failed write keeps the old file.
#pragma once

#include "xbase/foreign/foreigntypes.h"
#include "xbase/session/cursor.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace xb::foreign {

struct WriteOptions
{
    FileType type = FileType::Dbf;
    int codePage = 1250; // a single-byte page of the engine
    // DELIMITED: '\t', a character, or QChar() for a blank.
    QChar separator = QLatin1Char('\t');
    // Folders whose tables must never be overwritten (the data folder, Kaverin's folder).
    QStringList protectedFolders;
};

// The first text of the cursor's rows that the code page cannot hold.
struct Unencodable
{
    QString field;
    QString text;
    qint64 row = 0; // 1-based in the cursor's order
};
std::optional<Unencodable> findUnencodable(Cursor& source, int codePage);

// True when a write of `type` to `target` would replace a table, memo, index or container that
// lies in one of `folders` (paths compared canonically, names whatever their letter case).
bool isProtectedTarget(const QString& target, FileType type, const QStringList& folders);

// Writes the visible rows of the cursor in its current order; the record pointer is put back.
// Errors: 1705 a protected target or a folder we may not write, 1104 a failed write, 1001 a type
// without a writer, 15 a structure the type cannot hold (more columns than a sheet has).
void writeForeign(Cursor& source, const QString& path, const WriteOptions& options);

} // namespace xb::foreign
