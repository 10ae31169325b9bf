// Readers of foreign files: each gives the cells it found as a neutral table of values (text,
// numbers, dates, logicals, or null for an empty cell), by position or, for a DBF, by field name.
// The import then maps that table onto its own columns (importlayout.h).
//
// A file that is not of the chosen type, is cut short or holds garbage is answered with xb::Error
// 15 and a message naming the file and what is wrong; no reader trusts a length or count it reads.
#pragma once

#include "xbase/dbf/value.h"
#include "xbase/foreign/foreigntypes.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace xb::foreign {

struct ReadOptions
{
    FileType type = FileType::Dbf;
    // The code page of text types, and of Lotus and Paradox files (Utf8CodePage for UTF-8). DBF
    // and BIFF files carry their own.
    int codePage = 1250;
    // DELIMITED: '\t', a character, or QChar() for blanks.
    QChar separator = QLatin1Char('\t');
    // XL5 and XL8: the sheet by name ("" = the first).
    QString sheet;
    // The SDF row: the widths of its columns in order (their sum is the row length).
    std::vector<int> sdfWidths;
};

struct SourceTable
{
    QStringList names; // the column names of a by-name source (DBF); empty: columns by position
    std::vector<std::vector<Value>> rows;
};

// Reads the whole file. Errors: 1 missing, 1705 denied, 15 not readable as the type, 1001 for a
// type without a reader.
SourceTable readForeign(const QString& path, const ReadOptions& options);

// The parsers of our own text formats, on bytes (the fuzz targets call them directly).
SourceTable parseSdf(const QByteArray& data, const ReadOptions& options);
SourceTable parseDelimited(const QByteArray& data, const ReadOptions& options);
SourceTable parseSylk(const QByteArray& data, const ReadOptions& options);
SourceTable parseDif(const QByteArray& data, const ReadOptions& options);
SourceTable parseParadox(const QByteArray& data, const ReadOptions& options);

// Text of the file in the chosen code page (a leading UTF-8 byte order mark dropped). Error 15
// for a code page we have no table for.
QString decodeText(const QByteArray& data, int codePage);

} // namespace xb::foreign
