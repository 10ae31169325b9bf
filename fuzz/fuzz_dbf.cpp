// Fuzzes the table reader: the input is written as a table (and, after a 0xFF 0xFE 0xFD 0xFC
// marker, as its memo file), opened, and every field of every record decoded.
#include "xbase/dbf/dbftable.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QByteArray("\xFF\xFE\xFD\xFC", 4));
    const QByteArray table = split < 0 ? input : input.left(split);
    const QByteArray memo = split < 0 ? QByteArray() : input.mid(split + 4);
    const QString path = dir.filePath(QStringLiteral("f.dbf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(table);
        QFile m(dir.filePath(QStringLiteral("f.fpt")));
        m.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m.write(memo);
        QFile d(dir.filePath(QStringLiteral("f.dbt")));
        d.open(QIODevice::WriteOnly | QIODevice::Truncate);
        d.write(memo);
    }
    try {
        auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::ReadOnly);
        t->backlink();
        xb::DbfTable::Scanner scan(*t);
        int n = 0;
        while (const char* r = scan.next()) {
            for (int i = 0; i < t->fieldCount(); ++i) {
                try {
                    t->value(r, i);
                } catch (const xb::Error&) {
                }
            }
            if (++n > 2000)
                break;
        }
        if (t->recordCount() > 0)
            t->readRecord(t->recordCount());
    } catch (const xb::Error&) {
    }
    return 0;
}
