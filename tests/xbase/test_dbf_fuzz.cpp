// Inputs the fuzzers found or kept (tests/xbase/data/fuzz): tables named dbf_*, memo files named
// memo_*, index files named cdx_*. Each goes through the readers the fuzzers drive; only xb::Error
// may come out.
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/dbftable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace xb;

namespace {

const QString kCases = QStringLiteral(MORVADEL_SOURCE_DIR "/tests/xbase/data/fuzz");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

} // namespace

TEST(DbfFuzzCases, TablesGiveErrorsNotCrashes)
{
    const QStringList names = QDir(kCases).entryList({QStringLiteral("dbf_*")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    QTemporaryDir tmp;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray input = readAll(kCases + u'/' + name);
        const qsizetype split = input.indexOf(QByteArray("\xFF\xFE\xFD\xFC", 4));
        const QString path = tmp.filePath(QStringLiteral("f.dbf"));
        write(path, split < 0 ? input : input.left(split));
        write(tmp.filePath(QStringLiteral("f.fpt")), split < 0 ? QByteArray() : input.mid(split + 4));
        write(tmp.filePath(QStringLiteral("f.dbt")), split < 0 ? QByteArray() : input.mid(split + 4));
        try {
            auto t = DbfTable::open(path, DbfTable::Mode::ReadOnly);
            DbfTable::Scanner scan(*t);
            while (const char* r = scan.next()) {
                for (int i = 0; i < t->fieldCount(); ++i) {
                    try {
                        t->value(r, i);
                    } catch (const Error&) {
                    }
                }
            }
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(DbfFuzzCases, MemosGiveErrorsNotCrashes)
{
    const QStringList names = QDir(kCases).entryList({QStringLiteral("memo_*")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    QTemporaryDir tmp;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray input = readAll(kCases + u'/' + name);
        if (input.size() < 5)
            continue;
        const QString path = tmp.filePath(QStringLiteral("m.fpt"));
        write(path, input.mid(5));
        const auto format = (uchar(input[0]) & 1) ? MemoFile::Format::Dbt : MemoFile::Format::Fpt;
        try {
            auto m = MemoFile::open(path, format, false);
            const quint32 blocks = quint32(input.size() / m->blockSize()) + 2;
            for (quint32 b = 0; b < blocks && b < 4096; ++b) {
                try {
                    m->read(b);
                } catch (const Error&) {
                }
            }
            try {
                m->read(qFromLittleEndian<quint32>(input.constData() + 1));
            } catch (const Error&) {
            }
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(DbfFuzzCases, IndexesGiveErrorsNotCrashes)
{
    const QStringList names = QDir(kCases).entryList({QStringLiteral("cdx_*")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<CdxIndex> index;
        try {
            index = CdxIndex::open(kCases + u'/' + name, 1250, CdxIndex::Mode::ReadOnly);
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
            continue;
        }
        for (const auto& tag : index->tags()) {
            SCOPED_TRACE(tag->name().toStdString());
            const std::function<void()> walks[] = {
                [&] { tag->verifyStructure(); },
                [&] { tag->keyCount(); },
                [&] { tag->entries(); },
                [&] {
                    int n = 0;
                    for (auto e = tag->last(); e && n < 5000; e = tag->previous(*e), ++n) {
                    }
                },
                [&] {
                    int n = 0;
                    for (auto e = tag->first(); e && n < 5000; e = tag->next(*e), ++n)
                        tag->position(*e);
                },
                [&] {
                    tag->seekLast({QByteArray("M"), true});
                },
                [&] { tag->at(3); },
            };
            for (const auto& walk : walks) {
                try {
                    walk();
                } catch (const Error& e) {
                    EXPECT_EQ(e.number(), err::CorruptIndex);
                }
            }
        }
    }
}
