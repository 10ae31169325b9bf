// tablenew SCHEMA OUTPUT [MA_CDX]: writes the data set described by SCHEMA into the folder OUTPUT.
// The set is built beside OUTPUT first and put in its place only when complete, so a failed build
// never leaves half a data set behind. With MA_CDX, the index-image table of the program is written
// there too: one row per member table of the container with its structural index file, byte for
// byte, from which the program rebuilds lost or damaged indexes.
//
// The yearly MMR masters are edited by the users in the program folder (the MMR table editor). A
// master that differs from what tablenew wrote last (OUTPUT.sums keeps their SHA-256) is kept as
// it is, with a warning, so a new build never throws the users' values away.
#include "datasetbuilder.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <cstdio>

namespace {

using Sums = QMap<QString, QByteArray>; // file name in upper case -> SHA-256 in hex

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

Sums readSums(const QString& path)
{
    Sums sums;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return sums;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() == 2)
            sums.insert(QString::fromUtf8(parts[1]).toUpper(), parts[0]);
    }
    return sums;
}

void writeSums(const QString& path, const Sums& sums)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw xb::Error(xb::err::WriteFailed, QStringLiteral("Nelze zapsat %1.").arg(path));
    for (auto it = sums.begin(); it != sums.end(); ++it)
        f.write(it.value() + ' ' + it.key().toUtf8() + '\n');
}

QString fileIn(const QString& folder, const QString& name)
{
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return {};
}

bool isMaster(const QString& name)
{
    static const QRegularExpression mmr(QStringLiteral("^MMR\\d{4}\\.DBF$"), QRegularExpression::CaseInsensitiveOption);
    return mmr.match(name).hasMatch();
}

// Puts back into `next` every master of `out` that the users changed since the last build, and
// returns the sums of the masters as built now.
Sums keepEditedMasters(const QString& out, const QString& next, const Sums& lastWritten)
{
    Sums built;
    for (const QString& name : QDir(next).entryList(QDir::Files)) {
        if (!isMaster(name))
            continue;
        const QString fresh = QDir(next).filePath(name);
        built.insert(name.toUpper(), sha256Of(fresh));
        const QString existing = fileIn(out, name);
        const auto last = lastWritten.find(name.toUpper());
        if (existing.isEmpty() || last == lastWritten.end() || sha256Of(existing) == last.value())
            continue;
        if (!QFile::remove(fresh) || !QFile::copy(existing, fresh))
            throw xb::Error(xb::err::WriteFailed, QStringLiteral("Nelze ponechat %1.").arg(existing));
        std::fprintf(stderr, "tablenew: varování: %s byl od posledního sestavení změněn, ponechávám jej\n",
                     existing.toUtf8().constData());
    }
    return built;
}

// MA_CDX with one row per member table of the container in `folder` that has a structural index.
void writeIndexImages(const QString& folder, const QString& target)
{
    auto db = xb::Database::open(fileIn(folder, QStringLiteral("MORVADEL.DBC")), xb::Database::Mode::ReadOnly);
    const QString tmpDir = QFileInfo(target).absolutePath() + QStringLiteral("/.ma_cdx.new");
    QDir(tmpDir).removeRecursively();
    QDir().mkpath(tmpDir);
    const QString base = QFileInfo(target).completeBaseName();
    {
        auto t = xb::DbfTable::create(tmpDir + QLatin1Char('/') + base + QStringLiteral(".DBF"),
                                      {xb::FieldDef::make(QStringLiteral("Table_Name"), 'C', 128),
                                       xb::FieldDef::make(QStringLiteral("CDX"), 'M', 4, 0, xb::FieldDef::BinaryFlag)});
        for (const xb::DbcTable& member : db->tables()) {
            const QString dbf = db->tableFile(member.name);
            const QString cdx = fileIn(QFileInfo(dbf).absolutePath(), QFileInfo(dbf).completeBaseName() + ".CDX");
            if (cdx.isEmpty())
                continue;
            QFile f(cdx);
            if (!f.open(QIODevice::ReadOnly))
                throw xb::Error(xb::err::FileAccessDenied, QStringLiteral("Nelze číst %1.").arg(cdx));
            QByteArray rec = t->blankRecord();
            t->setValue(rec.data(), 0, xb::Value(member.name.toUpper()));
            t->setValue(rec.data(), 1, xb::Value::binary(f.readAll()));
            t->appendRecord(rec.constData());
        }
    }
    // The pair replaces the old one only when it is complete.
    for (const QString& ext : {QStringLiteral(".DBF"), QStringLiteral(".FPT")}) {
        const QString to = QFileInfo(target).absolutePath() + QLatin1Char('/') + base + ext;
        QFile::remove(to);
        if (!QFile::rename(tmpDir + QLatin1Char('/') + base + ext, to))
            throw xb::Error(xb::err::WriteFailed, QStringLiteral("Nelze vytvořit %1.").arg(to));
    }
    QDir(tmpDir).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "použití: tablenew SCHÉMA VÝSTUPNÍ_ADRESÁŘ [MA_CDX.DBF]\n");
        return 2;
    }
    const QString out = QDir::cleanPath(QFileInfo(args[2]).absoluteFilePath());
    const QString next = out + QStringLiteral(".new");
    const QString old = out + QStringLiteral(".old");
    const QString sums = out + QStringLiteral(".sums");
    try {
        QDir(next).removeRecursively();
        dataset::buildFromSchema(args[1], next);
        const Sums built = keepEditedMasters(out, next, readSums(sums));
        if (args.size() == 4)
            writeIndexImages(next, QFileInfo(args[3]).absoluteFilePath());
        QDir(old).removeRecursively();
        if (QFileInfo::exists(out) && !QDir().rename(out, old))
            throw xb::Error(xb::err::FileAccessDenied, QStringLiteral("Nelze nahradit %1.").arg(out));
        if (!QDir().rename(next, out))
            throw xb::Error(xb::err::FileAccessDenied, QStringLiteral("Nelze vytvořit %1.").arg(out));
        QDir(old).removeRecursively();
        writeSums(sums, built);
    } catch (const xb::Error& e) {
        QDir(next).removeRecursively();
        std::fprintf(stderr, "tablenew: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
