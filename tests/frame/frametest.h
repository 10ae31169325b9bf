// Shared bits of the frame's tests: a QApplication on the offscreen platform and a program
// folder in a temporary directory.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace frametest {

inline void ensureApp()
{
    if (qApp)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "frametest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

inline QString slash(const QString& path) { return path.endsWith('/') ? path : path + '/'; }

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace frametest
