// Fuzzes the memo reader: the input is an FPT (first byte even) or a DBT (odd), read at the
// blocks the next four bytes name and at every block of the file.
#include "xbase/dbf/memofile.h"

#include "xbase/error.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    static QTemporaryDir dir;
    const bool dbt = data[0] & 1;
    const quint32 block = qFromLittleEndian<quint32>(data + 1);
    const QString path = dir.filePath(QStringLiteral("m.fpt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(data + 5), qint64(size - 5));
    }
    try {
        auto m = xb::MemoFile::open(path, dbt ? xb::MemoFile::Format::Dbt : xb::MemoFile::Format::Fpt, false);
        try {
            m->read(block);
        } catch (const xb::Error&) {
        }
        const quint32 blocks = quint32((size - 5) / quint32(m->blockSize())) + 2;
        for (quint32 b = 0; b < blocks && b < 4096; ++b) {
            try {
                quint32 type = 0;
                m->read(b, &type);
            } catch (const xb::Error&) {
            }
        }
    } catch (const xb::Error&) {
    }
    return 0;
}
