// Paradox 3.5 and 4.0 tables (.DB), after the public reverse-engineered description of the
// format. The header (little-endian): record size at 0x00, header size at 0x02, file type at 0x04
// (0 keyed, 2 unkeyed data file), block size in KB at 0x05, record count at 0x06, first data
// block at 0x0E, field count at 0x21, encryption at 0x25 (0 or FF00FF00 when there is none; from
// 4.0 on also at 0x5C), file version at 0x39 (3 and 4 for 3.x, 5 to 9 for 4.x; 12 is 7.x). The field list (type, size:
// one byte each) starts at 0x58 in 3.x files and at 0x78 from 4.0 on; then a table-name pointer and one pointer per
// field, the table name (79 bytes) and the field names, each ended by a NUL. Data blocks are numbered from 1 and lie at
// header size + (n - 1) * block size; each starts with the next block (uint16), the previous
// block and the offset of its last record (int16, negative for an empty block).
// Values are big-endian with the sign bit flipped so that bytes sort as numbers: A text padded
// with NULs, D days since 1.1.0001 (int32), S int16, I int32, N and $ doubles (negative values
// stored with every bit inverted), L 0x80 false / 0x81 true; all zero bytes are an empty value.
#include "xbase/dbf/codepage.h"
#include "xbase/error.h"
#include "xbase/foreign/foreignreader.h"

#include <QDate>
#include <QtEndian>
#include <cstring>
#include <set>

namespace xb::foreign {

namespace {

[[noreturn]] void bad(const QString& what) { throw Error(err::NotATable, what); }

bool allZero(const uchar* p, int n)
{
    for (int i = 0; i < n; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

struct PxField
{
    uchar type;
    int size;
};

Value pxValue(const PxField& f, const uchar* p, int codePage)
{
    switch (f.type) {
    case 0x01: { // A
        int n = 0;
        while (n < f.size && p[n])
            ++n;
        return Value(decodeText(QByteArray(reinterpret_cast<const char*>(p), n), codePage));
    }
    case 0x02: { // D
        if (allZero(p, 4))
            return Value::date(QDate());
        const qint32 days = qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u);
        if (days <= 0 || days > 3652059)
            return Value::date(QDate());
        return Value::date(QDate(1, 1, 1).addDays(days - 1));
    }
    case 0x03: // S
        if (allZero(p, 2))
            return Value::null(Value::Type::Numeric);
        return Value(Decimal(int(qint16(qFromBigEndian<quint16>(p) ^ 0x8000u))));
    case 0x04: // I
        if (allZero(p, 4))
            return Value::null(Value::Type::Numeric);
        return Value(Decimal(int(qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u))));
    case 0x05:   // $
    case 0x06: { // N
        if (allZero(p, 8))
            return Value::null(Value::Type::Numeric);
        uchar b[8];
        std::memcpy(b, p, 8);
        if (b[0] & 0x80)
            b[0] &= 0x7F;
        else {
            for (uchar& c : b)
                c = uchar(~c);
        }
        const quint64 bits = qFromBigEndian<quint64>(b);
        double d;
        std::memcpy(&d, &bits, 8);
        if (!std::isfinite(d))
            return Value::null(Value::Type::Numeric);
        return Value(Decimal::fromDouble(d));
    }
    case 0x09: // L
        if (p[0] == 0)
            return Value::emptyLogical();
        return Value::logical(p[0] == 0x81);
    default: return Value();
    }
}

} // namespace

SourceTable parseParadox(const QByteArray& data, const ReadOptions& options)
{
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < 0x78)
        bad(QStringLiteral("soubor je kratší než hlavička tabulky Paradoxu"));
    const int recordSize = qFromLittleEndian<quint16>(d + 0x00);
    const int headerSize = qFromLittleEndian<quint16>(d + 0x02);
    const int fileType = d[0x04];
    const int blockSize = d[0x05] * 0x400;
    const int firstBlock = qFromLittleEndian<quint16>(d + 0x0E);
    const int fieldCount = qFromLittleEndian<quint16>(d + 0x21);
    const quint32 encryption = qFromLittleEndian<quint32>(d + 0x25);
    const int version = d[0x39];
    if ((fileType != 0 && fileType != 2) || version < 3 || version > 9)
        bad(QStringLiteral("není to datový soubor Paradoxu verze 3.5 nebo 4.0"));
    const quint32 encryption2 = version >= 5 ? qFromLittleEndian<quint32>(d + 0x5C) : 0;
    if ((encryption != 0 && encryption != 0xFF00FF00u) || encryption2 != 0)
        bad(QStringLiteral("tabulka je chráněna heslem"));
    if (blockSize == 0 || blockSize > 32 * 0x400 || recordSize == 0 || recordSize > blockSize - 6 || fieldCount == 0 ||
        fieldCount > 255 || headerSize < 0x58 || headerSize > size)
        bad(QStringLiteral("hlavička tabulky je poškozená"));
    const int fieldInfo = version >= 5 ? 0x78 : 0x58;
    if (fieldInfo + fieldCount * 2 > headerSize)
        bad(QStringLiteral("hlavička tabulky je poškozená"));

    std::vector<PxField> fields;
    int width = 0;
    for (int i = 0; i < fieldCount; ++i) {
        PxField f{d[fieldInfo + 2 * i], d[fieldInfo + 2 * i + 1]};
        if (f.size == 0)
            bad(QStringLiteral("pole %1 má nulovou délku").arg(i + 1));
        width += f.size;
        fields.push_back(f);
    }
    if (width != recordSize)
        bad(QStringLiteral("délky polí nesouhlasí s délkou záznamu"));

    // Field names after the pointers and the table name.
    SourceTable t;
    qint64 pos = fieldInfo + fieldCount * 2 + 4 + 4 * fieldCount + 79;
    for (int i = 0; i < fieldCount; ++i) {
        qint64 end = pos;
        while (end < headerSize && d[end])
            ++end;
        if (end >= headerSize)
            bad(QStringLiteral("jména polí jsou poškozená"));
        t.names << decodeText(QByteArray(reinterpret_cast<const char*>(d + pos), int(end - pos)), options.codePage)
                       .trimmed()
                       .toUpper();
        pos = end + 1;
    }

    std::set<int> seen;
    for (int block = firstBlock; block != 0;) {
        if (!seen.insert(block).second)
            bad(QStringLiteral("řetěz datových bloků se zacyklil"));
        const qint64 at = qint64(headerSize) + qint64(block - 1) * blockSize;
        if (block < 1 || at + 6 > size)
            bad(QStringLiteral("datový blok %1 leží za koncem souboru").arg(block));
        const uchar* b = d + at;
        const int next = qFromLittleEndian<quint16>(b);
        const int lastOffset = qint16(qFromLittleEndian<quint16>(b + 4));
        if (lastOffset >= 0) {
            if (lastOffset % recordSize != 0 || 6 + lastOffset + recordSize > blockSize ||
                at + 6 + lastOffset + recordSize > size)
                bad(QStringLiteral("datový blok %1 je poškozený").arg(block));
            for (int off = 0; off <= lastOffset; off += recordSize) {
                const uchar* r = b + 6 + off;
                std::vector<Value> row;
                row.reserve(fields.size());
                for (const PxField& f : fields) {
                    row.push_back(pxValue(f, r, options.codePage));
                    r += f.size;
                }
                t.rows.push_back(std::move(row));
            }
        }
        block = next;
    }
    return t;
}

} // namespace xb::foreign
