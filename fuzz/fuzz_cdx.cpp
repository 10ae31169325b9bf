// Fuzzes the compound index reader: the input is written as a CDX file, opened, and every tag is
// checked, walked both ways, sought and counted. Only xb::Error may come out.
#include "xbase/cdx/cdxindex.h"
#include "xbase/error.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

void exercise(xb::CdxTag& tag)
{
    tag.verifyStructure();
    tag.keyCount();
    int n = 0;
    for (auto e = tag.first(); e && n < 5000; e = tag.next(*e), ++n)
        tag.position(*e);
    n = 0;
    for (auto e = tag.last(); e && n < 5000; e = tag.previous(*e), ++n) {
    }
    tag.seek({QByteArray("A"), true});
    tag.seek({QByteArray(tag.keyLength(), ' '), false});
    tag.seekLast({QByteArray("M"), true});
    tag.at(3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.cdx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        auto index = xb::CdxIndex::open(path, 1250, xb::CdxIndex::Mode::ReadOnly);
        for (const auto& tag : index->tags()) {
            try {
                exercise(*tag);
            } catch (const xb::Error&) {
            }
            try {
                tag->setKeyType(xb::KeyType::Numeric);
                exercise(*tag);
            } catch (const xb::Error&) {
            }
        }
    } catch (const xb::Error&) {
    }
    return 0;
}
