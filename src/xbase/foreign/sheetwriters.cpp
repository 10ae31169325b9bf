// Writers of the binary worksheet formats, from their published descriptions.
//
// Lotus 1-2-3 and Symphony: records of type (uint16 LE), length (uint16 LE) and data. BOF (0x00)
// carries the version: 0x0404 1-2-3 1A (WKS), 0x0406 1-2-3 2.x (WK1), 0x0405 Symphony (WRK).
// RANGE (0x06) the used area, NUMBER (0x0E) format byte, column, row and an IEEE double, LABEL
// (0x0F) format byte, column, row and a NUL-ended text after the alignment prefix "'" (240 bytes
// at most), EOF (0x01). The format byte: bit 7 protected, bits 4-6 the kind (0 fixed, 7 special),
// bits 0-3 the decimals (special 2: a date, day number as the 1900 system counts).
//
// Excel 2.0 (BIFF2): records of id and length (uint16 LE each). BOF (0x09) version and sheet
// kind, CODEPAGE (0x42), FONT (0x31), FORMAT (0x1E, in order of appearance), DIMENSIONS (0x00),
// NUMBER (0x03) and LABEL (0x04, 8-bit text up to 255) with three attribute bytes whose second
// holds the format index in bits 0-5, EOF (0x0A).
//
// Excel 5.0 (BIFF5): a workbook stream "Book" in a compound file: the globals (BOF 0x0809 of kind
// 5, CODEPAGE, WINDOW1, FONT, FORMAT, 16 style and cell XF records, BOUNDSHEET 0x85 with the
// sheet's stream offset, EOF) and one sheet (BOF of kind 0x10, DIMENSIONS 0x0200, NUMBER 0x0203,
// LABEL 0x0204 with an XF index, EOF).
//
// Compound file (version 3): a 512-byte header (signature D0 CF 11 E0 A1 B1 1A E1, byte order
// FFFE, sector shift 9, mini sector shift 6, FAT sector count, first directory sector, mini
// stream cutoff 4096, the first 109 FAT sector numbers), then 512-byte sectors: the stream, the
// FAT (chains of sector numbers, FFFFFFFE end of chain, FFFFFFFD a FAT sector, FFFFFFFF free)
// and the directory of 128-byte entries (UTF-16 name, its byte length, type 5 root / 2 stream,
// colour, left, right, child, start sector, size). A stream under 4096 bytes would belong to the
// mini stream; the workbook stream is padded to 4096 so that it always lives in the FAT.
#include "xbase/error.h"
#include "xbase/foreign/foreignwriter_p.h"

#include <QtEndian>
#include <cstring>

namespace xb::foreign::detail {

namespace {

void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

void putDouble(QByteArray& b, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}

void record(QByteArray& out, quint16 id, const QByteArray& data)
{
    put16(out, id);
    put16(out, quint16(data.size()));
    out += data;
}

void checkSize(const std::vector<std::vector<SheetCell>>& cells, size_t columns, size_t maxRows, size_t maxCols)
{
    if (columns > maxCols)
        throw Error(
            err::NotATable,
            QStringLiteral("Tento typ souboru pojme nejvýše %1 sloupců, data jich mají %2.").arg(maxCols).arg(columns));
    if (cells.size() > maxRows)
        throw Error(err::NotATable, QStringLiteral("Tento typ souboru pojme nejvýše %1 řádků, data jich mají %2.")
                                        .arg(maxRows)
                                        .arg(cells.size()));
}

} // namespace

QByteArray writeLotus(const ExportData& data, const CodePage& cp, FileType type)
{
    const auto cells = sheetCells(data);
    checkSize(cells, data.fields.size(), 65535, 256);
    QByteArray out;
    QByteArray d;
    put16(d, type == FileType::Wks ? 0x0404 : type == FileType::Wk1 ? 0x0406 : 0x0405);
    record(out, 0x0000, d);
    d.clear();
    put16(d, 0);
    put16(d, 0);
    put16(d, quint16(std::max<size_t>(data.fields.size(), 1) - 1));
    put16(d, quint16(cells.size() - 1));
    record(out, 0x0006, d);
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const SheetCell& cell = cells[r][c];
            d.clear();
            switch (cell.kind) {
            case SheetCell::None: continue;
            case SheetCell::Text: {
                d.append(char(0x71)); // special, general
                put16(d, quint16(c));
                put16(d, quint16(r));
                d += '\'' + cp.encode(cell.text).left(239);
                d += '\0';
                record(out, 0x000F, d);
                continue;
            }
            case SheetCell::Number: d.append(char(std::min(cell.decimals, 15))); break;
            case SheetCell::Date: d.append(char(0x72)); break;
            }
            put16(d, quint16(c));
            put16(d, quint16(r));
            putDouble(d, cell.number);
            record(out, 0x000E, d);
        }
    }
    record(out, 0x0001, {});
    return out;
}

QByteArray writeBiff2(const ExportData& data, const CodePage& cp)
{
    const auto cells = sheetCells(data);
    checkSize(cells, data.fields.size(), 16384, 256);
    QByteArray out, d;
    put16(d, 0x0002);
    put16(d, 0x0010);
    record(out, 0x0009, d);
    d.clear();
    put16(d, quint16(cp.number()));
    record(out, 0x0042, d);
    d.clear();
    put16(d, 200);
    put16(d, 0);
    d += char(5) + QByteArray("Arial");
    record(out, 0x0031, d);
    for (const char* f : {"General", "0", "0.00", "dd.mm.yyyy"}) {
        d.clear();
        d += char(std::strlen(f));
        d += f;
        record(out, 0x001E, d);
    }
    d.clear();
    put16(d, 0);
    put16(d, quint16(cells.size()));
    put16(d, 0);
    put16(d, quint16(std::max<size_t>(data.fields.size(), 1)));
    record(out, 0x0000, d);
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const SheetCell& cell = cells[r][c];
            if (cell.kind == SheetCell::None)
                continue;
            d.clear();
            put16(d, quint16(r));
            put16(d, quint16(c));
            d.append(char(0));
            const int format = cell.kind == SheetCell::Date     ? 3
                               : cell.kind == SheetCell::Number ? (cell.decimals == 0   ? 1
                                                                   : cell.decimals == 2 ? 2
                                                                                        : 0)
                                                                : 0;
            d.append(char(format));
            d.append(char(0));
            if (cell.kind == SheetCell::Text) {
                const QByteArray t = cp.encode(cell.text).left(255);
                d += char(t.size());
                d += t;
                record(out, 0x0004, d);
            } else {
                putDouble(d, cell.number);
                record(out, 0x0003, d);
            }
        }
    }
    record(out, 0x000A, {});
    return out;
}

namespace {

QByteArray biff5Workbook(const ExportData& data, const CodePage& cp)
{
    const auto cells = sheetCells(data);
    checkSize(cells, data.fields.size(), 16384, 256);
    QByteArray out, d;
    auto bof = [&](quint16 kind) {
        d.clear();
        put16(d, 0x0500);
        put16(d, kind);
        put16(d, 0x096C); // the build and year of Excel 5.0
        put16(d, 0x07C9);
        record(out, 0x0809, d);
    };
    bof(0x0005);
    d.clear();
    put16(d, quint16(cp.number()));
    record(out, 0x0042, d);
    d.clear();
    for (quint16 v : {0, 0, 0x4000, 0x3000, 0x0038, 0, 0, 1, 0x0258})
        put16(d, v);
    record(out, 0x003D, d);
    // Five fonts: index 4 is never used, as readers of the format expect.
    for (int i = 0; i < 4; ++i) {
        d.clear();
        for (quint16 v : {200, 0, 0x7FFF, 400, 0})
            put16(d, v);
        d += char(0);
        d += char(0);
        // The character set of the font decides the text's page for some readers: East European
        // for 1250, Western for 1252, and for the DOS pages "default", so that CODEPAGE holds.
        d += char(cp.number() == 1250 ? 0xEE : cp.number() == 1252 ? 0x00 : 0x01);
        d += char(0);
        d += char(5) + QByteArray("Arial");
        record(out, 0x0031, d);
    }
    d.clear();
    put16(d, 164);
    d += char(10) + QByteArray("dd.mm.yyyy");
    record(out, 0x041E, d);
    // XF 0..14 style records, 15 the default cell, 16 a date cell, 17 whole numbers, 18 two decimals.
    auto xf = [&](quint16 format, bool style) {
        d.clear();
        put16(d, 0);
        put16(d, format);
        put16(d, style ? 0xFFF5 : 0x0001);
        put16(d, style ? 0x0020 : 0xFC20); // a cell's own attributes are used, its format above all
        put16(d, 0x20C0);
        put16(d, 0);
        put32(d, 0);
        record(out, 0x00E0, d);
    };
    for (int i = 0; i < 15; ++i)
        xf(0, true);
    xf(0, false);
    xf(164, false);
    xf(1, false);
    xf(2, false);
    d.clear();
    put16(d, 0x8000);
    d += char(0);
    d += char(char(0xFF));
    record(out, 0x0293, d); // STYLE: the built-in Normal style on XF 0
    const qsizetype boundsheetAt = out.size() + 4;
    d.clear();
    put32(d, 0);
    d += char(0);
    d += char(0);
    d += char(5) + QByteArray("List1");
    record(out, 0x0085, d);
    record(out, 0x000A, {});

    qToLittleEndian(quint32(out.size()), out.data() + boundsheetAt);
    bof(0x0010);
    d.clear();
    put16(d, 0);
    put16(d, quint16(cells.size()));
    put16(d, 0);
    put16(d, quint16(std::max<size_t>(data.fields.size(), 1)));
    put16(d, 0);
    record(out, 0x0200, d);
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const SheetCell& cell = cells[r][c];
            if (cell.kind == SheetCell::None)
                continue;
            d.clear();
            put16(d, quint16(r));
            put16(d, quint16(c));
            const quint16 xfIndex = cell.kind == SheetCell::Date     ? 16
                                    : cell.kind == SheetCell::Number ? (cell.decimals == 0   ? 17
                                                                        : cell.decimals == 2 ? 18
                                                                                             : 15)
                                                                     : 15;
            put16(d, xfIndex);
            if (cell.kind == SheetCell::Text) {
                const QByteArray t = cp.encode(cell.text).left(255);
                put16(d, quint16(t.size()));
                d += t;
                record(out, 0x0204, d);
            } else {
                putDouble(d, cell.number);
                record(out, 0x0203, d);
            }
        }
    }
    record(out, 0x000A, {});
    return out;
}

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr int Sector = 512;

QByteArray dirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    if (type != 0) {
        for (qsizetype i = 0; i < name.size() && i < 31; ++i)
            qToLittleEndian(quint16(name[i].unicode()), e.data() + 2 * i);
        qToLittleEndian(quint16((name.size() + 1) * 2), e.data() + 64);
    }
    e[66] = char(type);
    e[67] = char(1); // black
    qToLittleEndian(FreeSect, e.data() + 68);
    qToLittleEndian(FreeSect, e.data() + 72);
    qToLittleEndian(type == 5 ? child : FreeSect, e.data() + 76);
    qToLittleEndian(type == 0 ? 0u : start, e.data() + 116);
    qToLittleEndian(size, e.data() + 120);
    return e;
}

// A compound file holding one stream.
QByteArray compoundFile(const QString& streamName, QByteArray stream)
{
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 size = quint32(stream.size());
    stream.append(QByteArray((Sector - stream.size() % Sector) % Sector, '\0'));
    const quint32 dataSectors = quint32(stream.size() / Sector);
    quint32 fatSectors = 1;
    while (fatSectors * (Sector / 4) < dataSectors + fatSectors + 1)
        ++fatSectors;
    if (fatSectors > 109)
        throw Error(err::NotATable, QStringLiteral("Sešit by byl větší, než tento typ souboru pojme."));
    const quint32 dirSector = dataSectors + fatSectors;

    QByteArray head(Sector, '\0');
    const uchar sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(head.data(), sig, 8);
    qToLittleEndian(quint16(0x003E), head.data() + 24);
    qToLittleEndian(quint16(0x0003), head.data() + 26);
    qToLittleEndian(quint16(0xFFFE), head.data() + 28);
    qToLittleEndian(quint16(9), head.data() + 30);
    qToLittleEndian(quint16(6), head.data() + 32);
    qToLittleEndian(fatSectors, head.data() + 44);
    qToLittleEndian(dirSector, head.data() + 48);
    qToLittleEndian(quint32(4096), head.data() + 56);
    qToLittleEndian(EndOfChain, head.data() + 60);
    qToLittleEndian(EndOfChain, head.data() + 68);
    for (int i = 0; i < 109; ++i)
        qToLittleEndian(i < int(fatSectors) ? dataSectors + quint32(i) : FreeSect, head.data() + 76 + 4 * i);

    QByteArray fat;
    for (quint32 i = 0; i < dataSectors; ++i)
        put32(fat, i + 1 < dataSectors ? i + 1 : EndOfChain);
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, FatSect);
    put32(fat, EndOfChain);
    while (fat.size() < qsizetype(fatSectors) * Sector)
        put32(fat, FreeSect);

    QByteArray dir;
    dir += dirEntry(u"Root Entry"_qs, 5, 1, EndOfChain, 0);
    dir += dirEntry(streamName, 2, 0, 0, size);
    dir += dirEntry({}, 0, 0, 0, 0);
    dir += dirEntry({}, 0, 0, 0, 0);
    return head + stream + fat + dir;
}

} // namespace

QByteArray writeBiff5(const ExportData& data, const CodePage& cp)
{
    return compoundFile(u"Book"_qs, biff5Workbook(data, cp));
}

} // namespace xb::foreign::detail
