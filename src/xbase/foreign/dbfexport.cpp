// DBF tables of the three kinds the export offers, through the engine's DbfTable::create:
// - the current format (0x30, nullable fields, FPT memo), the fields as the cursor has them;
// - the 2.x variant: 0x03, or 0xF5 with an FPT memo; types it lacks become N (I, B, Y) or C (T
//   as YYYYMMDDhhmmss, V, Q), W a memo;
// - the oldest variant: 0x03, or 0x83 with a DBT memo (512-byte blocks, next free block LE at 0,
//   each value ended by 1A 1A), only C N L D M: F becomes N, binary memos M. The engine writes
//   DBT files only for reading, so the table is made as 0xF5 with ten-digit memo pointers, which
//   is the same record layout, and gets its DBT and its version byte here.
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/foreign/foreignwriter_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace xb::foreign::detail {

namespace {

FieldDef olderField(const FieldDef& in, FileType type)
{
    FieldDef f = FieldDef::make(in.name, in.type, in.width, in.decimals);
    switch (in.type) {
    case 'I': f = FieldDef::make(in.name, 'N', 11, 0); break;
    case 'B': f = FieldDef::make(in.name, 'N', 20, std::min(in.decimals, 18)); break;
    case 'Y': f = FieldDef::make(in.name, 'N', 20, 4); break;
    case 'T': f = FieldDef::make(in.name, 'C', 14); break;
    case 'V':
    case 'Q': f = FieldDef::make(in.name, 'C', in.width); break;
    case 'W': f = FieldDef::make(in.name, 'M'); break;
    default: break;
    }
    if (type == FileType::DbfOld) {
        if (f.type == 'F')
            f.type = 'N';
        if (f.type == 'G' || f.type == 'P')
            f.type = 'M';
    }
    return f;
}

// The value in the type of the older field.
Value olderValue(const FieldDef& from, const FieldDef& to, const Value& v)
{
    if (v.isNull()) {
        switch (to.type) {
        case 'N':
        case 'F': return Value(Decimal(0));
        case 'D': return Value::date(QDate());
        case 'L': return Value::emptyLogical();
        default: return Value(QString());
        }
    }
    if (from.type == to.type)
        return v;
    switch (to.type) {
    case 'N': return Value(v.toDecimal().round(to.decimals));
    case 'C': return Value(v.type() == Value::Type::Binary ? QString::fromLatin1(v.toBinary()) : plainText(from, v));
    case 'M': return Value(v.type() == Value::Type::Binary ? QString::fromLatin1(v.toBinary()) : v.toString());
    default: return v;
    }
}

void writeDbt(const QString& path, const std::vector<QByteArray>& memos)
{
    QByteArray out(512, '\0');
    for (const QByteArray& m : memos) {
        QByteArray block = m + "\x1a\x1a";
        block.append(QByteArray((512 - block.size() % 512) % 512, '\0'));
        out += block;
    }
    qToLittleEndian(quint32(out.size() / 512), out.data());
    out[16] = 0x03;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
}

void patchVersion(const QString& path, char version)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(0) || f.write(&version, 1) != 1)
        throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QStringList writeDbf(const ExportData& data, const CodePage& cp, FileType type, const QString& folder,
                     const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    std::vector<FieldDef> fields;
    bool memo = false;
    for (const FieldDef& in : data.fields) {
        FieldDef f;
        if (type == FileType::Dbf) {
            f = FieldDef::make(in.name, in.type, in.width, in.decimals,
                               in.flags & (FieldDef::NullableFlag | FieldDef::BinaryFlag));
        } else {
            f = olderField(in, type);
        }
        memo = memo || f.isMemo();
        fields.push_back(f);
    }
    DbfCreateOptions options;
    options.codePageMark = cp.mark();
    if (type != FileType::Dbf)
        options.version = memo ? 0xF5 : 0x03;
    const bool dbt = type == FileType::DbfOld && memo;
    std::vector<QByteArray> dbtValues;
    QString tablePath;
    {
        auto table = DbfTable::create(path, fields, options);
        tablePath = table->path();
        for (const auto& row : data.rows) {
            QByteArray rec = table->blankRecord();
            for (size_t i = 0; i < fields.size(); ++i) {
                const Value v = type == FileType::Dbf ? row[i] : olderValue(data.fields[i], fields[i], row[i]);
                if (dbt && fields[i].isMemo()) {
                    const QByteArray bytes = cp.encode(v.toString());
                    if (!bytes.isEmpty()) {
                        quint32 block = 1;
                        for (const QByteArray& m : dbtValues)
                            block += quint32((m.size() + 2 + 511) / 512);
                        dbtValues.push_back(bytes);
                        table->setMemoPointer(rec.data(), int(i), block);
                    }
                    continue;
                }
                table->setValue(rec.data(), int(i), v);
            }
            table->appendRecord(rec.constData());
        }
        table->flushHeader();
    }
    QStringList made{QFileInfo(tablePath).fileName()};
    if (memo) {
        const QString base = QFileInfo(tablePath).completeBaseName();
        if (dbt) {
            for (const QString& e : QDir(folder).entryList(QDir::Files)) {
                if (e.compare(base + QStringLiteral(".FPT"), Qt::CaseInsensitive) == 0)
                    QFile::remove(QDir(folder).filePath(e));
            }
            const bool lower = QFileInfo(tablePath).suffix() == QFileInfo(tablePath).suffix().toLower();
            const QString name = base + (lower ? QStringLiteral(".dbt") : QStringLiteral(".DBT"));
            writeDbt(QDir(folder).filePath(name), dbtValues);
            patchVersion(tablePath, char(0x83));
            made << name;
        } else {
            for (const QString& e : QDir(folder).entryList(QDir::Files)) {
                if (e.compare(base + QStringLiteral(".FPT"), Qt::CaseInsensitive) == 0)
                    made << e;
            }
        }
    }
    return made;
}

} // namespace xb::foreign::detail
