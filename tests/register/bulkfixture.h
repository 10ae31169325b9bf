// A data set for the bulk tasks: TABLENEW copied into a data folder, CONFIG on a working year, and
// flats appended through our engine with just the fields a case needs.
#pragma once

#include "flatfixture.h"
#include "xbase/dbc/database.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/utf8.h"

#include <QTemporaryDir>
#include <map>
#include <utility>
#include <vector>

namespace bulktest {

using ::xb::u;

using Fields = std::vector<std::pair<QString, xb::Value>>;

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct DataSet
{
    QTemporaryDir dir;
    QString data;

    explicit DataSet(int rok = 2008, const QString& folder = {})
    {
        data = folder.isEmpty() ? dir.path() + QStringLiteral("/DATA/") : folder;
        flattest::copyTableNew(data);
        flattest::setConfig(data, rok, 0);
    }

    // A session on the data set's container, its lock retry short.
    std::unique_ptr<xb::DataSession> session() const
    {
        auto s = std::make_unique<xb::DataSession>();
        s->settings().lockRetryMs = 100;
        s->setDatabase(xb::Database::open(data + QStringLiteral("MORVADEL.DBC")));
        return s;
    }

    // Appends a flat; the logical fields the runtime leaves empty are false here.
    void add(const Fields& fields) const
    {
        auto s = session();
        xb::Cursor& c = s->useTable(QStringLiteral("DATA"));
        c.append();
        c.replace({{QStringLiteral("plochy"), xb::Value::logical(false)},
                   {QStringLiteral("realvkvr"), xb::Value::logical(false)},
                   {QStringLiteral("bytnizkval"), xb::Value::logical(false)}});
        c.replace(fields);
    }

    // Every row of DATA with the idc (deleted ones too), as the cursor shows them.
    std::vector<std::map<QString, xb::Value>> rows(const QString& idc) const
    {
        std::vector<std::map<QString, xb::Value>> out;
        auto s = session();
        s->settings().deletedHidden = false;
        xb::Cursor& c = s->useTable(QStringLiteral("DATA"));
        for (c.goTop(); !c.eof(); c.skip()) {
            if (c.value(QStringLiteral("idc")).toString().trimmed() != idc.trimmed())
                continue;
            std::map<QString, xb::Value> r;
            for (int i = 0; i < c.fieldCount(); ++i)
                r[c.fieldName(i).toLower()] = c.value(i);
            r[QStringLiteral("*deleted")] = xb::Value::logical(c.isDeleted());
            out.push_back(std::move(r));
        }
        return out;
    }
    // The rows of a year.
    std::vector<std::map<QString, xb::Value>> rowsOfYear(int rok) const
    {
        std::vector<std::map<QString, xb::Value>> out;
        auto s = session();
        xb::Cursor& c = s->useTable(QStringLiteral("DATA"));
        for (c.goTop(); !c.eof(); c.skip()) {
            if (c.value(QStringLiteral("rok")).toDecimal() != xb::Decimal(rok))
                continue;
            std::map<QString, xb::Value> r;
            for (int i = 0; i < c.fieldCount(); ++i)
                r[c.fieldName(i).toLower()] = c.value(i);
            out.push_back(std::move(r));
        }
        return out;
    }

    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> out;
        for (const QString& n : QDir(data).entryList(QDir::Files))
            out[n] = fileBytes(data + n);
        return out;
    }
};

} // namespace bulktest
