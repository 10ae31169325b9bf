/*
 * Prints a plain text summary of one table file: header values, flags, memo file, index file and
 * then one line per field. runInfo opens the table read-only and asks the xb::DbfTable for each
 * value; the two helpers only turn codes into readable text. An open failure leaves as the
 * exception it was thrown as, so nothing has been printed by then.
 */
#include "commands.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/os/filename.h"

#include <QFileInfo>

namespace xbtool {

namespace {

const char* versionName(quint8 v)
{
    switch (v) {
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro, autoincrement";
    case 0x32: return "Visual FoxPro, varchar/varbinary/blob";
    case 0xF5: return "FoxPro 2.x with memo";
    case 0xFB: return "FoxBASE";
    case 0x03: return "dBase III / FoxBASE+";
    case 0x83: return "dBase III with memo";
    default: return "FoxBASE";
    }
}

QString hex(int v)
{
    // toUpper also turns the prefix into "0X", so the replace puts the small x back: 245 gives
    // "0xF5", and 3 is padded to "0x03".
    return QStringLiteral("0x%1")
        .arg(v, 2, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

} // namespace

int runInfo(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1)
        throw UsageError{QStringLiteral("one file expected")};
    auto t = xb::DbfTable::open(args.first(), xb::DbfTable::Mode::ReadOnly);
    out << "file: " << t->path() << "\n";
    out << "version: " << hex(t->version()) << " (" << versionName(t->version()) << ")\n";
    out << "code page: " << t->codePage().number() << " (mark " << hex(t->codePageMark()) << ")\n";
    out << "records: " << t->recordCount() << "\n";
    out << "header length: " << t->headerLength() << "\n";
    out << "record length: " << t->recordLength() << "\n";
    out << "last update: " << (t->lastUpdate().isValid() ? t->lastUpdate().toString(Qt::ISODate) : QStringLiteral("-"))
        << "\n";
    // The known bits are spelled out after the raw value: 0x03 prints "0x03 (structural index,
    // memo)". With none of them set the brackets are left out, while other bits still show in the
    // hex number.
    QStringList flags;
    if (t->tableFlags() & 0x01)
        flags << QStringLiteral("structural index");
    if (t->tableFlags() & 0x02)
        flags << QStringLiteral("memo");
    if (t->tableFlags() & 0x04)
        flags << QStringLiteral("database container");
    out << "table flags: " << hex(t->tableFlags())
        << (flags.isEmpty() ? QString() : QStringLiteral(" (") + flags.join(QStringLiteral(", ")) + u')') << "\n";
    if (t->isVfp())
        out << "database: " << (t->backlink().isEmpty() ? QStringLiteral("- (free table)") : t->backlink()) << "\n";
    if (const xb::MemoFile* m = t->memo())
        out << "memo: " << m->path() << " (" << (m->format() == xb::MemoFile::Format::Fpt ? "FPT" : "DBT")
            << ", block size " << m->blockSize() << ")\n";
    const QString cdx = xb::findFileNoCase(xb::indexFileFor(t->path()));
    out << "index: " << (cdx.isEmpty() ? QStringLiteral("-") : cdx) << "\n";
    out << "fields: " << t->userFieldCount() << "\n";
    // The loop covers system fields too, while the count above is of user fields, so more lines
    // than that count can follow.
    for (const xb::FieldDef& f : t->fields()) {
        QStringList attrs;
        if (f.system())
            attrs << QStringLiteral("system");
        if (f.nullable())
            attrs << QStringLiteral("null");
        if (f.binary())
            attrs << QStringLiteral("binary");
        if (f.autoIncrement())
            attrs << QStringLiteral("autoinc next %1 step %2").arg(f.autoIncNext).arg(f.autoIncStep);
        // Names are padded to 10 characters on the right, width and decimals on the left, to keep
        // the columns aligned.
        out << QStringLiteral("  %1 %2 %3 %4 flags %5 offset %6")
                   .arg(f.name, -10)
                   .arg(QChar::fromLatin1(f.type))
                   .arg(f.width, 3)
                   .arg(f.decimals, 2)
                   .arg(hex(f.flags))
                   .arg(f.offset);
        if (!attrs.isEmpty())
            out << "  " << attrs.join(QStringLiteral(", "));
        out << "\n";
    }
    return 0;
}

} // namespace xbtool
