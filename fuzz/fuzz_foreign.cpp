// Fuzzes the readers of foreign files: the first byte picks the reader (our SDF, delimited, SYLK,
// DIF and Paradox parsers, and the FreeXL and libwps wrappers, which read a file), the rest is the
// file. Each cell then goes through the import's rules, as an import would.
#include "xbase/error.h"
#include "xbase/foreign/foreignreader.h"
#include "xbase/foreign/importlayout.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace xb::foreign;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    static const FileType types[] = {FileType::Sdf,  FileType::Delimited, FileType::Sylk, FileType::Dif,
                                     FileType::Pdox, FileType::Xl8,       FileType::Mod,  FileType::Wk1};
    const FileType type = types[data[0] % (sizeof types / sizeof types[0])];
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    ReadOptions o;
    o.type = type;
    o.codePage = (data[0] & 0x80) ? Utf8CodePage : 852;
    o.separator = (data[0] & 0x40) ? QChar() : QLatin1Char(';');
    o.sdfWidths = importSdfWidths();
    try {
        SourceTable t;
        switch (type) {
        case FileType::Sdf: t = parseSdf(input, o); break;
        case FileType::Delimited: t = parseDelimited(input, o); break;
        case FileType::Sylk: t = parseSylk(input, o); break;
        case FileType::Dif: t = parseDif(input, o); break;
        case FileType::Pdox: t = parseParadox(input, o); break;
        default: {
            const QString path = dir.filePath(QStringLiteral("f.bin"));
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(input);
            f.close();
            t = readForeign(path, o);
        }
        }
        for (size_t r = 0; r < t.rows.size() && r < 2000; ++r)
            importRow(t, r, int(r + 1));
    } catch (const xb::Error&) {
    }
    return 0;
}
