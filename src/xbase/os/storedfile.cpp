#include "xbase/os/storedfile.h"

#include "xbase/error.h"
#include "xbase/os/os.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace xb {

void StoredFile::attach(int fd, const QString& path)
{
    m_fd = fd;
    m_path = path;
    endBuffer();
}

qint64 StoredFile::extentsEnd() const
{
    if (m_extents.empty())
        return 0;
    const auto& last = *m_extents.rbegin();
    return last.first + last.second.size();
}

qint64 StoredFile::size() const
{
    if (!m_buffering)
        return os::fileSize(m_fd);
    const qint64 base = m_cut >= 0 ? m_resized : os::fileSize(m_fd);
    return std::max(base, extentsEnd());
}

qint64 StoredFile::read(qint64 offset, char* data, qint64 size) const
{
    if (!m_buffering || m_extents.empty()) {
        if (m_cut < 0)
            return os::readUpTo(m_fd, offset, data, size);
    }
    // One buffered range holding it all: no system call (a header read inside a commit).
    auto it = m_extents.upper_bound(offset);
    if (it != m_extents.begin()) {
        const auto& p = *std::prev(it);
        if (p.first <= offset && p.first + p.second.size() >= offset + size && m_cut < 0) {
            std::memcpy(data, p.second.constData() + (offset - p.first), size_t(size));
            return size;
        }
    }
    const qint64 total = this->size();
    if (offset >= total)
        return 0;
    size = std::min(size, total - offset);
    const qint64 diskEnd = m_cut >= 0 ? m_cut : total;
    const qint64 fromDisk = std::clamp<qint64>(diskEnd - offset, 0, size);
    qint64 got = fromDisk > 0 ? os::readUpTo(m_fd, offset, data, fromDisk) : 0;
    if (got < size)
        std::memset(data + got, 0, size_t(size - got));
    it = m_extents.upper_bound(offset);
    if (it != m_extents.begin())
        --it;
    for (; it != m_extents.end() && it->first < offset + size; ++it) {
        const qint64 a = std::max(offset, it->first);
        const qint64 b = std::min(offset + size, it->first + it->second.size());
        if (a < b)
            std::memcpy(data + (a - offset), it->second.constData() + (a - it->first), size_t(b - a));
    }
    return size;
}

void StoredFile::write(qint64 offset, QByteArray&& data)
{
    if (m_buffering && !data.isEmpty()) {
        const qint64 end = offset + data.size();
        auto it = m_extents.lower_bound(offset);
        const bool clearAfter = it == m_extents.end() || it->first > end;
        const bool clearBefore =
            it == m_extents.begin() || std::prev(it)->first + qint64(std::prev(it)->second.size()) < offset;
        if (clearAfter && clearBefore) {
            m_extents.emplace(offset, std::move(data));
            return;
        }
    }
    write(offset, data.constData(), data.size());
}

void StoredFile::write(qint64 offset, const char* data, qint64 size)
{
    if (!m_buffering) {
        try {
            os::writeAt(m_fd, offset, data, size);
        } catch (const Error&) {
            throw Error(err::WriteFailed,
                        QStringLiteral("Zápis do souboru %1 selhal.").arg(QFileInfo(m_path).fileName()));
        }
        return;
    }
    if (size <= 0)
        return;
    const qint64 end = offset + size;
    // The range that holds `offset` or ends right at it, if any.
    auto it = m_extents.upper_bound(offset);
    if (it != m_extents.begin()) {
        auto p = std::prev(it);
        if (p->first + p->second.size() >= offset)
            it = p;
    }
    if (it != m_extents.end() && it->first <= offset) {
        const qint64 itEnd = it->first + it->second.size();
        if (itEnd >= end) { // inside one range
            std::memcpy(it->second.data() + (offset - it->first), data, size_t(size));
            return;
        }
        auto next = std::next(it);
        if (next == m_extents.end() || next->first > end) { // grows one range at its end
            it->second.resize(offset - it->first);
            it->second.append(data, size);
            return;
        }
    }
    // The general case: merge every range the write overlaps or touches, into the largest of
    // them in place (a commit that fills the gaps between its pages one page at a time would
    // otherwise copy the whole file's worth of ranges again for each page).
    qint64 start = offset, stop = end;
    auto first = it;
    auto last = first;
    auto base = m_extents.end();
    while (last != m_extents.end() && last->first <= end) {
        start = std::min(start, last->first);
        stop = std::max(stop, last->first + qint64(last->second.size()));
        if (base == m_extents.end() || last->second.size() > base->second.size())
            base = last;
        ++last;
    }
    if (base == m_extents.end()) {
        m_extents.emplace(offset, QByteArray(data, size));
        return;
    }
    QByteArray merged = std::move(base->second);
    const qint64 head = base->first - start;
    if (head > 0)
        merged.prepend(QByteArray(head, '\0'));
    if (qint64(merged.size()) < stop - start)
        merged.append(QByteArray(stop - start - merged.size(), '\0'));
    for (auto e = first; e != last; ++e)
        if (e != base)
            std::memcpy(merged.data() + (e->first - start), e->second.constData(), size_t(e->second.size()));
    std::memcpy(merged.data() + (offset - start), data, size_t(size));
    m_extents.erase(first, last);
    m_extents.emplace(start, std::move(merged));
}

void StoredFile::resize(qint64 size)
{
    if (!m_buffering) {
        try {
            os::truncate(m_fd, size);
        } catch (const Error&) {
            throw Error(err::WriteFailed,
                        QStringLiteral("Délku souboru %1 nelze změnit.").arg(QFileInfo(m_path).fileName()));
        }
        return;
    }
    const qint64 disk = os::fileSize(m_fd);
    while (!m_extents.empty()) {
        auto last = std::prev(m_extents.end());
        if (last->first >= size) {
            m_extents.erase(last);
            continue;
        }
        if (last->first + last->second.size() > size)
            last->second.truncate(size - last->first);
        break;
    }
    m_cut = std::min(m_cut >= 0 ? m_cut : disk, std::min(size, disk));
    m_resized = size;
}

void StoredFile::sync() { os::syncData(m_fd); }

void StoredFile::beginBuffer()
{
    m_buffering = true;
    m_extents.clear();
    m_cut = -1;
    m_resized = -1;
}

std::vector<StoredFile::Original> StoredFile::originals() const
{
    std::vector<Original> out;
    const qint64 disk = os::fileSize(m_fd);
    auto take = [&](qint64 a, qint64 b) {
        if (a >= b)
            return;
        out.push_back({a, os::readAt(m_fd, a, b - a)});
    };
    for (const auto& [offset, bytes] : m_extents)
        take(offset, std::min(disk, offset + qint64(bytes.size())));
    if (m_cut >= 0)
        take(m_cut, disk);
    return out;
}

qint64 StoredFile::originalSize() const
{
    const qint64 disk = os::fileSize(m_fd);
    return m_cut >= 0 || extentsEnd() > disk ? disk : -1;
}

void StoredFile::writeBuffer()
{
    if (m_cut >= 0)
        os::truncate(m_fd, m_cut);
    // From the end backwards: what a header (at the start) counts is in the file before the header
    // says so, for readers that take no lock.
    for (auto it = m_extents.rbegin(); it != m_extents.rend(); ++it)
        os::writeAt(m_fd, it->first, it->second.constData(), it->second.size());
    if (m_cut >= 0) {
        const qint64 final = std::max(m_resized, extentsEnd());
        if (os::fileSize(m_fd) < final)
            os::truncate(m_fd, final);
    }
}

void StoredFile::endBuffer()
{
    m_buffering = false;
    m_extents.clear();
    m_cut = -1;
    m_resized = -1;
}

} // namespace xb
