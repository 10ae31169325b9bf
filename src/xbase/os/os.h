// The few things the engine asks of the operating system: byte-range locks that other processes
// and other programs on a shared folder see, and who and where the user is. Everything that
// differs between systems stays behind these functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace xb::os {

// Tries once to take a byte-range lock on an open file. The lock belongs to the open file
// description (not the process), so two opens of one file in one process exclude each other and
// closing another descriptor of the file drops nothing. Returns false when someone else holds a
// conflicting lock; throws xb::Error for any other failure.
bool tryLockRange(int fd, qint64 start, qint64 length, bool exclusive = true);
// Releases whatever this open file description holds in the range.
void unlockRange(int fd, qint64 start, qint64 length);
// True when some other open file description holds a lock overlapping the range.
bool isRangeLockedByOther(int fd, qint64 start, qint64 length);

// Raw access to an open file by descriptor (what undoing a transaction's writes needs). Errors
// are xb::Error 1104.
qint64 fileSize(int fd);
QByteArray readAt(int fd, qint64 offset, qint64 size);
// Reads up to `size` bytes at `offset`; fewer only at the end of the file. Returns how many.
qint64 readUpTo(int fd, qint64 offset, char* data, qint64 size);
void writeAt(int fd, qint64 offset, const QByteArray& bytes);
void writeAt(int fd, qint64 offset, const char* data, qint64 size);
void truncate(int fd, qint64 size);
// The file's data reaches the disk (fdatasync); a folder's entries (a created, renamed or removed
// file) reach it by syncFolder.
void syncData(int fd);
void syncFolder(const QString& folder);
// True for a regular file (not a folder, FIFO, device or socket, which must never be opened as a
// table: a FIFO would hang the open).
bool isRegularFile(const QString& path);
// True while `path` still names the file open as `fd` (it was not removed or replaced).
bool isStillNamed(int fd, const QString& path);
// Tests: writeAt and truncate fail with 1104 once this many of them have been made (-1 = never),
// `failures` times (-1 = every one after).
void failWritesAfter(int writes, int failures = -1);

// The logged-in user's name and the machine's network name ("" when unknown).
QString userName();
QString machineName();

// Sleeps the calling thread (lock retries).
void sleepMs(int ms);

} // namespace xb::os
