#include "xbase/os/filename.h"

#include <QDir>
#include <QFileInfo>

namespace xb {

namespace {

// A name in the folder of `path`, written the way `path` writes its folder.
QString sibling(const QString& path, const QString& name)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(QDir::separator()));
    return slash < 0 ? name : path.left(slash + 1) + name;
}

} // namespace

QString findFileNoCase(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isFile())
        return path;
    const QString name = fi.fileName();
    const QDir dir = fi.dir();
    if (name.isEmpty() || !dir.exists())
        return {};
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return sibling(path, e);
    }
    return {};
}

QString resolveFileName(const QString& path)
{
    const QString found = findFileNoCase(path);
    return found.isEmpty() ? path : found;
}

QString companionFile(const QString& tablePath, QStringView suffix)
{
    const QFileInfo fi(tablePath);
    const QString tableSuffix = fi.suffix();
    QString base = fi.fileName();
    if (!tableSuffix.isEmpty())
        base.chop(tableSuffix.size() + 1);
    const bool upper = tableSuffix == tableSuffix.toUpper() && tableSuffix != tableSuffix.toLower();
    const QString sfx = upper ? suffix.toString().toUpper() : suffix.toString().toLower();
    return resolveFileName(sibling(tablePath, base + u'.' + sfx));
}

QString memoFileFor(const QString& tablePath, bool dbt)
{
    if (QFileInfo(tablePath).suffix().compare(u"dbc", Qt::CaseInsensitive) == 0)
        return companionFile(tablePath, u"dct");
    return companionFile(tablePath, dbt ? u"dbt" : u"fpt");
}

QString indexFileFor(const QString& tablePath)
{
    if (QFileInfo(tablePath).suffix().compare(u"dbc", Qt::CaseInsensitive) == 0)
        return companionFile(tablePath, u"dcx");
    return companionFile(tablePath, u"cdx");
}

} // namespace xb
