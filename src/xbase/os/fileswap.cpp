// Swapping a set of files at once.
//
// Marker: "~mvs" + 8 hex digits + ".swp" in the folder of the files, UTF-8 text, one line each:
//   MVSWAP1
//   F <finished file name> / <target file name>     one line per file, names without folders
//   E <number of F lines>
// A marker is written under a temporary name, flushed and renamed into place, so one that exists
// is whole; a marker without its E line (or with a wrong count) is ignored and removed.
//
// Protocol: the finished files are complete and flushed (fdatasync) first; the marker is made,
// its byte 0 write-locked by its writer, flushed, renamed into place and the folder flushed; only
// then are the finished files renamed over their targets, in the marker's order, the folder is
// flushed and the marker removed. So once a marker is in place every finished file is whole, and
// a crash at any later moment leaves some files renamed and the rest still finished beside them.
// Whoever opens a table of the folder next takes the marker's lock (a held lock means the writer
// is still at work), renames every finished file that is still there over its target, flushes the
// folder and removes the marker. A finished file that is gone was renamed already, so finishing
// twice is harmless.
//
// Leftovers: a run killed before its marker was in place leaves finished files (and perhaps an
// unfinished "~mvs*.swp.tmp") that no marker lists. Finished files are named after the table they
// are for ("~pack_DATA_Ab12Cd.tmp", "~cdx_DATA_Ef34Gh.tmp") and written only while their writer
// holds that table exclusively; so whoever holds the table exclusively next knows their writer is
// gone and removes them, sparing any file that a marker in place lists.
#include "xbase/os/fileswap.h"

#include "xbase/error.h"
#include "xbase/os/os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <set>

#include <csignal>

#include <cstdio>

namespace xb {

namespace {

constexpr char kMagic[] = "MVSWAP1";

void renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze nahradit.").arg(QFileInfo(to).fileName()));
}

void syncFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze otevřít: %2").arg(path, f.errorString()));
    os::syncData(f.handle());
}

// The pairs of a whole marker; empty when it is not whole.
std::vector<std::pair<QString, QString>> parse(const QByteArray& text)
{
    std::vector<std::pair<QString, QString>> files;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines[0] != kMagic)
        return {};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& l = lines[i];
        if (l.startsWith("F ")) {
            const qsizetype sep = l.indexOf(" / ");
            if (sep < 0)
                return {};
            const QString from = QString::fromUtf8(l.mid(2, sep - 2));
            const QString to = QString::fromUtf8(l.mid(sep + 3));
            // Names only: a marker never moves a file out of its folder.
            if (from.isEmpty() || to.isEmpty() || from.contains(u'/') || to.contains(u'/'))
                return {};
            files.emplace_back(from, to);
        } else if (l.startsWith("E ")) {
            bool ok = false;
            return l.mid(2).toInt(&ok) == int(files.size()) && ok ? files : decltype(files){};
        } else {
            return {};
        }
    }
    return {};
}

bool recoverOne(const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // A held lock: its writer is still at work.
    if (!os::tryLockRange(f.handle(), 0, 1, true) || !os::isStillNamed(f.handle(), path))
        return false;
    const auto files = parse(f.readAll());
    for (const auto& [from, to] : files)
        if (QFileInfo::exists(dir.filePath(from)))
            renameOver(dir.filePath(from), dir.filePath(to));
    os::syncFolder(dir.path());
    QFile::remove(path);
    return !files.empty();
}

// The table a finished file belongs to (its base name), or "" for any other file.
QString finishedFor(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^~(?:pack|cdx)_(.+)_[A-Za-z0-9]{6}\\.tmp$"));
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

FileSwap::FileSwap(const QString& folder) : m_folder(QDir(folder).absolutePath()) {}

void FileSwap::add(const QString& finished, const QString& target)
{
    m_files.emplace_back(QFileInfo(finished).fileName(), QFileInfo(target).fileName());
}

void FileSwap::discard()
{
    const QDir dir(m_folder);
    for (const auto& f : m_files)
        QFile::remove(dir.filePath(f.first));
    m_files.clear();
}

void FileSwap::commit()
{
    try {
        placeMarker();
    } catch (...) {
        discard();
        throw;
    }
    const QDir dir(m_folder);
    for (const auto& [from, to] : m_files) {
        renameOver(dir.filePath(from), dir.filePath(to));
        step();
    }
    os::syncFolder(m_folder);
    QFile::remove(m_marker);
    m_markerFile.reset();
    os::syncFolder(m_folder);
    m_files.clear();
}

void FileSwap::placeMarker()
{
    const QDir dir(m_folder);
    for (const auto& [from, to] : m_files) {
        // A temporary file is made readable by its owner only; the data folder is shared, so the
        // replacement keeps the access the old file gave the other users.
        if (QFileInfo::exists(dir.filePath(to)))
            QFile::setPermissions(dir.filePath(from), QFile::permissions(dir.filePath(to)));
        syncFile(dir.filePath(from));
        step();
    }
    QByteArray text = QByteArray(kMagic) + '\n';
    for (const auto& [from, to] : m_files)
        text += "F " + from.toUtf8() + " / " + to.toUtf8() + '\n';
    text += "E " + QByteArray::number(qsizetype(m_files.size())) + '\n';

    const QString hex = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
    const QString path = dir.filePath(QStringLiteral("~mvs%1.swp").arg(hex));
    const QString writing = path + QStringLiteral(".tmp");
    auto marker = std::make_unique<QFile>(writing);
    if (!marker->open(QIODevice::ReadWrite | QIODevice::Truncate) || !os::tryLockRange(marker->handle(), 0, 1, true) ||
        marker->write(text) != text.size() || !marker->flush()) {
        QFile::remove(writing);
        throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze zapsat.").arg(QFileInfo(writing).fileName()));
    }
    try {
        os::syncData(marker->handle());
        renameOver(writing, path);
    } catch (...) {
        QFile::remove(writing);
        throw;
    }
    // The lock goes with the open file: held until the marker is removed.
    m_markerFile = std::move(marker);
    m_marker = path;
    os::syncFolder(m_folder);
    step();
}

int FileSwap::recover(const QString& folder)
{
    const QDir dir(folder);
    int n = 0;
    for (const QString& name : dir.entryList({filePattern()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.endsWith(QLatin1String(".swp")) && recoverOne(dir, name))
            ++n;
    return n;
}

QString FileSwap::filePattern() { return QStringLiteral("~mvs*"); }

QString FileSwap::finishedTemplate(const QString& kind, const QString& target)
{
    const QFileInfo t(target);
    return t.absoluteDir().filePath(QStringLiteral("~%1_%2_XXXXXX.tmp").arg(kind, t.completeBaseName()));
}

int FileSwap::removeLeftovers(const QString& dbfPath)
{
    const QFileInfo table(dbfPath);
    const QString base = table.completeBaseName();
    const QDir dir = table.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // What a swap under way will still rename.
    std::set<QString> listed;
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("~mvs")) || !name.endsWith(QLatin1String(".swp")))
            continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            for (const auto& [from, to] : parse(f.readAll()))
                listed.insert(from);
    }
    int removed = 0;
    for (const QString& name : names) {
        if (listed.count(name))
            continue;
        if (const QString owner = finishedFor(name); !owner.isEmpty()) {
            if (sameName(owner, base) && QFile::remove(dir.filePath(name)))
                ++removed;
            continue;
        }
        // A marker its writer never put in place, when every file it names is this table's.
        if (!name.startsWith(QLatin1String("~mvs")) || !name.endsWith(QLatin1String(".swp.tmp")))
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadWrite) || !os::tryLockRange(f.handle(), 0, 1, true))
            continue;
        const auto files = parse(f.readAll());
        bool ours = !files.empty();
        for (const auto& [from, to] : files)
            ours = ours && sameName(finishedFor(from), base) && sameName(QFileInfo(to).completeBaseName(), base);
        f.close();
        if (ours && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    if (removed > 0)
        os::syncFolder(dir.path());
    return removed;
}

void FileSwap::step()
{
    static const int killAt = qEnvironmentVariableIntValue("MORVADEL_KILL_AT_STEP");
    static const int stopAt = qEnvironmentVariableIntValue("MORVADEL_STOP_AT_STEP");
    static int steps = 0;
    if (killAt <= 0 && stopAt <= 0)
        return;
    ++steps;
    if (steps == killAt)
        std::raise(SIGKILL);
    if (steps == stopAt)
        std::raise(SIGSTOP);
}

} // namespace xb
