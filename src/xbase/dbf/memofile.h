// xb::MemoFile: the memo file beside a table, holding the values of M G W P fields.
//
// FPT (FoxPro 2.x and later): a 512-byte header with the next free block (big-endian uint32 at 0)
// and the block size (big-endian uint16 at 6). A value starts at block n (offset n * block size)
// with a big-endian type (0 picture/binary, 1 text, 2 object) and a big-endian length, then its
// bytes, spanning as many blocks as it needs. Free blocks are not tracked: a value that no longer
// fits its blocks is appended and the old blocks stay until the table is packed.
// DBT (dBase III, read only): 512-byte blocks, next free block little-endian at 0, a value runs
// from its block up to the first 0x1A 0x1A.
// Facts from the published memo file structure notes (shared reference, section 2).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "xbase/os/storedfile.h"
#include <memory>

namespace xb {

class MemoFile
{
public:
    enum class Format
    {
        Fpt,
        Dbt
    };
    enum BlockType : quint32
    {
        Picture = 0,
        Text = 1,
        Object = 2
    };

    // Opens an existing memo file. Errors: 1 missing, 1705 access denied, 41 invalid header.
    static std::unique_ptr<MemoFile> open(const QString& path, Format format, bool writable);
    // Makes a new, empty FPT (replacing a file there) with blocks of this many bytes (1..65535).
    static std::unique_ptr<MemoFile> create(const QString& path, int blockSize = 64);
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    const QString& path() const { return m_path; }
    Format format() const { return m_format; }
    bool isWritable() const { return m_writable; }
    int fd() const { return m_file.handle(); } // for the byte-range locks of the table layer
    StoredFile& storage() { return m_store; }  // where reads and writes go (a commit buffers it)
    int blockSize() const { return m_blockSize; }
    // Next free block as the header says now (read from the file, another process may append).
    quint32 nextFreeBlock() const;

    // The value at a block; block 0 is the empty value. Errors 41 when the block or its length
    // lies past the end of the file. `type` receives the block type (Text for DBT).
    QByteArray read(quint32 block, quint32* type = nullptr) const;
    // Writes a value and returns its block (0 for an empty value, which takes no block). When
    // `oldBlock` holds a value whose blocks are large enough, it is rewritten in place, otherwise
    // the value is appended at the next free block and the header advanced.
    quint32 write(const QByteArray& data, quint32 type, quint32 oldBlock = 0);

    // Cuts the file back to its header (with the table's zap).
    void zap();
    // Flushes written data to the disk.
    void sync();

private:
    MemoFile() = default;
    quint32 blocksFor(quint64 bytes) const;
    quint32 firstDataBlock() const;
    void writeNextFree(quint32 nextFree);
    void readExact(quint64 offset, char* data, qint64 size) const;
    void writeExact(quint64 offset, const char* data, qint64 size);
    QByteArray readDbt(quint32 block) const;

    QString m_path;
    Format m_format = Format::Fpt;
    bool m_writable = false;
    mutable QFile m_file;
    mutable StoredFile m_store;
    int m_blockSize = 64;
};

} // namespace xb
