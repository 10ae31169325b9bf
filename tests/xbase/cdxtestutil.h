// Test helpers for the CDX tests: a minimal independent reader of DBF rows, enough to compute the
// keys of the sample tables' tags (bare fields, UPPER(), ALLTRIM(UPPER()), STR()+STR()) without
// the engine's own table layer and expression evaluator.
#pragma once

#include "xbase/cdx/indexkey.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

namespace cdxtest {

// The offset counts from the start of the whole record, whose byte 0 is the deletion mark. A
// nullBit of -1 means that the column cannot be null.
struct RawField
{
    QString name;
    char type;
    int offset, length, decimals;
    int nullBit = -1;
};

struct RawTable
{
    std::vector<RawField> fields;
    // Whole records as they stand in the file, deleted ones included, so an index here is the
    // record number less one.
    std::vector<QByteArray> rows;
    // Position of the hidden column with the null bits, or -1 when the table has none.
    int nullOffset = -1;

    static RawTable read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        RawTable t;
        // Numbers in the header are stored low byte first. The cast to quint8 keeps bytes above
        // 127 from turning negative: 34 12 in hex gives 0x1234.
        auto u16 = [&](int o) { return int(quint8(b[o])) | int(quint8(b[o + 1])) << 8; };
        auto u32 = [&](int o) { return quint32(u16(o)) | quint32(u16(o + 2)) << 16; };
        const quint32 count = u32(4);
        const int header = u16(8), reclen = u16(10);
        int bit = 0;
        // Column descriptors are 32 bytes each and end at a carriage return. The header length
        // bounds the loop if that mark does not come.
        for (int o = 32; o + 32 <= header && b[o] != '\r'; o += 32) {
            RawField fd;
            fd.name = QString::fromLatin1(b.mid(o, 11).constData()).toUpper();
            fd.type = b[o + 11];
            fd.offset = int(u32(o + 12));
            fd.length = quint8(b[o + 16]);
            fd.decimals = quint8(b[o + 17]);
            const quint8 flags = quint8(b[o + 18]);
            // The column of null flags is not data: its offset is remembered and it gets no entry
            // among the fields.
            if (fd.type == '0') {
                t.nullOffset = fd.offset;
                continue;
            }
            // Variable-length columns use a bit of their own before their null bit. With nullable
            // columns of types C, V and I, the null bits are 0, 2 and 3, and bit 1 belongs to V's
            // length. Skipping this step would shift the bits of all later columns.
            if (fd.type == 'V' || fd.type == 'Q')
                ++bit;
            if (flags & 0x02)
                fd.nullBit = bit++;
            t.fields.push_back(fd);
        }
        for (quint32 r = 0; r < count; ++r)
            t.rows.push_back(b.mid(header + int(r) * reclen, reclen));
        return t;
    }

    // Returns null when the name is not a column. keyType() and eval() rely on that to tell a bare
    // field from an expression.
    const RawField* field(const QString& name) const
    {
        for (const auto& f : fields)
            if (f.name.compare(name.left(10), Qt::CaseInsensitive) == 0) // long names of the container
                return &f;
        return nullptr;
    }

    bool isNull(const QByteArray& row, const RawField& f) const
    {
        // Bit 10, for example, is bit 2 of the second flag byte.
        return f.nullBit >= 0 && nullOffset >= 0 && (quint8(row[nullOffset + f.nullBit / 8]) >> (f.nullBit % 8) & 1);
    }

    xb::Value value(const QByteArray& row, const RawField& f) const
    {
        const QByteArray raw = row.mid(f.offset, f.length);
        auto nullOf = [&](xb::Value::Type t) { return xb::Value::null(t); };
        switch (f.type) {
        case 'I': {
            if (isNull(row, f))
                return nullOf(xb::Value::Type::Integer);
            qint32 v = 0;
            // Goes from the highest byte down, as the value is stored low byte first: 39 30 00 00
            // in hex gives 12345.
            for (int i = 3; i >= 0; --i)
                v = (v << 8) | quint8(raw[i]);
            return xb::Value::integer(v);
        }
        case 'D':
            if (isNull(row, f))
                return nullOf(xb::Value::Type::Date);
            return xb::Value::date(QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd")));
        default:
            if (isNull(row, f))
                return nullOf(xb::Value::Type::Character);
            // Text keeps its padding to the full field width; eval() trims it only for ALLTRIM.
            return xb::Value(QString::fromLatin1(raw));
        }
    }

    // Key type of a sample tag expression: a bare field gives its own type, anything else text.
    xb::KeyType keyType(const QString& expr) const
    {
        const RawField* f = field(expr);
        if (!f)
            return xb::KeyType::Character;
        switch (f->type) {
        case 'I': return xb::KeyType::Integer;
        case 'D': return xb::KeyType::Date;
        case 'N':
        case 'F':
        case 'B': return xb::KeyType::Numeric;
        case 'Y': return xb::KeyType::Currency;
        case 'L': return xb::KeyType::Logical;
        default: return xb::KeyType::Character;
        }
    }

    // The value of the sample's key expressions for one row.
    xb::Value eval(const QString& expr, const QByteArray& row) const
    {
        static const QRegularExpression upper(QStringLiteral("^UPPER\\((\\w+)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression trimUpper(QStringLiteral("^ALLTRIM\\(UPPER\\((\\w+)\\)\\)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression strs(QStringLiteral("^STR\\((\\w+)\\)\\+STR\\((\\w+)\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Tried first, so a plain column name never reaches the patterns. Below this point the
        // field named in the expression must exist, because the lookup is dereferenced unchecked.
        if (const RawField* f = field(expr))
            return value(row, *f);
        // Letter by letter: a sharp s stays one letter, as the runtime's UPPER() keeps it.
        auto up = [](QString s) {
            for (QChar& c : s)
                c = c.toUpper();
            return s;
        };
        if (auto m = upper.match(expr); m.hasMatch())
            return xb::Value(up(value(row, *field(m.captured(1))).toString()));
        if (auto m = trimUpper.match(expr); m.hasMatch())
            return xb::Value(up(value(row, *field(m.captured(1))).toString().trimmed()));
        if (auto m = strs.match(expr); m.hasMatch()) {
            // Right-aligned in 10 characters, the default width of STR(): 42 becomes eight blanks
            // and "42", and the joined key is 20 characters long.
            auto s = [&](const QString& n) { return QStringLiteral("%1").arg(value(row, *field(n)).toInt(), 10); };
            return xb::Value(s(m.captured(1)) + s(m.captured(2)));
        }
        // An expression of another form gives a default value and no error.
        return xb::Value();
    }
};

inline QString fixture(const QString& name) { return QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample/") + name; }

} // namespace cdxtest
