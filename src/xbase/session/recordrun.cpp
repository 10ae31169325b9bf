/*
 * Keeps equal-length records back to back in one byte buffer, which is finally moved out whole.
 */
#include "xbase/session/recordrun.h"

#include <algorithm>

namespace xb {

void RecordRun::setLength(int length)
{
    // Bytes kept from before would be miscounted under the new length.
    clear();
    m_length = length;
}

void RecordRun::push(const char* record)
{
    if (pushMoves()) // a byte to spare for take()
        m_bytes.reserve(std::max<qsizetype>(qsizetype(1) << 20, 2 * (m_bytes.size() + m_length + 1)));
    m_bytes.append(record, m_length);
}

void RecordRun::truncate(qint64 n)
{
    // A negative n empties the run; n at or past the count changes nothing.
    if (n < count())
        m_bytes.truncate(qsizetype(std::max<qint64>(0, n) * m_length));
}

QByteArray RecordRun::take()
{
    m_bytes.append('\0');
    QByteArray out = std::move(m_bytes);
    clear();
    return out;
}

} // namespace xb
