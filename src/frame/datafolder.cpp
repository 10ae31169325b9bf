// The check of the data folder at every pass of the main loop, creating an empty data set from
// the program's TABLENEW, choosing another folder, and reading CONFIG.
#include "datafolder.h"
#include "workingyear.h"
#include "xbase/utf8.h"

#include "application.h"
#include "mainwindow.h"
#include "messages.h"

#include "xbase/os/filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace frame {

namespace {

using ::xb::u;

Answer ask(const QString& text) { return Messages::box(text, Buttons::YesNo, Icon::Question, u("Dotaz")); }

void fail(const QString& text)
{
    Messages::beep();
    Messages::box(text, Buttons::Ok, Icon::Stop, u("Výstraha"));
}

// The part the drive test names: "/mnt" of "/mnt/data/"; of any other path its leading separators
// and the text up to the next separator of either kind ("D:" of "D:\\DATA\\").
QString firstComponent(const QString& path)
{
    // Leading separators stay in the result: for "/mnt/data/" the index stops at 4 and gives
    // "/mnt", while "/" alone gives "/".
    auto isSeparator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype i = 0;
    while (i < path.size() && isSeparator(path[i]))
        ++i;
    while (i < path.size() && !isSeparator(path[i]))
        ++i;
    return path.left(i);
}

// An existing folder the program can list and enter.
bool isAccessibleFolder(const QFileInfo& folder)
{
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

bool isHiddenName(const QString& folder)
{
    // Only the last name counts, so "/home/.x/data/" is not hidden. cleanPath comes first because
    // a path ending in "/." would otherwise have "." as its last name and pass for hidden.
    return QDir(QDir::cleanPath(folder)).dirName().startsWith(QLatin1Char('.'));
}

} // namespace

bool isNativePath(const QString& path)
{
    // On Windows the backslash is a separator like any other.
    return QDir::isAbsolutePath(path) && (QDir::separator() == QLatin1Char('\\') || !path.contains(QLatin1Char('\\')));
}

QString existingPath(const QString& folder, const QString& name)
{
    const QString base = withTrailingSlash(folder);
    const QString file = xb::findFileNoCase(base + name);
    if (!file.isEmpty())
        return file;
    // The exact spelling goes before the scan, so where "Tablenew" and "TABLENEW" stand side by
    // side the scan cannot pick the other one.
    if (QFileInfo::exists(base + name))
        return base + name;
    // Folders too (TABLENEW), and entries that are neither.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden is needed for names beginning with a dot, System for links whose target is gone;
    // VytvoritPrazdneData counts such a link as an occupied name.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return base + e;
    return base + name;
}

QString Application::tableNewFolder() const
{
    return withTrailingSlash(existingPath(settings.program.capplicationpath, QStringLiteral("TABLENEW")));
}

QString Application::databaseFile() const
{
    return existingPath(settings.paths.cdatapath, settings.program.cdatabase + QStringLiteral(".DBC"));
}

// Returns true only with the database container open. Each turn of the loop judges one folder, and
// it is repeated only after OpenDBC has stored another one, so declining to choose another folder,
// or cancelling that choice, ends the check with false.
bool Application::OvereniDatovehoZdroje()
{
    for (;;) {
        const QString path = withTrailingSlash(settings.paths.cdatapath);
        // Left empty, it means the folder is usable or has just been filled; any text is the
        // question asked before OpenDBC below.
        QString question;

        const QString first = firstComponent(path);
        // A missing first component is told apart from a missing folder: without "/mnt" the path
        // "/mnt/data/" is reported as a missing drive, while with "/mnt" present the program
        // offers to create "data".
        if (!isNativePath(path) || !QFileInfo(first).isDir()) {
            if (ask(u("Nebyl nalezen disk [") + first + u("], chcete zvolit jiný adresář s daty?")) == Answer::Yes &&
                OpenDBC())
                continue;
            return false;
        }

        const QFileInfo folder(path);
        const bool hidden = folder.isDir() && isHiddenName(path);
        if (!isAccessibleFolder(folder) || hidden) {
            Messages::beep();
            if (hidden) {
                question = u("Adresář s daty: ") + path + u(" je označen jako \"skrytý\"! ") +
                           u("Aby program mohl přistupovat k datům, je nutné tento atribut zrušit!. ") +
                           u(" Chcete zvolit jiný adresář?");
            } else if (ask(u("Datový adresář: ") + path +
                           u(" nebyl nalezen. Chcete jej založit s prázdnými tabulkami?")) == Answer::Yes) {
                if (!VytvoritPrazdneData(path))
                    return false;
            } else {
                question = u("Chcete zvolit jiný adresář?");
            }
        } else if (QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) {
            // Hidden files do not count: a folder holding only those is empty.
            if (ask(u("Datový adresář: ") + path + u(" je prázdný. Chcete v něm vytvořit prázdné datové tabulky?")) ==
                Answer::Yes) {
                if (!VytvoritPrazdneData(path))
                    return false;
            } else {
                question = u("Chcete zvolit jiný adresář?");
            }
        }

        if (!question.isEmpty()) {
            if (ask(question) == Answer::Yes && OpenDBC())
                continue;
            return false;
        }
        // Stored only once the folder is accepted, and before databaseFile(), which builds its
        // path from this setting.
        settings.paths.cdatapath = path;
        break;
    }

    if (m_mainWindow)
        m_mainWindow->setWindowTitle(settings.program.cmainwindcaption + u(" (data: ") +
                                     settings.paths.cdatapath.trimmed().toUpper() + u(")"));

    const QString file = databaseFile();
    if (!QFileInfo::exists(file)) {
        fail(u("Nenalezen databázový soubor: ") + file + u(", program bude ukončen!"));
        return false;
    }
    // Cleared so that the test of lasterror below sees only what this opening left. With no opener
    // it stays 0, and the general message is shown.
    iserror = false;
    lasterror = 0;
    if (m_opener)
        guard(QStringLiteral("OvereniDatovehoZdroje"), [&] { m_opener->open(file); });
    if (!m_opener || !m_opener->isOpen()) {
        // Access denied has had its own message already.
        if (lasterror != xb::err::FileAccessDenied)
            fail(u("Nepodařilo se otevřít databázový soubor: ") + file + u(", program bude ukončen!"));
        return false;
    }
    return true;
}

// The checks of source and target come before the first copy, so a refusal leaves no copied file
// behind.
bool Application::VytvoritPrazdneData(const QString& path)
{
    const QString source = tableNewFolder();
    if (!QFileInfo(source).isDir()) {
        fail(u("Nebyl nalezen adresář: ") + source + u("!\nProveďte novou instalaci programu."));
        return false;
    }
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        fail(u("V adresáři: ") + source + u("nejsou žádné soubory!\nProveďte novou instalaci programu."));
        return false;
    }
    QDir().mkpath(path);
    // The folder itself is tested instead of mkpath's result, which covers both a new folder and
    // one that was already there.
    if (!QFileInfo(path).isDir()) {
        fail(u("Nepodařilo se vytvořit datový adresář: ") + path + u(". Program bude ukončen."));
        return false;
    }
    // A folder that looked empty can still hold hidden files: nothing that exists is overwritten.
    QStringList existing;
    for (const QFileInfo& f : files) {
        // Matched regardless of letter case: an old "config.dbf" blocks "CONFIG.DBF", since
        // otherwise both could stand side by side. exists() is false for a link without a target,
        // hence the test of isSymLink as well.
        const QString target = existingPath(path, f.fileName());
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            existing.append(target);
    }
    if (!existing.isEmpty()) {
        fail(u("V datovém adresáři již existují soubory, které by byly přepsány:\n") +
             existing.join(QLatin1Char('\n')) + u("\nProgram bude ukončen."));
        return false;
    }

    Messages::wait(u("Probíhá vytváření nových datových souborů..."));
    for (const QFileInfo& f : files) {
        const QString target = withTrailingSlash(path) + f.fileName();
        if (QFile::copy(f.filePath(), target)) {
            // The program's copy may be read-only; the data set must not be.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::WriteUser);
        }
        if (!QFileInfo::exists(target)) {
            Messages::clearWait();
            fail(u("Nepodařilo se vytvořit soubor: ") + target + u(", program bude ukončen!"));
            return false;
        }
    }
    Messages::clearWait();
    return true;
}

// Opens no database: it only changes the data folder and saves it at once. The folder is not
// checked here, so the caller has to repeat its checks, as the loop in OvereniDatovehoZdroje does.
// A cancelled choice comes back empty and leaves the setting alone.
bool Application::OpenDBC()
{
    const QString folder = Messages::chooseFolder(u("Vyberte složku s daty..."), settings.paths.cdatapath).trimmed();
    if (folder.isEmpty())
        return false;
    settings.paths.cdatapath = withTrailingSlash(folder);
    SaveToIni(settings.paths.cdatapath, QStringLiteral("DataPath"), QStringLiteral("Paths"));
    return true;
}

// Needs the container open, so it belongs after a successful OvereniDatovehoZdroje. The values are
// taken over only when the guarded read succeeded; on failure the earlier Kaverin folder and
// working year remain.
bool Application::NactiNastaveni()
{
    if (!m_opener || !m_opener->isOpen())
        return false;
    DataSetConfig config;
    iserror = false;
    if (!guard(QStringLiteral("NactiNastaveni"), [&] { config = m_opener->readConfig(); }))
        return false;
    settings.kaverin.cdatapathkvr = config.datakvr.trimmed();
    WorkingYear::instance().setYear(config.rok);
    return true;
}

} // namespace frame
