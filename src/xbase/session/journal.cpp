// The rollback journal of a commit.
//
// File: "~mvj" + 8 hex digits + ".jnl" in the data folder (the folder of the first table the
// commit writes). Integers little-endian.
//   8 bytes    magic "MVJRNL1\n"
//   records    u8 type, u32 payload length, payload, u32 CRC-32 (IEEE) of type, length and payload
//     'F'      a file of the commit: u32 file number (0, 1, ...), i64 its length before the commit
//              (-1: the commit does not change the length), u32 path length, the absolute path
//              (UTF-8; when that path does not exist, the same file name in the journal's folder)
//     'R'      original bytes: u32 file number, i64 offset, then the bytes
//     'E'      the end: u32 number of records before it
// A journal is complete when every record's checksum holds and it ends with 'E'.
//
// Protocol (a commit): the writer holds the locks of everything it changes; its writes are kept
// in memory (xb::StoredFile). It makes the journal, takes a write lock on its byte 0, writes the
// original bytes of every range it will write and the length of every file it will grow or cut,
// flushes it (fdatasync) and the folder; only then writes the files, flushes each, removes the
// journal and releases its locks. So a journal that is complete and whose lock is free (its
// writer is gone) is hot: the files may be half written.
// Whoever opens a table of the folder next takes the journal's lock, puts every range back,
// restores the lengths, flushes the files and removes the journal, before reading anything. An
// incomplete journal was never followed by a write to any file: it is removed once it is a minute
// old (a younger one may be one its writer has just made and not yet locked).
// Rolling back twice writes the same bytes twice, so a crash during recovery is harmless.
#include "xbase/session/journal.h"

#include "xbase/error.h"
#include "xbase/os/joinall.h"
#include "xbase/os/os.h"
#include "xbase/os/storedfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <future>
#include <optional>

namespace xb {

namespace {

constexpr char kMagic[8] = {'M', 'V', 'J', 'R', 'N', 'L', '1', '\n'};

quint32 crc32(const char* data, qsizetype size, quint32 crc = 0)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putU32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

void putI64(QByteArray& b, qint64 v)
{
    char x[8];
    qToLittleEndian(v, x);
    b.append(x, 8);
}

void putRecord(QByteArray& out, char type, const QByteArray& payload)
{
    const qsizetype start = out.size();
    out.append(type);
    putU32(out, quint32(payload.size()));
    out.append(payload);
    putU32(out, crc32(out.constData() + start, out.size() - start));
}

struct FileEntry
{
    QString path;
    qint64 sizeBefore = -1;
    std::vector<StoredFile::Original> ranges;
};

// The files of a complete journal; nullopt when it is incomplete.
std::optional<std::vector<FileEntry>> parse(const QByteArray& b)
{
    if (b.size() < 8 || std::memcmp(b.constData(), kMagic, 8) != 0)
        return std::nullopt;
    std::vector<FileEntry> files;
    qsizetype at = 8;
    quint32 records = 0;
    while (at + 9 <= b.size()) {
        const char type = b[at];
        const quint32 len = qFromLittleEndian<quint32>(b.constData() + at + 1);
        if (qint64(at) + 9 + len > b.size())
            return std::nullopt;
        const char* p = b.constData() + at + 5;
        if (qFromLittleEndian<quint32>(p + len) != crc32(b.constData() + at, 5 + len))
            return std::nullopt;
        at += 9 + len;
        if (type == 'E')
            return len == 4 && qFromLittleEndian<quint32>(p) == records ? std::optional(files) : std::nullopt;
        ++records;
        if (len < 12)
            return std::nullopt;
        const quint32 fileNo = qFromLittleEndian<quint32>(p);
        if (type == 'F') {
            const quint32 pathLen = qFromLittleEndian<quint32>(p + 12);
            if (fileNo != files.size() || len < 16 || 16 + qint64(pathLen) > len)
                return std::nullopt;
            files.push_back({QString::fromUtf8(p + 16, pathLen), qFromLittleEndian<qint64>(p + 4), {}});
        } else if (type == 'R') {
            if (fileNo >= files.size())
                return std::nullopt;
            files[fileNo].ranges.push_back({qFromLittleEndian<qint64>(p + 4), QByteArray(p + 12, len - 12)});
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

[[noreturn]] void restoreFailed(const QString& file)
{
    throw Error(err::WriteFailed,
                QStringLiteral("Soubor %1 se nepodařilo vrátit do stavu před nedokončeným zápisem.").arg(file));
}

// Puts one file back as the journal holds it.
void putBack(int fd, const FileEntry& f)
{
    for (const auto& r : f.ranges)
        os::writeAt(fd, r.offset, r.bytes);
    if (f.sizeBefore >= 0)
        os::truncate(fd, f.sizeBefore);
    os::syncData(fd);
}

// Rolls back one journal file when it is hot. Returns whether it rolled something back.
bool recoverOne(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return false;
    const int fd = file.handle();
    // A writer locks its journal before it writes a byte of it: a complete journal is hot when
    // its lock is free and it was not removed meanwhile. An incomplete one is never followed by
    // a write to a table; it is left alone while it is young (its writer may be just making it,
    // and taking its lock then would fail that writer's commit).
    const auto files = parse(file.readAll());
    if (!files && QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
        return false;
    if (!os::tryLockRange(fd, 0, 1, true) || !os::isStillNamed(fd, path))
        return false;
    if (files) {
        const QString folder = QFileInfo(path).absolutePath();
        for (const FileEntry& f : *files) {
            QString target = f.path;
            if (!QFileInfo::exists(target))
                target = folder + QLatin1Char('/') + QFileInfo(f.path).fileName();
            if (!QFileInfo::exists(target))
                continue; // removed since (a cursor's temporary file): nothing left to put back
            QFile data(target);
            if (!data.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
                restoreFailed(QDir::toNativeSeparators(f.path));
            try {
                putBack(data.handle(), f);
            } catch (const Error&) {
                restoreFailed(QDir::toNativeSeparators(f.path));
            }
        }
    }
    QFile::remove(path);
    os::syncFolder(QFileInfo(path).absolutePath());
    return files.has_value();
}

} // namespace

QString Journal::filePattern() { return QStringLiteral("~mvj*"); }

Journal::Journal(const QString& folder, bool durable) : m_folder(folder), m_durable(durable) {}

Journal::~Journal()
{
    m_file.reset();
    discard();
}

void Journal::add(StoredFile& file)
{
    if (contains(file))
        return;
    file.beginBuffer();
    m_files.push_back(&file);
}

bool Journal::contains(const StoredFile& file) const
{
    return std::find(m_files.begin(), m_files.end(), &file) != m_files.end();
}

void Journal::discard()
{
    for (StoredFile* f : m_files)
        f->endBuffer();
    m_files.clear();
}

void Journal::finish()
{
    for (StoredFile* f : m_files)
        f->endBuffer();
    m_files.clear();
}

int Journal::recover(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({filePattern()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    int rolledBack = 0;
    for (const QString& n : names) {
        if (!n.endsWith(QLatin1String(".jnl"), Qt::CaseInsensitive) &&
            !n.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
            continue;
        if (recoverOne(dir.filePath(n)))
            ++rolledBack;
    }
    return rolledBack;
}

// Several syncs side by side: each waits for the disk, which can take them in one go. Every one
// has finished (or failed) when this returns.
static void syncTogether(const std::vector<std::function<void()>>& syncs)
{
    std::vector<std::future<void>> rest;
    for (size_t i = 1; i < syncs.size(); ++i)
        rest.push_back(std::async(std::launch::async, syncs[i]));
    std::exception_ptr failed;
    try {
        if (!syncs.empty())
            syncs[0]();
    } catch (...) {
        failed = std::current_exception();
    }
    joinAll(rest, failed);
}

void Journal::commit()
{
    std::vector<StoredFile*> written;
    for (StoredFile* f : m_files)
        if (f->hasBufferedWrites())
            written.push_back(f);
    if (written.empty()) {
        finish();
        return;
    }
    std::vector<FileEntry> entries;
    QByteArray image(kMagic, 8);
    quint32 records = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        // A commit that is not durable puts back from memory alone: no image is made.
        if (!m_durable) {
            entries.push_back({QString(), written[i]->originalSize(), written[i]->originals()});
            continue;
        }
        FileEntry e{QFileInfo(written[i]->path()).absoluteFilePath(), written[i]->originalSize(),
                    written[i]->originals()};
        QByteArray head;
        putU32(head, quint32(i));
        putI64(head, e.sizeBefore);
        const QByteArray path = e.path.toUtf8();
        putU32(head, quint32(path.size()));
        head.append(path);
        putRecord(image, 'F', head);
        ++records;
        for (const auto& r : e.ranges) {
            QByteArray rec;
            rec.reserve(12 + r.bytes.size());
            putU32(rec, quint32(i));
            putI64(rec, r.offset);
            rec.append(r.bytes);
            putRecord(image, 'R', rec);
            ++records;
        }
        entries.push_back(std::move(e));
    }
    QByteArray end;
    putU32(end, records);
    putRecord(image, 'E', end);
    if (m_durable)
        writeJournal(image);

    try {
        for (StoredFile* f : written)
            f->writeBuffer();
        if (m_durable) {
            std::vector<std::function<void()>> syncs;
            for (StoredFile* f : written)
                syncs.push_back([f] { f->sync(); });
            syncTogether(syncs);
        }
    } catch (...) {
        // Put back from memory what the journal holds; only if that fails too is the journal
        // left for the next open.
        try {
            for (size_t i = 0; i < written.size(); ++i)
                putBack(written[i]->fd(), entries[i]);
        } catch (...) {
            m_damaged = true;
            m_file.reset();
            discard();
            throw Error(err::TableCorrupt,
                        QStringLiteral("Nedokončený zápis se nepodařilo vrátit zpět. Tabulky zavřete a otevřete "
                                       "znovu, program je při otevření opraví."));
        }
        removeJournal();
        discard();
        throw;
    }
    // Committed: the journal goes (its lock with it) after the files are on disk.
    removeJournal();
    finish();
}

void Journal::removeJournal()
{
    if (!m_file)
        return;
    QFile::remove(m_path);
    m_file.reset();
}

void Journal::writeJournal(const QByteArray& image)
{
    // The journal reaches the disk before any file is touched.
    m_path = QStringLiteral("%1/~mvj%2.jnl")
                 .arg(m_folder)
                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    try {
        m_file = std::make_unique<QFile>(m_path);
        if (!m_file->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw Error(err::WriteFailed, QStringLiteral("Deník zápisu %1 nelze vytvořit: %2")
                                              .arg(QDir::toNativeSeparators(m_path), m_file->errorString()));
        const int fd = m_file->handle();
        if (!os::tryLockRange(fd, 0, 1, true))
            throw Error(err::WriteFailed, QStringLiteral("Deník zápisu nelze zamknout."));
        os::writeAt(fd, 0, image);
        syncTogether({[fd] { os::syncData(fd); }, [this] { os::syncFolder(m_folder); }});
    } catch (...) {
        const bool made = m_file && m_file->isOpen();
        m_file.reset();
        if (made)
            QFile::remove(m_path);
        discard();
        throw;
    }
}

} // namespace xb
