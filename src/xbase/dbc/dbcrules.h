// xb::DbcRules: the defaults, rules and triggers a database container keeps for one member table,
// applied by the table layer on append and before a row is written.
//
// Only plain expressions are evaluated. Stored procedures are never executed: an expression that
// calls one we do not implement natively fails with 1539 (naming the procedure and where it is
// used) at the moment it would run. `newidcx()` is ours: a new id for the field whose default it
// is, unused in every row of the table, deleted rows included.
#pragma once

#include "xbase/dbc/database.h"
#include "xbase/session/table.h"

#include <QSet>

namespace xb {

class DbcRules : public TableRules
{
public:
    DbcRules(DbcTable definition, const QList<StoredProcedure>& procedures);

    void fillDefaults(Table& table, Row& row) override;
    void validate(Table& table, const Row& row, const Row* stored) override;
    // For the table layer when it marks a row deleted: the container's delete trigger.
    void checkDelete(Table& table, const Row& row) override;

    const DbcTable& definition() const { return m_def; }

    // Whether some row of the table, deleted ones included, holds this value in the field (a
    // character field). Seeks a tag that covers exactly the field when there is one.
    static bool idTaken(Table& table, int field, const QString& id);

    // Names of stored procedures we implement natively (lower case), and their registration
    // with the expression language (done once; every container does it on opening).
    static const QSet<QString>& nativeProcedures();
    static void registerNativeFunctions();

private:
    // The container's field definition of a table field (by position when the container lists
    // every field, by name otherwise); nullptr when it has none.
    const DbcField* fieldDef(const Table& table, int field) const;
    // Refuses with 1539 when the expression calls a stored procedure we do not implement.
    void requireRunnable(const QString& expression, const QString& where) const;
    Value evaluate(const QString& expression, Table& table, const Row& row, int field, const QString& where);

    DbcTable m_def;
    QSet<QString> m_procedures; // stored procedure names, lower case
};

} // namespace xb
