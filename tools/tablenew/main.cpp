// tablenew SCHEMA OUTPUT: writes the data set described by SCHEMA into the folder OUTPUT. The
// set is built beside OUTPUT first and put in its place only when complete, so a failed build
// never leaves half a data set behind.
#include "datasetbuilder.h"

#include "xbase/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "použití: tablenew SCHÉMA VÝSTUPNÍ_ADRESÁŘ\n");
        return 2;
    }
    const QString out = QDir::cleanPath(QFileInfo(args[2]).absoluteFilePath());
    const QString next = out + QStringLiteral(".new");
    const QString old = out + QStringLiteral(".old");
    try {
        QDir(next).removeRecursively();
        dataset::buildFromSchema(args[1], next);
        QDir(old).removeRecursively();
        if (QFileInfo::exists(out) && !QDir().rename(out, old))
            throw xb::Error(xb::err::FileAccessDenied, QStringLiteral("Nelze nahradit %1.").arg(out));
        if (!QDir().rename(next, out))
            throw xb::Error(xb::err::FileAccessDenied, QStringLiteral("Nelze vytvořit %1.").arg(out));
        QDir(old).removeRecursively();
    } catch (const xb::Error& e) {
        QDir(next).removeRecursively();
        std::fprintf(stderr, "tablenew: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
