// Small tables for the session, cursor, transaction and query tests, written through our engine.
#pragma once

#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testutil {

inline int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const xb::Error& e) {
        return e.number();
    }
    return 0;
}

// A table with these fields and rows (values in field order), then these tags.
inline QString makeTable(const QString& path, const std::vector<xb::FieldDef>& fields,
                         const std::vector<std::vector<xb::Value>>& rows,
                         const std::vector<xb::TagDefinition>& tags = {})
{
    {
        auto t = xb::DbfTable::create(path, fields);
        for (const auto& r : rows) {
            QByteArray rec = t->blankRecord();
            for (size_t i = 0; i < r.size(); ++i)
                t->setValue(rec.data(), int(i), r[i]);
            t->appendRecord(rec.constData());
        }
    }
    if (!tags.empty()) {
        auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
        for (const auto& def : tags)
            t->addTag(def);
    }
    return path;
}

inline xb::TagDefinition tag(const QString& name, const QString& key,
                             const QString& collation = QStringLiteral("MACHINE"), bool candidate = false,
                             const QString& forExpr = {})
{
    xb::TagDefinition d;
    d.name = name;
    d.keyExpression = key;
    d.collation = collation;
    d.candidate = candidate;
    d.forExpression = forExpr;
    return d;
}

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Every file of a folder with its bytes.
inline std::map<QString, QByteArray> folderBytes(const QString& dir)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files))
        out[fi.fileName()] = bytesOf(fi.absoluteFilePath());
    return out;
}

// Whether every tag of the table holds exactly the keys its definition gives for the records.
inline QString tagsMismatch(xb::Table& t)
{
    if (!t.index())
        return {};
    t.prepareRead();
    for (const auto& tg : t.index()->tags()) {
        std::vector<xb::CdxEntry> expected;
        for (qint64 r = 1; r <= t.recordCount(); ++r) {
            const xb::Row row = t.read(r);
            if (t.inTag(*tg, row, r))
                expected.push_back(xb::CdxEntry{t.keyFor(*tg, row, r), quint32(r)});
        }
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.key != b.key ? a.key < b.key : a.recno < b.recno; });
        if (tg->entries() != expected)
            return tg->name();
    }
    return {};
}

// What a Python script (python3-dbf, dbfread: independent readers) prints for the table at
// `path`, which it gets as sys.argv[1]; its errors follow.
inline QString pythonOutput(const QString& script, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError());
}

} // namespace testutil
