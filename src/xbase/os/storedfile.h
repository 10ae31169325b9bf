// xb::StoredFile: the reads and writes of one open table, memo or index file, by descriptor.
// While a commit is buffered, writes stay in memory as byte ranges (only the bytes written, so a
// range of the file another user changes under his own lock is never written back stale) and
// reads see them over the file; the commit's journal then takes the original bytes of exactly
// those ranges from the file before anything reaches it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <vector>

namespace xb {

class StoredFile
{
public:
    void attach(int fd, const QString& path);
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }

    // The size as the reads see it (the buffered writes included).
    qint64 size() const;
    // Up to `size` bytes at `offset`, fewer only at the end. Error 1104 on a failed read.
    qint64 read(qint64 offset, char* data, qint64 size) const;
    // Error 1104 on a failed write (when not buffered).
    void write(qint64 offset, const char* data, qint64 size);
    // The same, taking the bytes: a buffered write that touches no other range keeps them as they are.
    void write(qint64 offset, QByteArray&& data);
    void resize(qint64 size);
    // The written bytes reach the disk (fdatasync).
    void sync();

    // -- the commit buffer ---------------------------------------------------------------------
    bool buffering() const { return m_buffering; }
    void beginBuffer();
    bool hasBufferedWrites() const { return !m_extents.empty() || m_cut >= 0; }
    // What the journal keeps so that the file can be put back: the original bytes of every
    // buffered range that lies inside the file as it is now, and the file's length when the
    // commit changes it (-1 when it does not).
    struct Original
    {
        qint64 offset;
        QByteArray bytes;
    };
    std::vector<Original> originals() const;
    qint64 originalSize() const;
    // Writes the buffered ranges (and the length) to the file; the buffer stays until endBuffer.
    void writeBuffer();
    // Forgets the buffer: after writeBuffer, or to discard the commit.
    void endBuffer();

private:
    qint64 extentsEnd() const;

    int m_fd = -1;
    QString m_path;
    bool m_buffering = false;
    std::map<qint64, QByteArray> m_extents; // offset -> bytes; disjoint and not touching
    qint64 m_cut = -1;                      // lowest length a buffered resize cut the file to
    qint64 m_resized = -1;                  // the length the last buffered resize gave
};

} // namespace xb
