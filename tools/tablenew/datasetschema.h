// The text form of a data set: a schema file (tables, fields, tags, rows files) and CSV rows, as
// kept in tablenew/ for the empty data set and in tests/fixtures/ for test folders. The format is
// described at the head of tablenew/schema.txt.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dataset {

struct FieldSpec
{
    QString name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    bool sourced = false; // a non-zero value in the rows must name its source
    QString defaultValue; // expression, "" = none
};

struct TagSpec
{
    enum class Kind
    {
        Regular,
        Primary,
        Candidate
    };
    QString name;
    Kind kind = Kind::Regular;
    QString expression;
    QString forExpression;
};

struct TableSpec
{
    QString name;
    bool free = false; // outside the container: no index, no memo
    QString collation; // of the character tags; "" = MACHINE
    QList<FieldSpec> fields;
    QList<TagSpec> tags;
    QString rowsFile; // relative to the schema's folder, "" = no rows
    int line = 0;     // where the table starts, for messages

    const FieldSpec* field(const QString& name) const;
};

struct DataSetSpec
{
    QString database; // container name without extension, "" = free tables only
    int codePage = 1250;
    QList<TableSpec> tables;
};

// Throws xb::Error (syntax error 10) naming the file and line of the first fault.
DataSetSpec parseSchema(const QString& path);
DataSetSpec parseSchemaText(const QString& text, const QString& fileName);

// CSV as spreadsheets write it: comma separated, quotes around fields holding commas, quotes or
// line breaks, a doubled quote for a quote. The first row is the header.
struct CsvRows
{
    QStringList header;
    QList<QStringList> rows;
};
CsvRows readCsv(const QString& path);
CsvRows parseCsv(const QString& text, const QString& fileName);

} // namespace dataset
