// xb::RecordRun: records of one length, one after another, in blocks that never move: a long
// run of appends grows without copying what it holds, and a record's address stays.
#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace xb {

class RecordRun
{
public:
    void setLength(int length);
    int length() const { return m_length; }
    qint64 count() const { return m_count; }
    const char* at(qint64 i) const
    {
        return m_blocks[size_t(i / m_perBlock)].get() + size_t(i % m_perBlock) * size_t(m_length);
    }
    // How many records from `i` on lie one after another in memory.
    qint64 adjacentFrom(qint64 i) const { return std::min(m_count, (i / m_perBlock + 1) * m_perBlock) - i; }
    void push(const char* record);
    // Whether the next push moves the list of blocks (the records stay where they are).
    bool pushMovesBlocks() const
    {
        return m_count == qint64(m_blocks.size()) * m_perBlock && m_blocks.size() == m_blocks.capacity();
    }
    // Keeps the first `n` records.
    void truncate(qint64 n);
    // Forgets every record and gives the memory back.
    void clear();

private:
    struct Free
    {
        void operator()(char* p) const;
    };
    int m_length = 0;
    qint64 m_perBlock = 0;
    qint64 m_count = 0;
    std::vector<std::unique_ptr<char[], Free>> m_blocks;
};

} // namespace xb
