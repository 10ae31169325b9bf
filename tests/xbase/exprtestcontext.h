// An in-memory expression context for tests: named fields of the current row (and of other
// aliases), variables, a record number and a deletion mark.
#pragma once

#include "xbase/expr/exprcontext.h"

#include <QString>
#include <vector>

// Looks names up by scanning plain vectors, ignoring case, and hands back the position found as
// the handle. The type and value getters use that handle as an unchecked index, so the -1 of a
// failed lookup must not reach them. Tests fill the public members directly or through add, and a
// handle keeps its meaning as long as entries are only appended.
class TestContext : public xb::ExprContext
{
public:
    struct Field
    {
        QString alias; // "" = current
        QString name;
        xb::Value value;
        xb::Value::Type type = xb::Value::Type::Null; // Null: the value's type
    };
    std::vector<Field> fields;
    std::vector<std::pair<QString, xb::Value>> variables;
    QStringList aliases{QStringLiteral("DATA")};
    qint64 recno = 1;
    bool deleted = false;
    xb::ExprSettings s;

    // Returns the context so that calls can be chained. Adding the same name and alias twice keeps
    // both entries, but a lookup finds the first.
    TestContext& add(const QString& name, xb::Value v, const QString& alias = {})
    {
        fields.push_back({alias, name, std::move(v), xb::Value::Type::Null});
        return *this;
    }
    void set(const QString& name, xb::Value v)
    {
        for (Field& f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                f.value = std::move(v);
    }

    int fieldHandle(QStringView alias, QStringView name) const override
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            // An empty alias matches only fields stored without one, and DATA reaches those same
            // fields. With ID added without an alias, both ID and DATA.ID find it, while B.ID does
            // not.
            bool aliasOk =
                alias.isEmpty()
                    ? f.alias.isEmpty()
                    : (f.alias.compare(alias, Qt::CaseInsensitive) == 0 ||
                       (f.alias.isEmpty() && alias.compare(QLatin1String("DATA"), Qt::CaseInsensitive) == 0));
            if (aliasOk && f.name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    xb::Value::Type fieldType(int h) const override
    {
        const Field& f = fields[size_t(h)];
        // Lets a field whose value is null still report a definite type. add leaves the type at
        // Null, so such a field has to be put into the vector directly.
        return f.type != xb::Value::Type::Null ? f.type : f.value.type();
    }
    xb::Value fieldValue(int h) const override { return fields[size_t(h)].value; }
    int aliasHandle(QStringView alias) const override
    {
        // The current alias shares handle 0 with the first entry of the list.
        if (alias.isEmpty())
            return 0;
        for (int i = 0; i < aliases.size(); ++i)
            if (aliases[i].compare(alias, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    qint64 recNo(int) const override { return recno; }
    bool isDeleted(int) const override { return deleted; }
    int variableHandle(QStringView name) const override
    {
        for (size_t i = 0; i < variables.size(); ++i)
            if (variables[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    xb::Value variableValue(int h) const override { return variables[size_t(h)].second; }
    const xb::ExprSettings& settings() const override { return s; }
};
