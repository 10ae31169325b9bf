// The column layout of the import of flats: 27 columns of DATA in a fixed order, with the
// positions of the fixed-column text file (a row of 365 characters), and the rules that turn the
// cells a reader found into values of those columns.
//
// Cell rules: a number column takes a number cell, or a text with "." or "," as the decimal mark;
// anything else, or a number its field cannot hold, fails the row. A logical column takes T, Y, A,
// 1 as true and F, N, 0 or nothing as false. Text longer than its column is cut, with a warning.
#pragma once

#include "xbase/dbf/value.h"
#include "xbase/foreign/foreignreader.h"
#include "xbase/session/datasession.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace xb::foreign {

struct ImportColumn
{
    QString name;
    char type; // C N L
    int width;
    int decimals;
};

// The 27 columns in their order.
const std::vector<ImportColumn>& importColumns();
// The same as the columns of a temporary cursor.
std::vector<ColumnDef> importCursorColumns();
// The widths of the SDF row (365 characters in all).
std::vector<int> importSdfWidths();

struct ImportedRow
{
    std::vector<Value> values; // 27, typed as the columns; blank where the source had nothing
    QStringList warnings;      // texts that were cut
    QString failure;           // why the row cannot be stored; empty when it can
};

// Maps row `index` of the source onto the columns: by name when the source has names, else by
// position. `rowNumber` is the number the messages give.
ImportedRow importRow(const SourceTable& source, size_t index, int rowNumber);

// Whether the eleven columns that the import recommends are all empty, or some of them.
bool importRowEmpty(const std::vector<Value>& values);
bool importRowIncomplete(const std::vector<Value>& values);

} // namespace xb::foreign
