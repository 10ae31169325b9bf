// xb::RecordRun: records of one length, one after another in one buffer that grows in place
// where the allocator can (a long run of appends is not copied as it grows), and that the end of
// the transaction hands over whole to the commit.
#pragma once

#include <QByteArray>

namespace xb {

class RecordRun
{
public:
    void setLength(int length);
    qint64 count() const { return m_length ? m_bytes.size() / m_length : 0; }
    const char* at(qint64 i) const { return m_bytes.constData() + i * m_length; }
    // Whether the next push may move the records (threads that read them wait first).
    bool pushMoves() const { return m_bytes.size() + m_length + 1 > m_bytes.capacity(); }
    void push(const char* record);
    // Keeps the first `n` records.
    void truncate(qint64 n);
    // Forgets every record and gives the memory back.
    void clear() { m_bytes = QByteArray(); }
    // Every record and one byte more after them; the run is empty after.
    QByteArray take();

private:
    int m_length = 0;
    QByteArray m_bytes;
};

} // namespace xb
