// Linux implementation of the OS interface. Locks are open-file-description locks (F_OFD_SETLK):
// classic POSIX record locks belong to the process and vanish when any descriptor of the file is
// closed, which would let one cursor's close drop another session's locks.
#include "xbase/os/os.h"

#include "xbase/error.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace xb::os {

namespace {

struct flock makeLock(short type, qint64 start, qint64 length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0; // required to be 0 for open-file-description locks
    return fl;
}

[[noreturn]] void fail(const char* what)
{
    const int e = errno;
    throw Error(err::WriteFailed, QStringLiteral("Zámek souboru se nepodařilo %1: %2")
                                      .arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(e))));
}

int g_failAfter = -1;
int g_failures = -1;
int g_writes = 0;

void countWrite()
{
    if (g_failAfter < 0 || g_writes++ < g_failAfter || g_failures == 0)
        return;
    if (g_failures > 0)
        --g_failures;
    throw Error(err::WriteFailed, QStringLiteral("Chyba při zápisu do souboru (zkouška)."));
}

} // namespace

void failWritesAfter(int writes, int failures)
{
    g_failAfter = writes;
    g_failures = failures;
    g_writes = 0;
}

bool tryLockRange(int fd, qint64 start, qint64 length, bool exclusive)
{
    struct flock fl = makeLock(exclusive ? F_WRLCK : F_RDLCK, start, length);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        fail("získat");
    }
}

void unlockRange(int fd, qint64 start, qint64 length)
{
    struct flock fl = makeLock(F_UNLCK, start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR)
            fail("uvolnit");
    }
}

bool isRangeLockedByOther(int fd, qint64 start, qint64 length)
{
    struct flock fl = makeLock(F_WRLCK, start, length);
    while (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        if (errno != EINTR)
            fail("zjistit");
    }
    return fl.l_type != F_UNLCK;
}

qint64 fileSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw Error(err::WriteFailed, QStringLiteral("Nelze zjistit velikost souboru."));
    return st.st_size;
}

QByteArray readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray b(size, '\0');
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, b.data() + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(err::WriteFailed, QStringLiteral("Chyba při čtení souboru."));
        done += n;
    }
    return b;
}

qint64 readUpTo(int fd, qint64 offset, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(err::WriteFailed, QStringLiteral("Chyba při čtení souboru."));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void writeAt(int fd, qint64 offset, const QByteArray& bytes) { writeAt(fd, offset, bytes.constData(), bytes.size()); }

void writeAt(int fd, qint64 offset, const char* data, qint64 size)
{
    countWrite();
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(err::WriteFailed, QStringLiteral("Chyba při zápisu do souboru."));
        done += n;
    }
}

void truncate(int fd, qint64 size)
{
    countWrite();
    while (::ftruncate(fd, size) != 0) {
        if (errno != EINTR)
            throw Error(err::WriteFailed, QStringLiteral("Délku souboru nelze změnit."));
    }
}

void syncData(int fd)
{
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            throw Error(err::WriteFailed,
                        QStringLiteral("Zápis na disk selhal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // a folder we cannot open for reading: its entries are as safe as the system makes them
    ::fsync(fd);
    ::close(fd);
}

bool isRegularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isStillNamed(int fd, const QString& path)
{
    struct stat byName, open;
    if (::fstat(fd, &open) != 0 || open.st_nlink == 0)
        return false;
    return ::stat(QFile::encodeName(path).constData(), &byName) == 0 && byName.st_dev == open.st_dev &&
           byName.st_ino == open.st_ino;
}

QString userName()
{
    if (const char* u = ::getenv("USER"); u && *u)
        return QString::fromLocal8Bit(u);
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString machineName() { return QSysInfo::machineHostName(); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace xb::os
