/*
 * Reads and writes memo values addressed by block number; the bytes pass through m_store, which is
 * attached to the descriptor that m_file owns. open or create has to settle the format and block
 * size first, because blocksFor and firstDataBlock depend on them. The next free block is not
 * cached: write reads it from the header, stores the value, then advances it if the value was
 * appended. DBT files take a separate read path and are never writable.
 */
#include "xbase/dbf/memofile.h"

#include "xbase/error.h"
#include "xbase/os/filename.h"
#include "xbase/os/os.h"

#include <QFileInfo>
#include <QtEndian>

namespace xb {

namespace {

constexpr int kHeaderSize = 512;
constexpr int kDbtBlock = 512;

[[noreturn]] void corrupt(const QString& path, const QString& what)
{
    throw Error(err::MemoFileMissing,
                QStringLiteral("Soubor memo %1 je poškozený: %2.").arg(QFileInfo(path).fileName(), what));
}

} // namespace

MemoFile::~MemoFile() = default;

std::unique_ptr<MemoFile> MemoFile::open(const QString& path, Format format, bool writable)
{
    const QString found = findFileNoCase(path);
    if (found.isEmpty())
        throw Error(err::MemoFileMissing, QStringLiteral("Soubor memo %1 chybí.").arg(QFileInfo(path).fileName()));
    if (!os::isRegularFile(found))
        corrupt(found, QStringLiteral("není to obyčejný soubor"));
    std::unique_ptr<MemoFile> m(new MemoFile);
    m->m_path = found;
    m->m_format = format;
    // A DBT stays read-only even when the caller asks for write access; write and zap test this
    // flag.
    m->m_writable = writable && format == Format::Fpt;
    m->m_file.setFileName(found);
    // ExistingOnly keeps a file that vanished after the lookup from being created empty, which
    // ReadWrite would otherwise do.
    const auto flags =
        (m->m_writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered | QIODevice::ExistingOnly;
    if (!m->m_file.open(flags))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Přístup k souboru memo %1 byl odepřen.").arg(QFileInfo(found).fileName()));
    m->m_store.attach(m->m_file.handle(), found);
    // An FPT must hold its whole header; for a DBT only the four bytes that nextFreeBlock reads
    // are required.
    if (m->m_store.size() < (format == Format::Fpt ? kHeaderSize : 4))
        corrupt(found, QStringLiteral("hlavička je zkrácená"));
    if (format == Format::Fpt) {
        uchar head[8];
        m->readExact(0, reinterpret_cast<char*>(head), 8);
        m->m_blockSize = qFromBigEndian<quint16>(head + 6);
        // blocksFor divides by the block size, so zero has to be refused here.
        if (m->m_blockSize == 0)
            corrupt(found, QStringLiteral("velikost bloku je nulová"));
    } else {
        m->m_blockSize = kDbtBlock;
    }
    return m;
}

std::unique_ptr<MemoFile> MemoFile::create(const QString& path, int blockSize)
{
    // Checked before the file is opened, since Truncate destroys an existing one; the upper bound
    // is what the two-byte header field can hold.
    if (blockSize < 1 || blockSize > 65535)
        throw Error(err::FunctionArgument,
                    QStringLiteral("Velikost bloku memo %1 je mimo rozsah 1 až 65535.").arg(blockSize));
    const QString target = resolveFileName(path);
    std::unique_ptr<MemoFile> m(new MemoFile);
    m->m_path = target;
    m->m_format = Format::Fpt;
    m->m_writable = true;
    m->m_blockSize = blockSize;
    m->m_file.setFileName(target);
    if (!m->m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Soubor memo %1 nelze zapsat.").arg(QFileInfo(target).fileName()));
    m->m_store.attach(m->m_file.handle(), target);
    QByteArray head(kHeaderSize, '\0');
    // firstDataBlock needs m_format and m_blockSize set above. With 64-byte blocks it gives 8, so
    // the first value starts at byte 512.
    qToBigEndian<quint32>(m->firstDataBlock(), head.data());
    qToBigEndian<quint16>(quint16(blockSize), head.data() + 6);
    m->writeExact(0, head.constData(), head.size());
    return m;
}

// Rounds up: 108 bytes in 64-byte blocks give (108 + 63) / 64 = 2.
quint32 MemoFile::blocksFor(quint64 bytes) const
{
    return quint32((bytes + quint64(m_blockSize) - 1) / quint64(m_blockSize));
}

quint32 MemoFile::firstDataBlock() const { return m_format == Format::Dbt ? 1 : blocksFor(kHeaderSize); }

void MemoFile::readExact(quint64 offset, char* data, qint64 size) const
{
    if (m_store.read(qint64(offset), data, size) != size)
        corrupt(m_path, QStringLiteral("soubor končí dříve, než hodnota na pozici %1").arg(offset));
}

void MemoFile::writeExact(quint64 offset, const char* data, qint64 size) { m_store.write(qint64(offset), data, size); }

quint32 MemoFile::nextFreeBlock() const
{
    uchar b[4];
    readExact(0, reinterpret_cast<char*>(b), 4);
    return m_format == Format::Fpt ? qFromBigEndian<quint32>(b) : qFromLittleEndian<quint32>(b);
}

void MemoFile::writeNextFree(quint32 nextFree)
{
    uchar b[4];
    qToBigEndian<quint32>(nextFree, b);
    writeExact(0, reinterpret_cast<const char*>(b), 4);
}

QByteArray MemoFile::readDbt(quint32 block) const
{
    const qint64 size = m_store.size();
    const quint64 start = quint64(block) * kDbtBlock;
    if (start >= quint64(size))
        corrupt(m_path, QStringLiteral("blok %1 leží za koncem souboru").arg(block));
    // The value ends at the first 0x1A (dBase III writes two of them).
    QByteArray out;
    quint64 pos = start;
    char buf[kDbtBlock];
    while (pos < quint64(size)) {
        // The last block may be cut short: in a 1300-byte file block 2 starts at 1024 and only 276
        // bytes are read. A value with no terminator ends with the file.
        const qint64 n = std::min<qint64>(kDbtBlock, size - qint64(pos));
        readExact(pos, buf, n);
        for (qint64 i = 0; i < n; ++i) {
            if (buf[i] == 0x1A) {
                out.append(buf, i);
                return out;
            }
        }
        out.append(buf, n);
        pos += quint64(n);
    }
    return out;
}

QByteArray MemoFile::read(quint32 block, quint32* type) const
{
    // Set before the early returns, so block 0 and DBT values report Text too.
    if (type)
        *type = Text;
    if (block == 0)
        return {};
    if (m_format == Format::Dbt)
        return readDbt(block);
    const quint64 offset = quint64(block) * quint64(m_blockSize);
    const quint64 size = quint64(m_store.size());
    if (block < firstDataBlock() || offset + 8 > size)
        corrupt(m_path, QStringLiteral("blok %1 leží mimo data souboru").arg(block));
    uchar head[8];
    readExact(offset, reinterpret_cast<char*>(head), 8);
    const quint32 length = qFromBigEndian<quint32>(head + 4);
    // Tested before the buffer is allocated, so a damaged length cannot ask for up to 4 GB.
    if (offset + 8 + length > size)
        corrupt(m_path, QStringLiteral("hodnota v bloku %1 (%2 bajtů) přesahuje konec souboru").arg(block).arg(length));
    if (type)
        *type = qFromBigEndian<quint32>(head);
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    if (length)
        readExact(offset + 8, data.data(), length);
    return data;
}

quint32 MemoFile::write(const QByteArray& data, quint32 type, quint32 oldBlock)
{
    if (!m_writable)
        throw Error(err::TableReadOnly,
                    QStringLiteral("Soubor memo %1 je otevřen jen pro čtení.").arg(QFileInfo(m_path).fileName()));
    if (data.isEmpty())
        return 0;
    const quint32 needed = blocksFor(8 + quint64(data.size()));
    const quint32 nextFree = nextFreeBlock();
    quint32 block = 0;
    // Reuse needs an old block inside the data area; 0, meaning no earlier value, fails the first
    // test.
    if (oldBlock >= firstDataBlock() && oldBlock < nextFree) {
        const quint64 offset = quint64(oldBlock) * quint64(m_blockSize);
        if (offset + 8 <= quint64(m_store.size())) {
            uchar head[8];
            readExact(offset, reinterpret_cast<char*>(head), 8);
            const quint32 oldLength = qFromBigEndian<quint32>(head + 4);
            const quint32 oldBlocks = blocksFor(8 + quint64(oldLength));
            // Capacity is judged from the stored length, which each rewrite replaces: a 200-byte
            // value fills 4 blocks of 64, but once overwritten by 10 bytes it counts as 1, and a
            // later 100-byte value is appended.
            if (oldBlocks >= needed && quint64(oldBlock) + oldBlocks <= nextFree)
                block = oldBlock;
        }
    }
    const bool append = block == 0;
    if (append) {
        // A next free value below the data area would put the new value over the header.
        block = std::max(nextFree, firstDataBlock());
        if (quint64(block) + needed > 0xFFFFFFFFull)
            throw Error(err::WriteFailed, QStringLiteral("Soubor memo %1 je plný.").arg(QFileInfo(m_path).fileName()));
    }
    QByteArray buf(8 + data.size(), Qt::Uninitialized);
    qToBigEndian<quint32>(type, buf.data());
    qToBigEndian<quint32>(quint32(data.size()), buf.data() + 4);
    memcpy(buf.data() + 8, data.constData(), size_t(data.size()));
    // The value goes in before the header moves on, so if this throws, the next free block is
    // unchanged. The last block is not padded to its full size.
    writeExact(quint64(block) * quint64(m_blockSize), buf.constData(), buf.size());
    if (append)
        writeNextFree(block + needed);
    return block;
}

void MemoFile::zap()
{
    if (!m_writable)
        throw Error(err::TableReadOnly,
                    QStringLiteral("Soubor memo %1 je otevřen jen pro čtení.").arg(QFileInfo(m_path).fileName()));
    m_store.resize(kHeaderSize);
    // Only the first four bytes are rewritten, so the block size at byte 6 survives.
    writeNextFree(firstDataBlock());
}

void MemoFile::sync() { m_store.sync(); }

} // namespace xb
