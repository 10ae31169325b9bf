/*
 * Serves one table to the expression engine: names are turned into handles, and a handle then
 * reads whichever record buffer is set, so it stays good for the next row of the same table.
 */
#include "xbase/expr/recordcontext.h"

#include "xbase/dbf/dbftable.h"

namespace xb {

RecordContext::RecordContext(const DbfTable& table, QString alias, ExprSettings settings)
    : m_table(table), m_alias(std::move(alias)), m_settings(settings)
{
}

int RecordContext::aliasHandle(QStringView alias) const
{
    if (alias.isEmpty() || (!m_alias.isEmpty() && alias.compare(m_alias, Qt::CaseInsensitive) == 0))
        return 0;
    return -1;
}

int RecordContext::fieldHandle(QStringView alias, QStringView name) const
{
    if (aliasHandle(alias) < 0)
        return -1;
    // The double bound keeps a list longer than the table from giving a handle past its user
    // fields; a name not in the list is still looked up among the table's own.
    for (int i = 0; i < m_longNames.size() && i < m_table.userFieldCount(); ++i)
        if (name.compare(m_longNames[i], Qt::CaseInsensitive) == 0)
            return i;
    return m_table.fieldIndex(name);
}

Value::Type RecordContext::fieldType(int handle) const { return m_table.field(handle).valueType(); }

int RecordContext::fieldWidth(int handle) const { return m_table.field(handle).width; }
int RecordContext::fieldDecimals(int handle) const { return m_table.field(handle).decimals; }

Value RecordContext::fieldValue(int handle) const
{
    if (!m_record)
        return Value::null(fieldType(handle));
    return m_table.value(m_record, handle);
}

bool RecordContext::isDeleted(int aliasHandle) const
{
    (void)aliasHandle;
    return m_record && DbfTable::isDeleted(m_record);
}

} // namespace xb
