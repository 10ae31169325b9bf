#include "xbase/session/tablelocks.h"

#include "xbase/error.h"
#include "xbase/os/os.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace xb {

namespace {

[[noreturn]] void fileInUse() { throw Error(err::FileInUseByAnother, QStringLiteral("Soubor používá jiný uživatel.")); }

} // namespace

TableLocks::TableLocks(std::function<int()> fd) : m_fd(std::move(fd)) {}

TableLocks::~TableLocks() = default;

bool TableLocks::retry(const std::function<bool()>& tryOnce) const
{
    if (tryOnce())
        return true;
    QElapsedTimer t;
    t.start();
    int pause = 2;
    while (t.elapsed() < m_retryMs) {
        os::sleepMs(int(std::min<qint64>(pause, std::max<qint64>(1, m_retryMs - t.elapsed()))));
        if (tryOnce())
            return true;
        pause = std::min(pause * 2, 50);
    }
    return false;
}

bool TableLocks::tryByte(qint64 b)
{
    if (!m_locking || m_heldBytes.count(b)) {
        m_heldBytes.insert(b);
        return true;
    }
    if (!m_fileLocked && !os::tryLockRange(m_fd(), b, 1))
        return false;
    m_heldBytes.insert(b);
    return true;
}

void TableLocks::releaseByte(qint64 b)
{
    if (!m_heldBytes.erase(b))
        return;
    if (m_locking && !m_fileLocked)
        os::unlockRange(m_fd(), b, 1);
}

bool TableLocks::tryRecord(qint64 recno) { return tryByte(recordByte(recno)); }

void TableLocks::lockRecord(qint64 recno)
{
    if (!retry([&] { return tryByte(recordByte(recno)); }))
        throw Error(err::RecordInUseByAnother, QStringLiteral("Záznam používá jiný uživatel."));
}

void TableLocks::releaseRecord(qint64 recno) { releaseByte(recordByte(recno)); }

void TableLocks::unlockRecord(qint64 recno)
{
    if (!keepsRecord(recno))
        releaseByte(recordByte(recno));
}

bool TableLocks::holdsRecord(qint64 recno) const { return m_fileLocked || m_heldBytes.count(recordByte(recno)) > 0; }

void TableLocks::lockHeader()
{
    if (!retry([&] { return tryByte(kHeaderByte); }))
        fileInUse();
}

void TableLocks::releaseHeader() { releaseByte(kHeaderByte); }

void TableLocks::unlockHeader()
{
    if (!m_keptHeader)
        releaseByte(kHeaderByte);
}

bool TableLocks::holdsHeader() const { return m_heldBytes.count(kHeaderByte) > 0; }

std::set<qint64> TableLocks::lockedRecords() const
{
    std::set<qint64> r;
    for (qint64 b : m_heldBytes)
        if (b != kHeaderByte)
            r.insert(kHeaderByte - b);
    return r;
}

bool TableLocks::tryFile()
{
    if (!m_locking) {
        m_fileLocked = true;
        return true;
    }
    if (m_fileLocked)
        return true;
    if (!os::tryLockRange(m_fd(), kFileStart, kFileLength))
        return false;
    m_fileLocked = true;
    return true;
}

void TableLocks::lockFile()
{
    if (!retry([&] { return tryFile(); }))
        fileInUse();
}

void TableLocks::unlockFile()
{
    if (!m_fileLocked)
        return;
    m_fileLocked = false;
    if (!m_locking)
        return;
    // Only the gaps between the bytes still held, so those stay locked.
    qint64 from = kFileStart;
    const qint64 end = kFileStart + kFileLength;
    for (qint64 b : m_heldBytes) {
        if (b < from || b >= end)
            continue;
        if (b > from)
            os::unlockRange(m_fd(), from, b - from);
        from = b + 1;
    }
    if (from < end)
        os::unlockRange(m_fd(), from, end - from);
}

void TableLocks::unlockAll()
{
    unlockFile();
    const std::vector<qint64> bytes(m_heldBytes.begin(), m_heldBytes.end());
    for (qint64 b : bytes) {
        if (b == kHeaderByte && m_keptHeader)
            continue;
        if (b != kHeaderByte && keepsRecord(kHeaderByte - b))
            continue;
        releaseByte(b);
    }
}

void TableLocks::keepRecord(qint64 recno)
{
    if (keepsRecord(recno))
        return;
    lockRecord(recno);
    m_keptRecords.insert(recno);
}

void TableLocks::keepHeader()
{
    if (m_keptHeader)
        return;
    lockHeader();
    m_keptHeader = true;
}

void TableLocks::releaseKept()
{
    for (qint64 r : m_keptRecords)
        releaseByte(recordByte(r));
    m_keptRecords.clear();
    if (m_keptHeader)
        releaseByte(kHeaderByte);
    m_keptHeader = false;
}

TableLocks::SideLock::SideLock(TableLocks& locks, Side side, int fd)
    : m_depth(side == Side::Index ? &locks.m_indexDepth : &locks.m_memoDepth), m_fd(fd),
      m_byte(side == Side::Index ? kCdxByte : kMemoByte)
{
    if (m_fd < 0 || !locks.m_locking) {
        m_fd = -1;
        return;
    }
    if ((*m_depth)++ > 0)
        return;
    if (!locks.retry([&] { return os::tryLockRange(m_fd, m_byte, 1); })) {
        --*m_depth;
        fileInUse();
    }
}

TableLocks::SideLock::~SideLock()
{
    if (m_fd < 0)
        return;
    if (--*m_depth == 0)
        os::unlockRange(m_fd, m_byte, 1);
}

void TableLocks::holdSidesForCommit(int memoFd, int indexFd)
{
    m_commitMemo = std::make_unique<SideLock>(*this, Side::Memo, memoFd);
    m_commitIndex = std::make_unique<SideLock>(*this, Side::Index, indexFd);
}

void TableLocks::releaseCommitSides()
{
    m_commitIndex.reset();
    m_commitMemo.reset();
}

} // namespace xb
