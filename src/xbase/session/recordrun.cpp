#include "xbase/session/recordrun.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace xb {

namespace {

constexpr size_t BlockBytes = size_t(4) << 20;

} // namespace

void RecordRun::Free::operator()(char* p) const { std::free(p); }

void RecordRun::setLength(int length)
{
    clear();
    m_length = length;
    m_perBlock = qint64(std::max<size_t>(1, BlockBytes / size_t(std::max(1, length))));
    m_blocks.reserve(1024);
}

void RecordRun::push(const char* record)
{
    if (m_count == qint64(m_blocks.size()) * m_perBlock) {
        auto* p = static_cast<char*>(std::malloc(size_t(m_perBlock) * size_t(m_length)));
        if (!p)
            throw std::bad_alloc();
        m_blocks.emplace_back(p);
    }
    std::memcpy(const_cast<char*>(at(m_count)), record, size_t(m_length));
    ++m_count;
}

void RecordRun::truncate(qint64 n)
{
    if (n >= m_count)
        return;
    m_count = std::max<qint64>(0, n);
    m_blocks.resize(size_t((m_count + m_perBlock - 1) / m_perBlock));
}

void RecordRun::clear()
{
    m_blocks.clear();
    m_count = 0;
}

} // namespace xb
