// xb::Database: the database container, a folder's .DBC table with its .DCT memo and .DCX index.
//
// The .DBC is an ordinary table (version 0x30, flags 0x07) with the fields OBJECTID I, PARENTID I,
// OBJECTTYPE C(10), OBJECTNAME C(128), PROPERTY M, CODE M, RIINFO C(6), USER M. Records 1 to 5 are
// the objects "Database", "TransactionLog", "StoredProceduresSource" (CODE = the source text),
// "StoredProceduresObject" (CODE = compiled code) and "StoredProceduresDependencies", all with
// parent 1. Table, View and Connection objects hang under 1; Field objects (in the table's physical
// field order), Index objects (one per tag) and Relation objects (on the child table) hang under
// their table. The PROPERTY memo is the blob of dbcprops.h. The .DCX holds two MACHINE tags,
// OBJECTNAME on STR(parentid)+objecttype+LOWER(objectname) and OBJECTTYPE on
// STR(parentid)+objecttype, both FOR .NOT.DELETED(). Every member table's header backlink holds the
// container's file name. Facts from the published table-structure notes and from runtime-made
// containers (see shared reference, section 4).
//
// Code stored in a container (stored procedures, triggers calling them) is never executed: the
// source is only read. Defaults and rules that are plain expressions are evaluated; one that calls a
// stored procedure we do not implement natively fails with a clear message when it is needed.
#pragma once

#include "xbase/dbc/dbcprops.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace xb {

class TableRules;

struct DbcField
{
    QString name;           // long name as the container spells it (the DBF name is its first 10)
    QString defaultValue;   // expression text, "" = none
    QString ruleExpression; // field validation rule, "" = none
    QString ruleText;       // expression giving the rule's message, "" = none
    QString caption;
    QString comment;
    QString inputMask;
    QString format;
};

struct DbcIndex
{
    QString name; // tag name
    bool isPrimary = false;
};

// A persistent relation, stored on the child table.
struct DbcRelation
{
    QString name;     // "Relation 1"
    QString childTag; // tag of the child table
    QString parentTable;
    QString parentTag;
    QString riInfo; // update, delete, insert rule letters (C, R, I), blank = none
};

struct DbcTable
{
    QString name;       // as the container spells it
    QString path;       // file name relative to the container, e.g. "data.dbf"
    QString primaryKey; // tag name, "" = none
    QString ruleExpression;
    QString ruleText;
    QString insertTrigger;
    QString updateTrigger;
    QString deleteTrigger;
    QString comment;
    QList<DbcField> fields;
    QList<DbcIndex> indexes;
    QList<DbcRelation> relations;

    const DbcField* field(const QString& name) const; // case-insensitive; nullptr when absent
};

// A procedure or function defined in the stored-procedure source.
struct StoredProcedure
{
    QString name;
    bool isFunction = false; // FUNCTION rather than PROCEDURE
};

class Database
{
public:
    enum class Mode
    {
        Shared,
        Exclusive,
        ReadOnly
    };

    // Opens and reads the whole container. The .DCT and .DCX beside it are found regardless of
    // letter case. Errors: 1 (no such file), 1569 (held exclusively by another, or not a container),
    // 1705 (access denied), 41 (memo missing).
    static std::unique_ptr<Database> open(const QString& dbcFile, Mode mode = Mode::Shared);

    // Creates an empty container (its five system objects, memo and index) and opens it exclusively.
    // codePage is the Windows/DOS code page of its text (1250, 852, 1252). Refuses to overwrite a
    // file that exists (letter case ignored).
    static std::unique_ptr<Database> create(const QString& dbcFile, int codePage);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString name() const;     // file base name in upper case ("MORVADEL")
    QString fileName() const; // absolute path of the .DBC
    QString folder() const;   // its folder with a trailing "/"
    Mode mode() const;
    int codePage() const;

    const QList<DbcTable>& tables() const;
    const DbcTable* table(const QString& name) const; // case-insensitive; nullptr when absent
    // Absolute path of a member table's .DBF, found regardless of letter case. Error 1 when the
    // container has no such table.
    QString tableFile(const QString& name) const;

    // The defaults and rules of a member table, to hang on its open xb::Table (table.h):
    // defaults are evaluated on append (`newidcx()` natively, checked against every row of the
    // field, deleted ones too); field rules of changed fields and the record rule are evaluated
    // before a write (1582 / 1583 with the rule's message); insert and update triggers that are
    // plain expressions must give true (1539). Anything that calls a stored procedure we do not
    // implement natively fails with 1539 naming it, when it is needed, never earlier.
    // Error 1 when the container has no such table.
    std::shared_ptr<TableRules> rulesFor(const QString& tableName) const;

    QString storedProceduresSource() const;
    QList<StoredProcedure> storedProcedures() const;
    // The database-level properties (Version, Comment, ...) as stored.
    const DbcProperties& databaseProperties() const;

    // Adds a table whose .DBF (and .CDX) already lie in the container's folder: writes its Table,
    // Field and Index objects and the .DBF's backlink. Field objects follow the .DBF's field order;
    // definition.fields supplies their properties by name (fields it does not name get none).
    // definition.indexes may stay empty: one Index object is written per tag of the table's .CDX.
    // Needs the container opened exclusively. Error 1884 when a table of that name exists.
    void addTable(const DbcTable& definition);
    // Adds a relation on the child table (both tables must be members).
    void addRelation(const QString& childTable, const DbcRelation& relation);
    void setStoredProceduresSource(const QString& source);

    // Closes the files; further calls fail. The destructor closes as well.
    void close();

private:
    Database();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xb
