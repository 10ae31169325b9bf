// xb::TableLocks: the byte-range locks one open table holds (records, header, the file range),
// the ones a transaction keeps until it ends, and the short side locks that serialise index
// maintenance and memo allocation between users. The byte offsets are those table.h describes.
// Used by xb::Table only.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <set>

namespace xb {

class TableLocks
{
public:
    // Lock bytes of the runtime's scheme for tables with a structural index.
    static constexpr qint64 kHeaderByte = 0x7FFFFFFE;
    static constexpr qint64 kFileStart = 0x40000000;
    static constexpr qint64 kFileLength = 0x3FFFFFFF; // up to and including the header byte
    static constexpr qint64 kCdxByte = 0x7FFFFFFE;
    static constexpr qint64 kMemoByte = 0x40000000;
    static qint64 recordByte(qint64 recno) { return kHeaderByte - recno; }

    // `fd` answers the table's descriptor at the moment of each lock (a pack opens a new file).
    explicit TableLocks(std::function<int()> fd);
    ~TableLocks();
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;

    // Only shared opens of real tables lock; the others only count what they hold.
    void setLocking(bool on) { m_locking = on; }
    bool locking() const { return m_locking; }
    void setRetry(int ms) { m_retryMs = ms; }
    int retryMs() const { return m_retryMs; }

    // Tries `tryOnce` for the retry time, pausing a little longer each round.
    bool retry(const std::function<bool()>& tryOnce) const;

    // Records and the header (record 0). lock* throw 109/108 after the retry time.
    bool tryRecord(qint64 recno);
    void lockRecord(qint64 recno);
    void releaseRecord(qint64 recno); // even one the transaction keeps
    void unlockRecord(qint64 recno);  // not one the transaction keeps
    bool holdsRecord(qint64 recno) const;
    void lockHeader();
    void releaseHeader(); // even when the transaction keeps it
    void unlockHeader();  // not when the transaction keeps it
    bool holdsHeader() const;
    std::set<qint64> lockedRecords() const;

    bool tryFile();
    void lockFile();
    void unlockFile();
    bool holdsFile() const { return m_fileLocked; }

    // Every lock held, except those the transaction keeps.
    void unlockAll();

    // Locks a transaction keeps until it ends, whoever took them first.
    void keepRecord(qint64 recno);
    bool keepsRecord(qint64 recno) const { return m_keptRecords.count(recno) > 0; }
    void keepHeader();
    void releaseKept();

    // One side byte (index or memo) for the life of the object; nested holds lock once.
    enum class Side
    {
        Index,
        Memo
    };
    class SideLock
    {
    public:
        SideLock(TableLocks& locks, Side side, int fd);
        ~SideLock();
        SideLock(const SideLock&) = delete;
        SideLock& operator=(const SideLock&) = delete;

    private:
        int* m_depth;
        int m_fd;
        qint64 m_byte;
    };

    // The side locks of a transaction's end, held until its journal is gone.
    void holdSidesForCommit(int memoFd, int indexFd);
    void releaseCommitSides();

private:
    bool tryByte(qint64 b);
    void releaseByte(qint64 b);

    std::function<int()> m_fd;
    bool m_locking = false;
    int m_retryMs = 5000;
    std::set<qint64> m_heldBytes;
    bool m_fileLocked = false;
    int m_indexDepth = 0;
    int m_memoDepth = 0;
    std::set<qint64> m_keptRecords;
    bool m_keptHeader = false;
    std::unique_ptr<SideLock> m_commitMemo;
    std::unique_ptr<SideLock> m_commitIndex;
};

} // namespace xb
