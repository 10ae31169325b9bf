// xb::RecordContext: the expression context of one table and one record buffer: index keys, FOR
// clauses, defaults and rules of that table. Field handles are the table's field indexes.
#pragma once

#include "xbase/expr/exprcontext.h"

#include <QString>
#include <QStringList>

namespace xb {

class DbfTable;

class RecordContext : public ExprContext
{
public:
    // `alias` is the name by which "alias.field" reaches this table (case-insensitive); empty
    // names only the current one.
    explicit RecordContext(const DbfTable& table, QString alias = {}, ExprSettings settings = {});

    // The row the expressions see; the buffer must stay valid while they are evaluated.
    void setRecord(const char* record, qint64 recno)
    {
        m_record = record;
        m_recno = recno;
    }
    const char* record() const { return m_record; }
    const DbfTable& table() const { return m_table; }
    void setSettings(const ExprSettings& s) { m_settings = s; }
    // The container's (long) names of a member table's fields in field order: keys and rules
    // use them, the DBF holds only their first 10 characters.
    void setLongFieldNames(const QStringList& names) { m_longNames = names; }

    int fieldHandle(QStringView alias, QStringView name) const override;
    Value::Type fieldType(int handle) const override;
    int fieldWidth(int handle) const override;
    int fieldDecimals(int handle) const override;
    // Without a record every field reads as .NULL. of its type.
    Value fieldValue(int handle) const override;
    int aliasHandle(QStringView alias) const override;
    qint64 recNo(int aliasHandle) const override { return (void)aliasHandle, m_recno; }
    bool isDeleted(int aliasHandle) const override;
    const ExprSettings& settings() const override { return m_settings; }

private:
    const DbfTable& m_table;
    QString m_alias;
    QStringList m_longNames;
    ExprSettings m_settings;
    const char* m_record = nullptr;
    qint64 m_recno = 0;
};

} // namespace xb
