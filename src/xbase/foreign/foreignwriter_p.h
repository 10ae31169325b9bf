// What the writers of each type share: the rows to write, read from the cursor once.
#pragma once

#include "xbase/dbf/codepage.h"
#include "xbase/dbf/field.h"
#include "xbase/foreign/foreignwriter.h"

#include <QByteArray>
#include <QDate>
#include <vector>

namespace xb::foreign::detail {

struct ExportData
{
    std::vector<FieldDef> fields;
    std::vector<std::vector<Value>> rows;
};

// The spreadsheets' day number of a date (1 = 1.1.1900, as the 1900 date system counts).
inline double serialDate(QDate d) { return double(QDate(1899, 12, 30).daysTo(d)); }

// The cell of a spreadsheet type: text, a number, a date (its day number), or nothing.
struct SheetCell
{
    enum Kind
    {
        None,
        Text,
        Number,
        Date
    } kind = None;
    QString text;
    double number = 0;
    int decimals = 0;
};
// Row 0 holds the field names, the rows follow; logicals become the texts "T" and "F".
std::vector<std::vector<SheetCell>> sheetCells(const ExportData& data);

QByteArray writeSdf(const ExportData& data, const CodePage& cp);
QByteArray writeDelimited(const ExportData& data, const CodePage& cp, QChar separator);
QByteArray writeSylk(const ExportData& data, const CodePage& cp);
QByteArray writeDif(const ExportData& data, const CodePage& cp);
QByteArray writeLotus(const ExportData& data, const CodePage& cp, FileType type);
QByteArray writeBiff2(const ExportData& data, const CodePage& cp);
QByteArray writeBiff5(const ExportData& data, const CodePage& cp);
// Writes the table (and its memo) into `folder` under `fileName`; returns the files made.
QStringList writeDbf(const ExportData& data, const CodePage& cp, FileType type, const QString& folder,
                     const QString& fileName);

// The text of a value in the text formats: numbers plain with their decimals, dates YYYYMMDD,
// logicals T/F.
QString plainText(const FieldDef& f, const Value& v);

} // namespace xb::foreign::detail
