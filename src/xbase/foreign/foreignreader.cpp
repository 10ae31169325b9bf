/*
 * Sends a file to the parser of the type the caller chose; the type is not guessed from the
 * contents. Most parsers get the bytes read by readAll, while the DBF and Excel readers open the
 * path themselves. Errors saying that the file is not of its type are thrown again with the file
 * name added, and types without a reader fall through to a final error.
 */
#include "xbase/foreign/foreignreader.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/foreign/lotusreader.h"
#include "xbase/foreign/xlsreader.h"

#include <QFile>
#include <QFileInfo>

namespace xb::foreign {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Tested before opening, so that a missing file and one that may not be read give different
    // errors.
    if (!f.exists())
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 neexistuje.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::FileAccessDenied, QStringLiteral("Soubor %1 nelze otevřít.").arg(path));
    return f.readAll();
}

// Deleted records are dropped, so a row's place in the result is not its record number: with
// record 2 of 3 deleted, record 3 becomes the second row.
SourceTable readDbf(const QString& path)
{
    auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    SourceTable t;
    const int n = table->userFieldCount();
    for (int i = 0; i < n; ++i)
        t.names << table->field(i).name;
    DbfTable::Scanner scan(*table);
    while (const char* rec = scan.next()) {
        if (DbfTable::isDeleted(rec))
            continue;
        std::vector<Value> row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            row[size_t(i)] = table->value(rec, i);
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace

SourceTable readForeign(const QString& path, const ReadOptions& options)
{
    const QString name = QFileInfo(path).fileName();
    try {
        switch (options.type) {
        case FileType::Dbf:
        case FileType::Dbf2x:
        case FileType::DbfOld: return readDbf(path);
        case FileType::Sdf: return parseSdf(readAll(path), options);
        case FileType::Delimited: return parseDelimited(readAll(path), options);
        case FileType::Sylk: return parseSylk(readAll(path), options);
        case FileType::Dif: return parseDif(readAll(path), options);
        case FileType::Pdox: return parseParadox(readAll(path), options);
        case FileType::Xls:
        case FileType::Xl5:
        case FileType::Xl8:
        case FileType::Mod:
            readAll(path); // missing or unreadable: the same errors as the other types
            return readXls(path, options);
        case FileType::Wks:
        case FileType::Wk1:
        case FileType::Wk3:
        case FileType::Wrk: return readLotus(readAll(path), options);
        // This break leaves only the switch; control passes the catch block and reaches the
        // NotSupported error at the end.
        case FileType::Fw2:
        case FileType::Rpd: break;
        }
    } catch (const Error& e) {
        // Other errors pass unchanged, with their own number and message.
        if (e.number() != err::NotATable)
            throw;
        throw Error(err::NotATable, QStringLiteral("Soubor %1 nelze načíst: %2.").arg(name, e.message()));
    }
    throw Error(err::NotSupported, QStringLiteral("Soubory tohoto typu program neumí načíst (%1).").arg(name));
}

} // namespace xb::foreign
