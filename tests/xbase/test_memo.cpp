// FPT memo files: blocks, next free block, rewrites in place or appended, other writers' appends.
#include "xbase/error.h"
#include "xbase/dbf/memofile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace xb;

namespace {

// Reads the file through a handle of its own, so a test sees what is on disk and not what a
// MemoFile holds in memory. A file that can't be opened gives an empty array, not an error.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Memo, HeaderAndBlocksForEveryBlockSize)
{
    QTemporaryDir tmp;
    // Size 1 needs no rounding, 33 does not divide the 512-byte header, and 4096 is larger than
    // it.
    for (int bs : {1, 33, 64, 512, 4096}) {
        SCOPED_TRACE(bs);
        const QString path = tmp.filePath(QStringLiteral("m%1.fpt").arg(bs));
        auto m = MemoFile::create(path, bs);
        // Values start at the first block boundary at or after byte 512: size 33 gives 544 / 33 =
        // 16 (byte 528), size 4096 gives 1. Block 0 is thus always header, which leaves the number
        // 0 free to mean "no value".
        const quint32 first = quint32((512 + bs - 1) / bs);
        EXPECT_EQ(m->nextFreeBlock(), first);
        const QByteArray a(100, 'a'), b(1, 'b'), c(3 * bs + 1, 'c');
        const quint32 ba = m->write(a, MemoFile::Text);
        const quint32 bb = m->write(b, MemoFile::Picture);
        const quint32 bc = m->write(c, MemoFile::Object);
        EXPECT_EQ(ba, first);
        // Each value takes 8 bytes of block header plus its data, rounded up. With size 33, 108
        // bytes need 4 blocks, so the second value starts at 16 + 4 = 20.
        EXPECT_EQ(bb, ba + (8 + 100 + bs - 1) / bs);
        EXPECT_EQ(bc, bb + (8 + 1 + bs - 1) / bs);
        EXPECT_EQ(m->nextFreeBlock(), bc + quint32((8 + c.size() + bs - 1) / bs));
        EXPECT_EQ(m->write(QByteArray(), MemoFile::Text), 0u); // empty takes no block

        // The reader is a second object, opened while the writer is still alive, so the values
        // have to come from the file.
        auto r = MemoFile::open(path, MemoFile::Format::Fpt, false);
        EXPECT_EQ(r->blockSize(), bs);
        quint32 type = 99;
        EXPECT_EQ(r->read(ba, &type), a);
        EXPECT_EQ(type, quint32(MemoFile::Text));
        EXPECT_EQ(r->read(bb, &type), b);
        EXPECT_EQ(type, quint32(MemoFile::Picture));
        EXPECT_EQ(r->read(bc, &type), c);
        EXPECT_EQ(type, quint32(MemoFile::Object));
        EXPECT_EQ(r->read(0), QByteArray());

        // On disk: big-endian next free and block size, each value with type and length.
        const QByteArray bytes = fileBytes(path);
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData()), r->nextFreeBlock());
        EXPECT_EQ(qFromBigEndian<quint16>(bytes.constData() + 6), bs);
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + qsizetype(ba) * bs + 4), 100u);
    }
}

TEST(Memo, RewriteInPlaceWhenItFitsElseAppend)
{
    QTemporaryDir tmp;
    auto m = MemoFile::create(tmp.filePath(QStringLiteral("r.fpt")), 64);
    const quint32 first = m->write(QByteArray(100, 'x'), MemoFile::Text); // two blocks
    // Lands directly behind the first value, so any rewrite that overran its blocks would damage
    // it.
    const quint32 second = m->write(QByteArray(10, 'y'), MemoFile::Text);
    struct Case
    {
        int size;
        bool inPlace;
    };
    // 8 + 120 = 128 still fits the two 64-byte blocks. After a shrink to one block only that
    // block counts: what follows it is not known to be free.
    const Case cases[] = {{120, true}, {50, true}, {56, true}, {57, false}};
    // The cases build on each other, so their order matters: 57 bytes would have fitted the
    // original two blocks, but after the shrink 8 + 57 = 65 exceeds the single 64-byte block.
    for (const Case& c : cases) {
        const quint32 next = m->nextFreeBlock();
        const QByteArray v(c.size, 'z');
        const quint32 b = m->write(v, MemoFile::Text, first);
        EXPECT_EQ(b == first, c.inPlace) << c.size;
        // Only an append moves the next free block; the 57-byte value moves it by (65 + 63) / 64 =
        // 2.
        EXPECT_EQ(m->nextFreeBlock(), c.inPlace ? next : next + quint32((8 + c.size + 63) / 64));
        EXPECT_EQ(m->read(b), v);
        EXPECT_EQ(m->read(second), QByteArray(10, 'y')); // the neighbour is untouched
    }
    // A block that holds no value of ours is never written over.
    const quint32 next = m->nextFreeBlock();
    EXPECT_EQ(m->write("w", MemoFile::Text, next + 5), next);
}

TEST(Memo, TwoWritersAppendAfterEachOther)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("s.fpt"));
    MemoFile::create(path, 64);
    // Both are open before either writes. If b relied on the next free block it saw here, it would
    // hand out a's block again and overwrite the value.
    auto a = MemoFile::open(path, MemoFile::Format::Fpt, true);
    auto b = MemoFile::open(path, MemoFile::Format::Fpt, true);
    const quint32 ba = a->write(QByteArray(70, 'a'), MemoFile::Text);
    const quint32 bb = b->write(QByteArray(70, 'b'), MemoFile::Text);
    EXPECT_NE(ba, bb);
    EXPECT_EQ(a->read(ba), QByteArray(70, 'a'));
    EXPECT_EQ(a->read(bb), QByteArray(70, 'b'));
}

TEST(Memo, ReadOnlyAndBadArguments)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("ro.fpt"));
    MemoFile::create(path, 64);
    auto m = MemoFile::open(path, MemoFile::Format::Fpt, false);
    const QByteArray before = fileBytes(path);
    EXPECT_THROW(m->write("x", MemoFile::Text), Error);
    EXPECT_THROW(m->zap(), Error);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_THROW(MemoFile::create(tmp.filePath(QStringLiteral("x.fpt")), 0), Error);
    EXPECT_THROW(MemoFile::open(tmp.filePath(QStringLiteral("none.fpt")), MemoFile::Format::Fpt, false), Error);
    // Unlike block 0, which reads as empty, a number past the end of the file is an error.
    EXPECT_THROW(m->read(1000), Error);
}
