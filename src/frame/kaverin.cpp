#include "kaverin.h"

#include "application.h"
#include "datafolder.h"
#include "messages.h"

#include "xbase/session/datasession.h"
#include "xbase/error.h"

#include <QFileInfo>

namespace frame {

namespace {

QString kaverinFile(const QString& folder, const QString& name)
{
    const QString f = folder.trimmed();
    // Only a path of this system is looked into; anything else is joined in its own spelling,
    // so that the message names the file as the user wrote its folder.
    if (!isNativePath(f)) {
        const QChar sep = f.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
        return f.isEmpty() || f.endsWith(sep) ? f + name : f + sep + name;
    }
    return existingPath(f, name);
}

} // namespace

const QStringList& kaverinImportTables()
{
    static const QStringList tables{QStringLiteral("uzivatel"), QStringLiteral("objekty"), QStringLiteral("plochy"),
                                    QStringLiteral("jednotky"), QStringLiteral("osoby"),   QStringLiteral("kontakt"),
                                    QStringLiteral("def_sloz"), QStringLiteral("slozky"),  QStringLiteral("def_jedn"),
                                    QStringLiteral("predpisy"), QStringLiteral("k_obce"),  QStringLiteral("celky"),
                                    QStringLiteral("bloky_d")};
    return tables;
}

const QStringList& kaverinExportTables()
{
    static const QStringList tables{QStringLiteral("uzivatel"), QStringLiteral("objekty"),  QStringLiteral("plochy"),
                                    QStringLiteral("jednotky"), QStringLiteral("osoby"),    QStringLiteral("slozky"),
                                    QStringLiteral("sloz_uhr"), QStringLiteral("def_jedn"), QStringLiteral("predpisy"),
                                    QStringLiteral("sipokody")};
    return tables;
}

QString kaverinDatabaseFile(const QString& folder, const QString& database)
{
    return kaverinFile(folder, database.trimmed() + QStringLiteral(".DBC"));
}

QString kaverinTableFile(const QString& folder, const QString& table)
{
    return kaverinFile(folder, table + QStringLiteral(".dbf"));
}

QString openKaverinTables(xb::DataSession& session, const QString& folder, const QStringList& tables)
{
    if (folder.trimmed().isEmpty())
        return QString::fromUtf8(
            "není nastavena cesta k datům Kaverin, prosím spusťte úlohu Konfigurace pro import dat ze Kaverin");
    for (const QString& table : tables) {
        if (session.isUsed(table))
            continue;
        const QString file = kaverinTableFile(folder, table);
        bool opened = false;
        if (isNativePath(file) && QFileInfo(file).isFile()) {
            try {
                session.use(file, table, xb::OpenMode::Shared);
                opened = true;
            } catch (const xb::Error&) {
            }
        }
        if (!opened)
            return QString::fromUtf8("nepodařilo se otevřít tabulku ") + file;
    }
    return QString();
}

bool openKaverinTablesOrWarn(xb::DataSession& session, const QString& folder, const QStringList& tables)
{
    const QString problem = openKaverinTables(session, folder, tables);
    if (problem.isEmpty())
        return true;
    Messages::box(QString::fromUtf8("Nastala chyba: ") + problem +
                      QString::fromUtf8(", zkontrolujte konfiguraci pro import dat ze Kaverin!"),
                  Buttons::Ok, Icon::Warning, QString::fromUtf8("Upozornění"));
    return false;
}

} // namespace frame
