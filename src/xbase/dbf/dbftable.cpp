/*
 * Opens, reads, writes, creates and packs DBF tables with their memo files. Opening reads the
 * header bytes, and parseHeader turns them into field descriptors with offsets and null bits, on
 * which the record and value methods then rely. Records are raw buffers: value and setValue
 * translate single fields, and readRecord, writeRecord and appendRecords move whole records
 * between buffer and file. Writes go through writeAt, so that the change counters behind
 * changeStamp follow them. The record count and the date are held in memory as well as in the
 * header, and in shared mode the count is read from disk again before an append. Packing writes
 * new files beside the old ones, swaps them in and opens the table again.
 */
#include "xbase/dbf/dbftable.h"
#include "xbase/os/filename.h"
#include "xbase/os/fileswap.h"
#include "xbase/os/os.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace xb {

namespace {

// Room for the container path after the field terminator in the VFP versions. create always
// reserves all of it, while parseHeader accepts a header that leaves less.
constexpr int kBacklinkSize = 263;
// Written after the last record. Opening does not insist on it: the size check counts the header
// and the records alone.
constexpr char kEof = 0x1A;

// These versions have field flags, autoincrement values, null and length bits and the backlink;
// for the others the code ignores those header bytes or writes them as zero.
bool isVfpVersion(quint8 v) { return v == 0x30 || v == 0x31 || v == 0x32; }

bool isKnownVersion(quint8 v)
{
    return isVfpVersion(v) || v == 0x02 || v == 0x03 || v == 0x83 || v == 0xF5 || v == 0xFB;
}

// strchr also finds the terminating NUL of its string, so a zero type byte has to be excluded
// separately.
bool isKnownType(char t) { return std::strchr("CNFDLMIBYTGVQWP0", t) != nullptr && t != 0; }

qint64 (*g_clock)() = nullptr; // tests set another clock

// Writes to files that other objects of this process may have open too.
std::atomic<quint64> g_sharedChanges{0};

// Today's local date for a header. Working the local date out reads the time zone again, which
// costs more than the write it dates: it is worked out once a day, the day's bounds kept.
QDate today()
{
    // Each thread keeps its own day and bounds, so no lock is needed.
    thread_local qint64 from = 0;
    thread_local qint64 until = 0;
    thread_local QDate day;
    const qint64 now = g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
    // A clock set back, or a test clock that jumps, falls below from and forces a new calculation
    // just as passing midnight does.
    if (now < from || now >= until || !day.isValid()) {
        day = QDateTime::fromMSecsSinceEpoch(now).date();
        from = day.startOfDay().toMSecsSinceEpoch();
        // Taken from the start of the next day rather than by adding 24 hours, because a day with
        // a daylight saving change is 23 or 25 hours long.
        until = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    return day;
}

// Year byte: FoxPro writes year % 100, dBase year - 1900.
QDate headerDate(const uchar* b)
{
    int y = b[0];
    // Both conventions are told apart by size: 124 gives 2024, 24 gives 2024 and 85 gives 1985.
    // Values from 80 to 99 are read as the 1900s.
    y += y > 99 ? 1900 : (y < 80 ? 2000 : 1900);
    const QDate d(y, b[1], b[2]);
    return d.isValid() ? d : QDate();
}

QString typeName(Value::Type t)
{
    switch (t) {
    case Value::Type::Null: return QStringLiteral(".NULL.");
    case Value::Type::Character: return QStringLiteral("znakový");
    case Value::Type::Numeric:
    case Value::Type::Integer:
    case Value::Type::Double:
    case Value::Type::Currency: return QStringLiteral("číselný");
    case Value::Type::Date: return QStringLiteral("datum");
    case Value::Type::DateTime: return QStringLiteral("datum a čas");
    case Value::Type::Logical: return QStringLiteral("logický");
    case Value::Type::Binary: return QStringLiteral("binární");
    }
    return {};
}

// A numeric field's text as the runtime's VAL reads it: blanks, sign, digits, point, digits;
// anything else ends the number. Blank or unreadable text is zero. The result carries at least
// the field's decimals.
Decimal parseNumeric(const char* p, int width, int decimals)
{
    // In a field with 2 decimals, " -12.5" goes like this: the blank is skipped, the sign noted,
    // the digits collect to 125 with scale 1, and the padding at the end makes it 1250 with scale
    // 2, that is -12.50.
    int i = 0;
    while (i < width && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    bool neg = false;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    // Field widths stop at 32, so 18 digits go through 64 bits and the rest through 128.
    quint64 small = 0;
    Decimal::Int big = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    for (; i < width; ++i) {
        const unsigned d = unsigned(uchar(p[i])) - '0';
        if (d <= 9) {
            // The 19th significant digit moves the number collected so far into the wide integer,
            // where the rest is added. Up to 18 digits always fit in 64 bits, so short fields
            // avoid the slower arithmetic.
            if (digits < 18)
                small = small * 10 + d;
            else
                big = (digits == 18 ? Decimal::Int(small) : big) * 10 + d;
            // Leading zeros are not counted as digits but do count towards the scale after the
            // point: "0.05" ends with one digit, scale 2 and mantissa 5.
            if (digits > 0 || d != 0)
                ++digits;
            if (point)
                ++scale;
        } else if (p[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    Decimal::Int m = digits > 18 ? big : Decimal::Int(small);
    if (digits + decimals - scale > 38) // keep what was read rather than leave 128 bits
        return Decimal::fromMantissa(neg ? -m : m, scale);
    static constexpr quint64 kPow10[] = {1ull,           10ull,           100ull,          1000ull,      10000ull,
                                         100000ull,      1000000ull,      10000000ull,     100000000ull, 1000000000ull,
                                         10000000000ull, 100000000000ull, 1000000000000ull};
    // Multiplies in steps of at most 10^12, the largest entry of the table; 15 missing decimals
    // take one step of 12 and one of 3.
    while (scale < decimals) {
        const int step = std::min(decimals - scale, 12);
        m *= kPow10[step];
        scale += step;
    }
    return Decimal::fromMantissa(neg ? -m : m, scale);
}

// Puts a field into its empty state: zeros for types stored in binary, blanks for those stored as
// text. Memo pointers exist in both forms, so the caller says which one the table uses.
void putBlank(const FieldDef& f, char* p, bool memoBinary)
{
    switch (f.type) {
    case 'I':
    case 'B':
    case 'Y':
    case 'T':
    case 'Q':
    case '0': std::memset(p, 0, size_t(f.width)); break;
    case 'M':
    case 'G':
    case 'W':
    case 'P': std::memset(p, memoBinary ? 0 : ' ', size_t(f.width)); break;
    default: std::memset(p, ' ', size_t(f.width)); break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening and the header

DbfTable::~DbfTable() = default;

QString DbfTable::fileLabel() const { return QFileInfo(m_path).fileName(); }

// Always throws, so the checks that call it need no return after them.
void DbfTable::corrupt(const QString& what) const
{
    throw Error(err::NotATable, QStringLiteral("Soubor %1 není platná tabulka: %2.").arg(fileLabel(), what));
}

void DbfTable::openFile(const QString& path, Mode mode)
{
    // The name is looked up without regard to case, and the spelling found on disk is the one kept
    // in m_path.
    const QString found = findFileNoCase(path);
    if (found.isEmpty())
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 neexistuje.").arg(QDir::toNativeSeparators(path)));
    // Only a regular file: opening a FIFO or a device named like a table would hang or read
    // something that is no table.
    if (!os::isRegularFile(found))
        throw Error(
            err::NotATable,
            QStringLiteral("Soubor %1 není platná tabulka: není to obyčejný soubor.").arg(QFileInfo(found).fileName()));
    // Set before the file is opened, because the error messages below take the file name from
    // m_path.
    m_path = found;
    m_mode = mode;
    m_file.setFileName(found);
    const auto flags = (mode == Mode::ReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Unbuffered |
                       QIODevice::ExistingOnly; // a file that vanished is never made anew empty
    if (!m_file.open(flags))
        throw Error(err::FileAccessDenied, QStringLiteral("Přístup k souboru %1 byl odepřen.").arg(fileLabel()));
    // m_store works on the raw file handle, which exists only once the open has succeeded. The
    // file is opened unbuffered so that QFile keeps no second copy of the data.
    m_store.attach(m_file.handle(), m_path);
}

std::unique_ptr<DbfTable> DbfTable::open(const QString& path, Mode mode)
{
    std::unique_ptr<DbfTable> t(new DbfTable);
    t->openFile(path, mode);
    // The header before the size: a user appending meanwhile makes the file longer, never the
    // count larger than the file.
    const QByteArray head = t->readHeaderBytes();
    t->parseHeader(head, t->m_store.size());
    // Has to follow parseHeader, which supplies the version and the fields that decide whether
    // there is a memo file and of what format. If any step throws, the half-open object is freed
    // with t.
    t->openMemo();
    return t;
}

QByteArray DbfTable::readHeaderBytes() const
{
    const qint64 size = m_store.size();
    uchar fixed[32];
    if (size < 32 || readAt(0, reinterpret_cast<char*>(fixed), 32) != 32)
        corrupt(QStringLiteral("hlavička je zkrácená"));
    const int headerLength = qFromLittleEndian<quint16>(fixed + 8);
    // The shortest header is the 32 fixed bytes plus the terminator. The upper bound keeps a
    // damaged length from asking for bytes the file does not have.
    if (headerLength < 33 || headerLength > size)
        corrupt(QStringLiteral("délka hlavičky %1 neodpovídá souboru (%2 bajtů)").arg(headerLength).arg(size));
    QByteArray head(headerLength, Qt::Uninitialized);
    if (readAt(0, head.data(), headerLength) != headerLength)
        corrupt(QStringLiteral("hlavička je zkrácená"));
    return head;
}

void DbfTable::parseHeader(const QByteArray& headBytes, qint64 fileSize)
{
    // Reads the fixed part, then the descriptors, then derives the bit numbers, and compares the
    // count with the file size last. Members are assigned along the way, so after a throw the
    // object must not be used as an open table.
    const uchar* h = reinterpret_cast<const uchar*>(headBytes.constData());
    const int headerLength = int(headBytes.size());
    m_version = h[0];
    if (!isKnownVersion(m_version))
        corrupt(QStringLiteral("neznámá verze 0x%1").arg(m_version, 2, 16, QLatin1Char('0')));
    const bool vfp = isVfpVersion(m_version);
    m_lastUpdate = headerDate(h + 1);
    m_recordCount = qFromLittleEndian<quint32>(h + 4);
    m_headerLength = headerLength;
    m_recordLength = qFromLittleEndian<quint16>(h + 10);
    m_tableFlags = h[28];
    m_codePageMark = h[29];
    m_codePage = CodePage::forMark(m_codePageMark);
    if (!m_codePage)
        corrupt(QStringLiteral("kódová stránka se značkou 0x%1 není podporována")
                    .arg(m_codePageMark, 2, 16, QLatin1Char('0')));
    if (m_recordLength < 1)
        corrupt(QStringLiteral("délka záznamu je nulová"));

    m_fields.clear();
    int pos = 32;
    // Field data starts at 1, because byte 0 of a record is its deletion mark.
    int offset = 1;
    int terminator = -1;
    while (pos < headerLength) {
        // The descriptors end at the byte 0x0D. Without it the loop stops at the end of the
        // header, or where less than a whole descriptor is left, and the check below refuses the
        // table.
        if (h[pos] == 0x0D) {
            terminator = pos;
            break;
        }
        if (pos + 32 > headerLength)
            break;
        const uchar* d = h + pos;
        FieldDef f;
        int nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        f.name = QString::fromLatin1(reinterpret_cast<const char*>(d), nameLen).trimmed().toUpper();
        f.type = char(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        if (f.type == 'C' && f.decimals != 0) { // long character fields of other writers
            // The decimals byte serves as the high byte of the width: width 44 with decimals 1
            // means 44 + 256 = 300 characters.
            f.width += 256 * f.decimals;
            f.decimals = 0;
        }
        if (vfp) {
            f.flags = d[18];
            f.autoIncNext = qFromLittleEndian<quint32>(d + 19);
            f.autoIncStep = d[23];
        }
        if (!isKnownType(f.type))
            corrupt(QStringLiteral("pole %1 má neznámý typ '%2'").arg(f.name, QChar::fromLatin1(f.type)));
        if (f.name.isEmpty())
            corrupt(QStringLiteral("pole %1 nemá jméno").arg(m_fields.size() + 1));
        int fixed = 0;
        switch (f.type) {
        case 'D':
        case 'B':
        case 'Y':
        case 'T': fixed = 8; break;
        case 'I': fixed = 4; break;
        case 'L': fixed = 1; break;
        case 'M':
        case 'G':
        case 'W':
        case 'P':
            if (f.width != 4 && f.width != 10)
                corrupt(QStringLiteral("pole memo %1 má šířku %2").arg(f.name).arg(f.width));
            break;
        case 'N':
        case 'F':
            // parseNumeric counts on this limit of 32 when it chooses its integer sizes.
            if (f.width > 32 || f.decimals > f.width)
                corrupt(QStringLiteral("číselné pole %1 má šířku %2 a %3 desetinných míst")
                            .arg(f.name)
                            .arg(f.width)
                            .arg(f.decimals));
            break;
        default: break;
        }
        if (fixed && f.width != fixed)
            corrupt(QStringLiteral("pole %1 typu %2 má šířku %3").arg(f.name, QChar::fromLatin1(f.type)).arg(f.width));
        if (f.width < 1)
            corrupt(QStringLiteral("pole %1 má nulovou šířku").arg(f.name));
        if (f.type == '0')
            f.flags |= FieldDef::SystemFlag;
        f.offset = offset;
        // Offsets are summed from the widths; the displacement stored in a descriptor is not
        // consulted. A record longer than its fields is accepted, but no field may reach past its
        // end, since value reads the buffer without further checks.
        offset += f.width;
        if (offset > m_recordLength)
            corrupt(QStringLiteral("pole přesahují délku záznamu %1").arg(m_recordLength));
        m_fields.push_back(std::move(f));
        pos += 32;
    }
    if (terminator < 0)
        corrupt(QStringLiteral("chybí konec popisu polí"));
    if (m_fields.empty())
        corrupt(QStringLiteral("tabulka nemá žádné pole"));
    if (vfp) {
        m_backlinkOffset = terminator + 1;
        // A shorter header leaves a smaller area, possibly of size 0, and backlink and setBacklink
        // keep to it.
        m_backlinkSize = std::min(kBacklinkSize, headerLength - m_backlinkOffset);
    } else {
        m_backlinkOffset = -1;
        m_backlinkSize = 0;
    }

    // Null and length bits, in descriptor order; the system fields come last.
    m_nullFlagsOffset = -1;
    int nullFlagsWidth = 0;
    m_userFieldCount = 0;
    // Bit numbers are not stored in the file but follow from field order, the length bit of a
    // field before its null bit. A nullable V field followed by a nullable C field gives V length
    // 0 and null 1, and C null 2.
    int bits = 0;
    for (FieldDef& f : m_fields) {
        f.nullBit = -1;
        f.lengthBit = -1;
        if (f.type == '0') {
            if (m_nullFlagsOffset >= 0)
                corrupt(QStringLiteral("více polí _NullFlags"));
            m_nullFlagsOffset = f.offset;
            nullFlagsWidth = f.width;
            continue;
        }
        if (f.system())
            continue;
        // With this check and the one for other system fields, user fields occupy the indexes from
        // 0 up to m_userFieldCount - 1.
        if (m_nullFlagsOffset >= 0)
            corrupt(QStringLiteral("pole %1 leží za polem _NullFlags").arg(f.name));
        ++m_userFieldCount;
        if (f.isVariable() && vfp)
            f.lengthBit = bits++;
        if (f.nullable() && vfp)
            f.nullBit = bits++;
    }
    // Without a _NullFlags field the width is 0, so a table that needs even one bit is refused.
    // bitSet and setNullBit therefore never work with an offset of -1 for a field that has a bit.
    if (bits > 0 && bits > nullFlagsWidth * 8)
        corrupt(QStringLiteral("pole _NullFlags je příliš krátké pro %1 příznaků").arg(bits));
    // System fields other than _NullFlags are not offered either; keep user fields first.
    for (size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (m_fields[i].system() && !m_fields[i + 1].system())
            corrupt(QStringLiteral("systémové pole %1 není na konci").arg(m_fields[i].name));
    }

    // Computed in 64 bits, since count times record length can exceed 32. Bytes beyond the last
    // counted record are allowed: they are the end mark, or records whose count is not written
    // yet.
    const qint64 needed = qint64(m_headerLength) + qint64(m_recordCount) * m_recordLength;
    if (needed > fileSize)
        throw Error(err::TableCorrupt,
                    QStringLiteral("Tabulka %1 je poškozená: hlavička uvádí %2 záznamů, soubor jich obsahuje jen %3.")
                        .arg(fileLabel())
                        .arg(m_recordCount)
                        .arg((fileSize - m_headerLength) / m_recordLength));
}

void DbfTable::openMemo()
{
    // Dropped first, so that a reopened table never keeps the memo file of its previous state.
    m_memo.reset();
    bool needs = false;
    for (const FieldDef& f : m_fields)
        needs = needs || f.isMemo();
    if (!needs)
        return;
    // Versions 0x83 and 0x03 use the DBT format and the others FPT. The memo file is writable in
    // every mode but read-only.
    const bool dbt = m_version == 0x83 || m_version == 0x03;
    const QString memoPath = memoFileFor(m_path, dbt);
    m_memo = MemoFile::open(memoPath, dbt ? MemoFile::Format::Dbt : MemoFile::Format::Fpt, m_mode != Mode::ReadOnly);
}

quint32 DbfTable::refreshHeader()
{
    // Only what others change in a table they share: count, date, flags, autoincrement values.
    // The descriptors stay the same objects, so references to them stay good.
    const QByteArray head = readHeaderBytes();
    const uchar* h = reinterpret_cast<const uchar*>(head.constData());
    // A different header length, version or record length means the table was restructured, and
    // the offsets held in memory would no longer fit the records.
    if (head.size() != m_headerLength || h[0] != m_version || qFromLittleEndian<quint16>(h + 10) != m_recordLength)
        corrupt(QStringLiteral("hlavička se změnila"));
    const quint32 count = qFromLittleEndian<quint32>(h + 4);
    const qint64 size = m_store.size();
    if (qint64(m_headerLength) + qint64(count) * m_recordLength > size)
        throw Error(err::TableCorrupt,
                    QStringLiteral("Tabulka %1 je poškozená: hlavička uvádí %2 záznamů, soubor jich obsahuje jen %3.")
                        .arg(fileLabel())
                        .arg(count)
                        .arg((size - m_headerLength) / m_recordLength));
    // Assigned only after the size check, so a refused header leaves the old count in place.
    m_recordCount = count;
    m_lastUpdate = headerDate(h + 1);
    m_tableFlags = h[28];
    if (isVfp()) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            // Index i addresses the same descriptor as before, because the header length was found
            // unchanged.
            const uchar* d = h + 32 + 32 * i;
            m_fields[i].autoIncNext = qFromLittleEndian<quint32>(d + 19);
            m_fields[i].autoIncStep = d[23];
        }
    }
    return m_recordCount;
}

quint32 DbfTable::readCountFromDisk() const
{
    // Reads bytes 4 to 7 of the header and leaves m_recordCount alone; the caller decides whether
    // to adopt the number.
    uchar b[4];
    if (readAt(4, reinterpret_cast<char*>(b), 4) != 4)
        corrupt(QStringLiteral("hlavička je zkrácená"));
    return qFromLittleEndian<quint32>(b);
}

QString DbfTable::backlink() const
{
    if (m_backlinkOffset < 0 || m_backlinkSize <= 0)
        return {};
    QByteArray b(m_backlinkSize, Qt::Uninitialized);
    if (readAt(m_backlinkOffset, b.data(), b.size()) != b.size())
        corrupt(QStringLiteral("hlavička je zkrácená"));
    // The path ends at the first NUL, or fills the whole area when there is none.
    const qsizetype end = b.indexOf('\0');
    if (end >= 0)
        b.truncate(end);
    return m_codePage->decode(b.constData(), b.size());
}

void DbfTable::setBacklink(const QString& relativePath)
{
    requireWritable("změnit odkaz na databázi");
    if (m_backlinkOffset < 0)
        throw Error(err::NotSupported,
                    QStringLiteral("Tabulka %1 této verze nemá odkaz na databázi.").arg(fileLabel()));
    const QByteArray enc = m_codePage->encode(relativePath);
    if (enc.size() > m_backlinkSize)
        throw Error(err::InvalidPath,
                    QStringLiteral("Cesta k databázi %1 je delší než %2 znaků.").arg(relativePath).arg(m_backlinkSize));
    // The whole area is written, padded with NULs, so that nothing of a longer old path remains
    // behind a shorter new one.
    QByteArray b(m_backlinkSize, '\0');
    std::memcpy(b.data(), enc.constData(), size_t(enc.size()));
    writeAt(m_backlinkOffset, b.constData(), b.size());
}

void DbfTable::setStructuralIndex(bool on)
{
    requireWritable("změnit příznak indexu");
    // Changes bit 0x01 of the table flags and keeps the other bits as last read from the header.
    // The copy in memory follows only after the write has succeeded.
    const quint8 flags = on ? (m_tableFlags | 0x01) : (m_tableFlags & ~0x01);
    const char b = char(flags);
    writeAt(28, &b, 1);
    m_tableFlags = flags;
}

int DbfTable::fieldIndex(QStringView name) const
{
    const QStringView n = name.trimmed();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[size_t(i)];
        // System fields such as _NullFlags are never found by name, so callers cannot address them
        // by accident.
        if (!f.system() && n.compare(f.name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// File access

qint64 DbfTable::readAt(qint64 offset, char* data, qint64 size) const
{
    // One positioned read: a list walks records in index order, a seek and a read each cost a
    // system call.
    return m_store.read(offset, data, size);
}

void DbfTable::writeAt(qint64 offset, const char* data, qint64 size)
{
    // Counted before the write, so a write that fails halfway still makes cached data look
    // outdated.
    noteChange();
    m_store.write(offset, data, size);
}

void DbfTable::writeAt(qint64 offset, QByteArray&& data)
{
    noteChange();
    m_store.write(offset, std::move(data));
}

void DbfTable::requireWritable(const char* what) const
{
    if (m_mode == Mode::ReadOnly)
        throw Error(err::TableReadOnly, QStringLiteral("Tabulka %1 je otevřena jen pro čtení, nelze %2.")
                                            .arg(fileLabel(), QString::fromUtf8(what)));
}

void DbfTable::requireExclusive(const char* what) const
{
    // Checked first, so that a read-only table reports that it is read-only and not that it needs
    // exclusive use.
    requireWritable(what);
    if (m_mode != Mode::Exclusive)
        throw Error(err::FileInUse, QStringLiteral("Tabulka %1 musí být otevřena výlučně, aby šlo %2.")
                                        .arg(fileLabel(), QString::fromUtf8(what)));
}

void DbfTable::noteChange()
{
    // m_changes covers this object's writes. The process-wide counter is raised as well unless the
    // table is exclusive, so that other objects on the same file notice.
    ++m_changes;
    if (m_mode != Mode::Exclusive)
        g_sharedChanges.fetch_add(1, std::memory_order_relaxed);
}

quint64 DbfTable::changeStamp() const
{
    // An exclusive file is this object's alone; any other may be written through another object.
    return m_changes + (m_mode == Mode::Exclusive ? 0 : g_sharedChanges.load(std::memory_order_relaxed));
}

void DbfTable::setClockForTests(qint64 (*msecsSinceEpoch)()) { g_clock = msecsSinceEpoch; }

void DbfTable::writeDate()
{
    const QDate day = today();
    // 7 March 2025 is stored as the bytes 25, 3, 7.
    const uchar b[3] = {uchar(day.year() % 100), uchar(day.month()), uchar(day.day())};
    writeAt(1, reinterpret_cast<const char*>(b), 3);
    m_lastUpdate = day;
    // Lets writeRecord skip the date for the rest of the day.
    m_dateWritten = day;
}

void DbfTable::writeCountAndDate() { putCountAndDate(m_recordCount, today()); }

void DbfTable::putCountAndDate(quint32 count, QDate date)
{
    // Date and count are neighbours in the header, bytes 1 to 3 and 4 to 7, so one write of seven
    // bytes keeps them together. The members change only once it has succeeded.
    uchar b[7];
    b[0] = uchar(date.year() % 100);
    b[1] = uchar(date.month());
    b[2] = uchar(date.day());
    qToLittleEndian<quint32>(count, b + 3);
    writeAt(1, reinterpret_cast<const char*>(b), 7);
    m_recordCount = count;
    m_lastUpdate = date;
    m_dateWritten = date;
}

void DbfTable::restoreCountAndDate(quint32 count, QDate date)
{
    putCountAndDate(count, date.isValid() ? date : today());
    // The restored date may be an old one, so the next writeRecord has to write today's date
    // again.
    m_dateWritten = QDate();
}

void DbfTable::forgetWrites()
{
    // Raises the stamp even though nothing is written here, because what was read or written
    // earlier can no longer be relied on. The count and date in memory are then replaced by those
    // on disk.
    noteChange();
    m_dateWritten = QDate();
    refreshHeader();
}

void DbfTable::flushHeader()
{
    requireWritable("zapsat hlavičku");
    // Writes the count held in memory, so in a shared table it must be up to date before this is
    // called.
    writeCountAndDate();
}

// ---------------------------------------------------------------------------------------------
// Records

void DbfTable::readRecord(quint32 recno, char* buffer) const
{
    // Record numbers start at 1. The check uses the count in memory, so a record that another user
    // has appended is out of range until refreshHeader has run.
    if (recno < 1 || recno > m_recordCount)
        throw Error(err::RecordOutOfRange, QStringLiteral("Záznam %1 tabulky %2 je mimo rozsah (1 až %3).")
                                               .arg(recno)
                                               .arg(fileLabel())
                                               .arg(m_recordCount));
    // With a header of 392 bytes and records of 50, record 3 starts at 392 + 2 * 50 = 492. The
    // product is taken in 64 bits, as large tables pass 4 GB.
    const qint64 at = qint64(m_headerLength) + qint64(recno - 1) * m_recordLength;
    if (readAt(at, buffer, m_recordLength) != m_recordLength)
        throw Error(
            err::TableCorrupt,
            QStringLiteral("Tabulka %1 je poškozená: soubor končí uvnitř záznamu %2.").arg(fileLabel()).arg(recno));
}

QByteArray DbfTable::readRecord(quint32 recno) const
{
    QByteArray b(m_recordLength, Qt::Uninitialized);
    readRecord(recno, b.data());
    return b;
}

void DbfTable::writeRecord(quint32 recno, const char* buffer)
{
    requireWritable("zapsat záznam");
    if (recno < 1 || recno > m_recordCount)
        throw Error(err::RecordOutOfRange, QStringLiteral("Záznam %1 tabulky %2 je mimo rozsah (1 až %3).")
                                               .arg(recno)
                                               .arg(fileLabel())
                                               .arg(m_recordCount));
    // The buffer must hold a complete record, deletion mark included; nothing in it is checked or
    // converted here.
    writeAt(qint64(m_headerLength) + qint64(recno - 1) * m_recordLength, buffer, m_recordLength);
    // Only the date: the count belongs to whoever holds the header lock, and ours may be stale.
    // Once a day at most, so a table kept open past midnight is dated by its last write.
    if (m_dateWritten != today())
        writeDate();
}

quint32 DbfTable::appendRecord(const char* buffer) { return appendRecords(buffer, 1); }

qint64 DbfTable::appendOffset(quint32 count)
{
    requireWritable("přidat záznam");
    // Others may have appended since, and an old count would put the new record on top of theirs.
    // The caller has to hold the header lock from here until the new count is written.
    if (m_mode == Mode::Shared)
        m_recordCount = readCountFromDisk();
    // Subtracting from the maximum avoids the overflow that adding the two counts could cause.
    if (std::numeric_limits<quint32>::max() - m_recordCount < count)
        throw Error(err::WriteFailed, QStringLiteral("Tabulka %1 je plná.").arg(fileLabel()));
    return qint64(m_headerLength) + qint64(m_recordCount) * m_recordLength;
}

quint32 DbfTable::appendRecords(const char* buffer, quint32 count)
{
    // The records go to the file before the count. Until the header is updated, readers see the
    // old count and take the new bytes for spare data at the end, which parseHeader allows.
    const qint64 at = appendOffset(count);
    if (count == 0)
        return m_recordCount;
    const qint64 bytes = qint64(count) * m_recordLength;
    if (count == 1) {
        // One record and its end mark go out in a single write. The record lands on the old end
        // mark, which sits just after the last record.
        QByteArray b(bytes + 1, Qt::Uninitialized);
        std::memcpy(b.data(), buffer, size_t(bytes));
        b[bytes] = kEof;
        writeAt(at, b.constData(), b.size());
    } else {
        // Many records are not copied once more for the end-of-file byte.
        writeAt(at, buffer, bytes);
        writeAt(at + bytes, &kEof, 1);
    }
    m_recordCount += count;
    writeCountAndDate();
    // The new count is also the number of the last record appended.
    return m_recordCount;
}

quint32 DbfTable::appendRecords(QByteArray&& records, quint32 count)
{
    // The caller leaves one spare byte at the end for the end mark. The buffer can then be handed
    // on whole, without a copy.
    if (qint64(records.size()) != qint64(count) * m_recordLength + 1)
        throw Error(err::WriteFailed, QStringLiteral("Záznamy pro tabulku %1 mají chybnou délku.").arg(fileLabel()));
    const qint64 at = appendOffset(count);
    if (count == 0)
        return m_recordCount;
    records[records.size() - 1] = kEof;
    writeAt(at, std::move(records));
    m_recordCount += count;
    writeCountAndDate();
    return m_recordCount;
}

QByteArray DbfTable::blankRecord() const
{
    // The blanks also cover byte 0, which marks the record as not deleted.
    QByteArray b(m_recordLength, ' ');
    char* r = b.data();
    for (const FieldDef& f : m_fields)
        putBlank(f, r + f.offset, memoPointersBinary(f));
    // A second loop is needed because the first one zeroes the _NullFlags field, which lies after
    // the user fields. Bits set in the same pass would be wiped again.
    for (const FieldDef& f : m_fields) {
        if (f.lengthBit >= 0) {
            r[f.offset + f.width - 1] = 0; // an empty varchar: length 0
            setNullBit(r, f.lengthBit, true);
        }
        // Nullable fields start out as .NULL.; setValue clears the bit when a value arrives.
        if (f.nullBit >= 0)
            setNullBit(r, f.nullBit, true);
    }
    return b;
}

qint32 DbfTable::takeAutoIncrement(int field)
{
    requireWritable("zvýšit automatické číslo");
    FieldDef& f = m_fields.at(size_t(field));
    if (!f.autoIncrement() || !isVfp())
        throw Error(err::FunctionArgument, QStringLiteral("Pole %1 není automaticky číslované.").arg(f.name));
    // The counter is taken from disk and not from memory, since other users may have advanced it:
    // the next value is at byte 19 of the descriptor and the step in the byte after its four. No
    // lock is taken here, so in a shared table the caller has to keep others out.
    const qint64 at = 32 + 32 * qint64(field) + 19;
    uchar d[5];
    if (readAt(at, reinterpret_cast<char*>(d), 5) != 5)
        corrupt(QStringLiteral("hlavička je zkrácená"));
    const quint32 next = qFromLittleEndian<quint32>(d);
    const quint8 step = d[4];
    // With next 41 and step 1 the caller gets 41 and the file holds 42. Only the four bytes of the
    // counter are written back.
    qToLittleEndian<quint32>(next + step, d);
    writeAt(at, reinterpret_cast<const char*>(d), 4);
    f.autoIncNext = next + step;
    f.autoIncStep = step;
    return qint32(next);
}

bool DbfTable::bitSet(const char* record, int bit) const
{
    // Bits count from the lowest of each byte: bit 10 is bit 2 of the second byte. Callers must
    // check that the field has a bit at all, as -1 stands for none.
    return (uchar(record[m_nullFlagsOffset + (bit >> 3)]) >> (bit & 7)) & 1;
}

void DbfTable::setNullBit(char* record, int bit, bool on) const
{
    char& byte = record[m_nullFlagsOffset + (bit >> 3)];
    if (on)
        byte = char(uchar(byte) | (1u << (bit & 7)));
    else
        byte = char(uchar(byte) & ~(1u << (bit & 7)));
}

bool DbfTable::isNull(const char* record, int field) const
{
    const FieldDef& f = m_fields[size_t(field)];
    return f.nullBit >= 0 && bitSet(record, f.nullBit);
}

quint32 DbfTable::memoPointer(const char* record, int field) const
{
    const FieldDef& f = m_fields[size_t(field)];
    const char* p = record + f.offset;
    if (memoPointersBinary(f))
        return qFromLittleEndian<quint32>(p);
    // The text form is a decimal number padded with blanks: "        42" gives block 42. An empty
    // field gives 0, which means no memo.
    quint64 v = 0;
    for (int i = 0; i < f.width; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            v = v * 10 + quint64(p[i] - '0');
        else if (p[i] != ' ' && p[i] != '\0')
            break;
    }
    // A ten-digit field can hold more than 32 bits. Such a pointer becomes the largest block
    // number instead of wrapping round to some other memo.
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : quint32(v);
}

void DbfTable::setMemoPointer(char* record, int field, quint32 block) const
{
    const FieldDef& f = m_fields[size_t(field)];
    char* p = record + f.offset;
    if (memoPointersBinary(f)) {
        qToLittleEndian<quint32>(block, p);
        return;
    }
    std::memset(p, ' ', size_t(f.width));
    // No memo is stored as blanks, not as a zero. Other numbers are aligned to the right; the
    // largest one has ten digits and just fills a ten-byte field.
    if (block == 0)
        return;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%u", block);
    std::memcpy(p + f.width - n, digits, size_t(n));
}

// ---------------------------------------------------------------------------------------------
// Values

Value DbfTable::value(const char* record, int field) const
{
    const FieldDef& f = m_fields[size_t(field)];
    // Tested before the data is looked at, because the bytes of a null field are mere filler. The
    // null still carries the field's type.
    if (f.nullBit >= 0 && bitSet(record, f.nullBit))
        return Value::null(f.valueType());
    const char* p = record + f.offset;
    switch (f.type) {
    case 'C': return f.binary() ? Value(latin1Bytes(p, f.width)) : Value(m_codePage->decode(p, f.width));
    case 'V':
    case 'Q': {
        int len = f.width;
        // When the length bit is set, the last byte of the field holds the length: width 10 with 3
        // in the last byte gives three characters. The minimum keeps a damaged length byte inside
        // the field.
        if (f.lengthBit >= 0 && bitSet(record, f.lengthBit))
            len = std::min(int(uchar(p[f.width - 1])), f.width - 1);
        if (f.type == 'Q')
            return Value::binary(QByteArray(p, len));
        return f.binary() ? Value(latin1Bytes(p, len)) : Value(m_codePage->decode(p, len));
    }
    case 'N':
    case 'F': return Value(parseNumeric(p, f.width, f.decimals));
    case 'D': {
        int y = 0, m = 0, d = 0;
        for (int i = 0; i < 8; ++i) {
            const char c = p[i];
            // A single character that is no digit makes the whole date empty, which covers blank
            // dates as well.
            if (c < '0' || c > '9')
                return Value::date(QDate());
            (i < 4 ? y : i < 6 ? m : d) = (i < 4 ? y : i < 6 ? m : d) * 10 + (c - '0');
        }
        return Value::date(QDate(y, m, d)); // an impossible date reads as empty
    }
    case 'L':
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return Value::logical(true);
        case 'F':
        case 'f':
        case 'N':
        case 'n': return Value::logical(false);
        // A blank, or any other character, is neither true nor false and stays distinct from both.
        default: return Value::emptyLogical();
        }
    case 'I': return Value::integer(qFromLittleEndian<qint32>(p));
    case 'B': {
        double d;
        // Goes through an integer so that the byte order is handled, and through memcpy because
        // the field need not be aligned for a double.
        const quint64 bits = qFromLittleEndian<quint64>(p);
        std::memcpy(&d, &bits, sizeof d);
        return Value::dbl(d);
    }
    case 'Y': return Value::currency(qFromLittleEndian<qint64>(p));
    case 'T': {
        if (std::memcmp(p, "        ", 8) == 0)
            return Value::dateTime({});
        DateTime dt{qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4)};
        // The field holds a Julian day and the milliseconds since midnight, of which a day has
        // 86400000. Parts out of range make the value empty.
        if (dt.julianDay <= 0 || dt.msecs < 0 || dt.msecs >= 86400000)
            dt = {};
        return Value::dateTime(dt);
    }
    case 'M':
    case 'G':
    case 'W':
    case 'P': {
        const quint32 block = memoPointer(record, field);
        QByteArray data;
        if (block != 0) {
            if (!m_memo)
                throw Error(err::MemoFileMissing, QStringLiteral("Tabulka %1 nemá soubor memo.").arg(fileLabel()));
            data = m_memo->read(block);
        }
        // Text memos are decoded with the table's code page. Binary memos and the other memo types
        // keep their bytes as they are.
        if (f.type == 'M' && !f.binary())
            return Value(m_codePage->decode(data.constData(), data.size()));
        return Value::binary(std::move(data));
    }
    default: // the system field
        return Value::binary(QByteArray(p, f.width));
    }
}

void DbfTable::value(const char* record, int field, Value& out) const
{
    // If out already holds text, its string is refilled in place, which saves an allocation for
    // each row of a scan. For nulls and other types text() declines and the general path replaces
    // out.
    if (QString* s = out.editableText())
        if (text(record, field, *s))
            return;
    out = value(record, field);
}

bool DbfTable::text(const char* record, int field, QString& out) const
{
    const FieldDef& f = m_fields[size_t(field)];
    // On false, out has not been touched, so the caller can still use the general path.
    if ((f.type != 'C' && f.type != 'V') || (f.nullBit >= 0 && bitSet(record, f.nullBit)))
        return false;
    const char* p = record + f.offset;
    int len = f.width;
    if (f.lengthBit >= 0 && bitSet(record, f.lengthBit))
        len = std::min(int(uchar(p[f.width - 1])), f.width - 1);
    if (f.binary())
        out = QString::fromLatin1(p, len);
    else
        m_codePage->decode(p, len, out);
    return true;
}

void DbfTable::checkValue(int field, const Value& v) const
{
    // Answers whether setValue could store the value, by throwing if not, and changes nothing.
    // Text that is too long passes: setValue cuts it to the field's width.
    const FieldDef& f = m_fields.at(size_t(field));
    if (f.system())
        throw Error(err::FieldNotFound, QStringLiteral("Pole %1 je systémové a nelze do něj zapisovat.").arg(f.name));
    if (v.isNull()) {
        // A null bit exists only in nullable fields of the VFP versions, so elsewhere a null is
        // refused.
        if (f.nullBit < 0)
            throw Error(err::NullNotAllowed, QStringLiteral("Pole %1 nepřijímá hodnotu .NULL.").arg(f.name));
        return;
    }
    auto mismatch = [&]() {
        return Error(err::DataTypeMismatch, QStringLiteral("Pole %1 (typ %2) nepřijme hodnotu typu %3.")
                                                .arg(f.name, QChar::fromLatin1(f.type), typeName(v.type())));
    };
    auto overflow = [&](const QString& text) {
        return Error(err::NumericOverflow, QStringLiteral("Číslo %1 se nevejde do pole %2 (%3 %4,%5).")
                                               .arg(text, f.name, QChar::fromLatin1(f.type))
                                               .arg(f.width)
                                               .arg(f.decimals));
    };
    const Value::Type t = v.type();
    switch (f.type) {
    case 'C':
    case 'V':
        if (t != Value::Type::Character)
            throw mismatch();
        return;
    case 'M':
    case 'G':
    case 'W':
    case 'P':
    case 'Q':
        if (t != Value::Type::Character && t != Value::Type::Binary)
            throw mismatch();
        return;
    case 'N':
    case 'F': {
        if (!v.isNumber())
            throw mismatch();
        // Infinity and NaN have no decimal form, so they are caught before toDecimal is called.
        if (t == Value::Type::Double && !std::isfinite(v.toDouble()))
            throw overflow(QString::number(v.toDouble()));
        const Decimal d = v.toDecimal();
        if (!d.formatField(f.width, f.decimals))
            throw overflow(d.toQString());
        return;
    }
    case 'I': {
        if (!v.isNumber())
            throw mismatch();
        if (t == Value::Type::Integer)
            return;
        if (t == Value::Type::Double && !std::isfinite(v.toDouble()))
            throw overflow(QString::number(v.toDouble()));
        // The range is tested after rounding, as setValue stores the rounded number: 2147483647.4
        // fits and 2147483647.6 does not.
        const Decimal d = v.toDecimal().round(0);
        if (d < Decimal(std::numeric_limits<qint32>::min()) || d > Decimal(std::numeric_limits<qint32>::max()))
            throw overflow(d.toQString());
        return;
    }
    case 'B':
        if (!v.isNumber())
            throw mismatch();
        return;
    case 'Y': {
        if (!v.isNumber())
            throw mismatch();
        if (t == Value::Type::Currency)
            return;
        if (t == Value::Type::Double && !std::isfinite(v.toDouble()))
            throw overflow(QString::number(v.toDouble()));
        // Currency is a 64-bit count of ten-thousandths, so the limit applies to the mantissa at
        // scale 4.
        const Decimal d = v.toDecimal().withScale(4);
        if (d.mantissa() < std::numeric_limits<qint64>::min() || d.mantissa() > std::numeric_limits<qint64>::max())
            throw overflow(d.toQString());
        return;
    }
    case 'D':
    case 'T':
        if (t != Value::Type::Date && t != Value::Type::DateTime)
            throw mismatch();
        // The field has four digits for the year, and setValue would drop a fifth.
        if (f.type == 'D' && t == Value::Type::Date && v.toDate().isValid() &&
            (v.toDate().year() < 1 || v.toDate().year() > 9999))
            throw Error(
                err::DataTypeMismatch,
                QStringLiteral("Datum %1 nelze uložit do pole %2.").arg(v.toDate().toString(Qt::ISODate), f.name));
        return;
    case 'L':
        if (t != Value::Type::Logical)
            throw mismatch();
        return;
    default: throw mismatch();
    }
}

void DbfTable::setValue(char* record, int field, const Value& v)
{
    const FieldDef& f = m_fields[size_t(field)];
    // A number is formatted once, straight into the field: the check that it fits is the same
    // formatting.
    bool numberWritten = false;
    // Doubles take the other path, because only checkValue catches infinity and NaN before the
    // conversion to decimal.
    if ((f.type == 'N' || f.type == 'F') && !v.isNull() && v.type() != Value::Type::Double && v.isNumber()) {
        if (!v.toDecimal().formatFieldInto(f.width, f.decimals, record + f.offset))
            checkValue(field, v); // throws the overflow
        numberWritten = true;
    } else {
        checkValue(field, v);
    }
    char* p = record + f.offset;

    // Memos are handled before the general null case, because for them a null also has to clear
    // the block pointer.
    if (f.isMemo()) {
        QByteArray data;
        if (!v.isNull()) {
            if (v.type() == Value::Type::Binary)
                data = v.toBinary();
            else if (f.binary() || f.type != 'M')
                data = v.toString().toLatin1();
            else
                data = m_codePage->encode(v.toString());
        }
        // Null and empty memos keep block 0 and write nothing to the memo file.
        quint32 block = 0;
        if (!data.isEmpty()) {
            requireWritable("zapsat memo");
            if (!m_memo)
                throw Error(err::MemoFileMissing, QStringLiteral("Tabulka %1 nemá soubor memo.").arg(fileLabel()));
            const quint32 type = f.type == 'M' ? MemoFile::Text : f.type == 'G' ? MemoFile::Object : MemoFile::Picture;
            block = m_memo->write(data, type, memoPointer(record, field));
        }
        // The pointer is set after the memo data has been written, so if that write throws, the
        // record still points at the old block. The record itself is only a buffer until
        // writeRecord or appendRecords stores it.
        setMemoPointer(record, field, block);
        if (f.nullBit >= 0)
            setNullBit(record, f.nullBit, v.isNull());
        return;
    }

    if (v.isNull()) {
        // The flag concerns memo pointers alone, and memo fields have already returned above.
        putBlank(f, p, false);
        if (f.lengthBit >= 0) {
            p[f.width - 1] = 0;
            setNullBit(record, f.lengthBit, true);
        }
        // The field is sure to have a null bit here: a null value went through checkValue, which
        // refuses it otherwise.
        setNullBit(record, f.nullBit, true);
        return;
    }
    if (f.nullBit >= 0)
        setNullBit(record, f.nullBit, false);

    switch (f.type) {
    case 'C': {
        const QString& s = v.toString();
        // Longer text is cut without an error and shorter text is padded with blanks. The text is
        // cut before encoding, which works because each UTF-16 unit becomes one byte.
        const qsizetype n = std::min<qsizetype>(s.size(), f.width);
        if (f.binary()) {
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = s.at(i).unicode();
                p[i] = c < 256 ? char(c) : '?';
            }
        } else {
            m_codePage->encode(QStringView(s).left(n), p, n);
        }
        std::memset(p + n, ' ', size_t(f.width - n));
        break;
    }
    case 'V':
    case 'Q': {
        QByteArray bytes;
        if (v.type() == Value::Type::Binary)
            bytes = v.toBinary();
        else if (f.type == 'Q' || f.binary())
            bytes = v.toString().toLatin1();
        else
            bytes = m_codePage->encode(v.toString());
        const int n = int(std::min<qsizetype>(bytes.size(), f.width));
        std::memcpy(p, bytes.constData(), size_t(n));
        std::memset(p + n, f.type == 'Q' ? 0 : ' ', size_t(f.width - n));
        // A value shorter than the field puts its length in the last byte and sets the length bit;
        // one that fills the field uses that byte for data and clears the bit. In width 10, "abc"
        // stores 3 in byte 9, and ten characters store no length.
        const bool shorter = n < f.width;
        if (shorter)
            p[f.width - 1] = char(n);
        if (f.lengthBit >= 0)
            setNullBit(record, f.lengthBit, shorter);
        break;
    }
    case 'N':
    case 'F': {
        // Only doubles get here. checkValue has already formatted the number successfully, so the
        // result is present and exactly as wide as the field.
        if (!numberWritten) {
            const std::string s = *v.toDecimal().formatField(f.width, f.decimals);
            std::memcpy(p, s.data(), size_t(f.width));
        }
        break;
    }
    case 'I': {
        // Other number types are rounded the same way checkValue rounded them, so the result is
        // known to fit.
        const qint32 i = v.type() == Value::Type::Integer ? v.toInt() : qint32(v.toDecimal().round(0).toInt64());
        qToLittleEndian<qint32>(i, p);
        break;
    }
    case 'B': {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        qToLittleEndian<quint64>(bits, p);
        break;
    }
    case 'Y': {
        // The stored integer counts ten-thousandths: 12.5 becomes 125000.
        const qint64 c =
            v.type() == Value::Type::Currency ? v.toCurrency() : qint64(v.toDecimal().withScale(4).mantissa());
        qToLittleEndian<qint64>(c, p);
        break;
    }
    case 'D': {
        // A DateTime loses its time of day here.
        const QDate d = v.type() == Value::Type::Date ? v.toDate() : v.toDateTime().toQDateTime().date();
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
        } else {
            int y = 0, m = 0, day = 0;
            d.getDate(&y, &m, &day);
            // Writes the year from its last digit to the first, with leading zeros: 2025-03-07
            // becomes "20250307".
            for (int i = 3; i >= 0; --i, y /= 10)
                p[i] = char('0' + y % 10);
            p[4] = char('0' + m / 10);
            p[5] = char('0' + m % 10);
            p[6] = char('0' + day / 10);
            p[7] = char('0' + day % 10);
        }
        break;
    }
    case 'T': {
        DateTime dt;
        // A plain date becomes midnight of its Julian day; 2000-01-01 is stored as day 2451545
        // with 0 milliseconds.
        if (v.type() == Value::Type::DateTime)
            dt = v.toDateTime();
        else if (v.toDate().isValid())
            dt = {qint32(v.toDate().toJulianDay()), 0};
        qToLittleEndian<qint32>(dt.julianDay, p);
        qToLittleEndian<qint32>(dt.msecs, p + 4);
        break;
    }
    case 'L': p[0] = v.isEmptyLogical() ? ' ' : (v.toBool() ? 'T' : 'F'); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Creating

std::unique_ptr<DbfTable> DbfTable::create(const QString& path, const std::vector<FieldDef>& input,
                                           const DbfCreateOptions& options)
{
    const QString name = QFileInfo(path).fileName();
    auto bad = [&](const QString& what) {
        return Error(err::NotATable, QStringLiteral("Tabulku %1 nelze vytvořit: %2.").arg(name, what));
    };
    // All checks run before the target file is touched, so a refused definition leaves an existing
    // file of that name as it was.
    bool hasVar = false, hasAutoInc = false, hasMemo = false, hasNullable = false;
    for (const FieldDef& f : input) {
        hasVar = hasVar || f.isVariable() || f.type == 'W';
        hasAutoInc = hasAutoInc || f.autoIncrement();
        hasMemo = hasMemo || f.isMemo();
        hasNullable = hasNullable || f.nullable();
    }
    quint8 version = options.version;
    // Without a given version, the lowest one that can hold the fields is chosen: 0x32 for
    // variable-length and W fields, 0x31 for autoincrement, otherwise 0x30.
    if (version == 0)
        version = hasVar ? 0x32 : hasAutoInc ? 0x31 : 0x30;
    const bool vfp = isVfpVersion(version);
    if (!vfp && version != 0x03 && version != 0xF5 && version != 0xFB)
        throw Error(err::NotSupported,
                    QStringLiteral("Tabulku verze 0x%1 neumíme vytvořit.").arg(version, 2, 16, QLatin1Char('0')));
    if (version == 0x03 && hasMemo)
        throw bad(QStringLiteral("verze 0x03 nemá memo"));
    if (!CodePage::forMark(options.codePageMark))
        throw bad(QStringLiteral("kódová stránka se značkou 0x%1 není podporována")
                      .arg(options.codePageMark, 2, 16, QLatin1Char('0')));
    if (input.empty())
        throw bad(QStringLiteral("žádná pole"));

    std::vector<FieldDef> fields;
    int offset = 1;
    int bits = 0;
    for (const FieldDef& in : input) {
        FieldDef f = in;
        f.name = f.name.trimmed().toUpper();
        // The name area of a descriptor has 11 bytes, so ten characters leave room for a closing
        // NUL.
        if (f.name.isEmpty() || f.name.size() > 10)
            throw bad(QStringLiteral("jméno pole '%1' musí mít 1 až 10 znaků").arg(f.name));
        for (qsizetype i = 0; i < f.name.size(); ++i) {
            const QChar c = f.name.at(i);
            const bool ok = (c >= u'A' && c <= u'Z') || c == u'_' || (i > 0 && c >= u'0' && c <= u'9');
            if (!ok)
                throw bad(QStringLiteral("jméno pole '%1' smí obsahovat jen písmena bez diakritiky, číslice a _")
                              .arg(f.name));
        }
        for (const FieldDef& o : fields) {
            if (o.name == f.name)
                throw bad(QStringLiteral("pole %1 je uvedeno dvakrát").arg(f.name));
        }
        if (!isKnownType(f.type) || f.type == '0')
            throw bad(QStringLiteral("pole %1 má neznámý typ '%2'").arg(f.name, QChar::fromLatin1(f.type)));
        if (!vfp && std::strchr("IBYTVQW", f.type))
            throw bad(QStringLiteral("typ %1 pole %2 tato verze tabulky nezná").arg(QChar::fromLatin1(f.type), f.name));
        if (!vfp)
            f.flags = 0;
        // Other flags from the caller are dropped, above all the system flag, which would hide the
        // field and upset the order parseHeader demands.
        f.flags &= FieldDef::NullableFlag | FieldDef::BinaryFlag | FieldDef::AutoIncFlag;
        switch (f.type) {
        case 'C':
        case 'V':
        case 'Q':
            if (f.width < 1 || f.width > 254)
                throw bad(QStringLiteral("pole %1 musí mít šířku 1 až 254").arg(f.name));
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Stricter than parseHeader, which also reads fields of up to 32 from other writers.
            if (f.width < 1 || f.width > 20)
                throw bad(QStringLiteral("číselné pole %1 musí mít šířku 1 až 20").arg(f.name));
            // Decimals need room for the point and one digit before it: width 5 takes at most 3
            // decimals, as in 9.999.
            if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
                throw bad(QStringLiteral("pole %1 nemá místo pro %2 desetinných míst").arg(f.name).arg(f.decimals));
            break;
        case 'B':
            if (f.decimals < 0 || f.decimals > 18)
                throw bad(QStringLiteral("pole %1 má nepřípustný počet desetinných míst").arg(f.name));
            f.width = 8;
            break;
        case 'D':
        case 'T':
        case 'Y':
            f.width = 8;
            f.decimals = f.type == 'Y' ? 4 : 0;
            break;
        case 'L':
            f.width = 1;
            f.decimals = 0;
            break;
        case 'I':
            f.width = 4;
            f.decimals = 0;
            break;
        default: // memo types
            // Block numbers are stored as four binary bytes in the VFP versions and as ten digits
            // in the others.
            f.width = vfp ? 4 : 10;
            f.decimals = 0;
            break;
        }
        if (f.autoIncrement()) {
            if (f.type != 'I')
                throw bad(QStringLiteral("automatické číslo smí mít jen pole typu I, ne %1").arg(f.name));
            // A step or next value of 0 means the caller gave none, and both then start at 1.
            if (f.autoIncStep == 0)
                f.autoIncStep = 1;
            if (f.autoIncNext == 0)
                f.autoIncNext = 1;
        } else {
            f.autoIncNext = 0;
            f.autoIncStep = 0;
        }
        // The runtime marks its binary-stored types so; Varbinary and Blob are never translated.
        if (vfp && std::strchr("IYBTQW", f.type))
            f.flags |= FieldDef::BinaryFlag;
        f.offset = offset;
        offset += f.width;
        f.nullBit = -1;
        f.lengthBit = -1;
        // Must number the bits in the same order as parseHeader, length before null for each
        // field, because a reader derives them again from the descriptors.
        if (vfp && f.isVariable())
            f.lengthBit = bits++;
        if (vfp && f.nullable())
            f.nullBit = bits++;
        fields.push_back(std::move(f));
    }
    if (bits > 0) {
        FieldDef nf;
        nf.name = QStringLiteral("_NullFlags");
        nf.type = '0';
        // One byte for every eight bits begun: 9 bits need 2 bytes. The field comes last, after
        // all user fields, as parseHeader requires.
        nf.width = (bits + 7) / 8;
        nf.flags = FieldDef::SystemFlag | FieldDef::BinaryFlag;
        nf.offset = offset;
        offset += nf.width;
        fields.push_back(nf);
    }
    // The header stores both the record length and its own length in 16 bits, hence this limit and
    // the one below.
    if (offset > 65535)
        throw bad(QStringLiteral("záznam by byl delší než 65535 bajtů"));
    // Three fields in a VFP table without null or length bits give 32 + 96 + 1 + 263 = 392 bytes.
    const int headerLength = 32 + 32 * int(fields.size()) + 1 + (vfp ? kBacklinkSize : 0);
    if (headerLength > 65535)
        throw bad(QStringLiteral("příliš mnoho polí"));

    // One byte more than the header, for the end mark of the empty table. The zero fill already
    // supplies the record count of 0, the ends of the names and an empty backlink.
    QByteArray head(headerLength + 1, '\0');
    uchar* h = reinterpret_cast<uchar*>(head.data());
    const QDate day = today();
    h[0] = version;
    h[1] = uchar(day.year() % 100);
    h[2] = uchar(day.month());
    h[3] = uchar(day.day());
    qToLittleEndian<quint16>(quint16(headerLength), h + 8);
    qToLittleEndian<quint16>(quint16(offset), h + 10);
    // Bit 0x01 marks a structural index, 0x02 a memo file and 0x04 a database container. The memo
    // bit is set for VFP versions only.
    h[28] = uchar((options.structuralIndex ? 0x01 : 0) | (hasMemo && vfp ? 0x02 : 0) |
                  (options.databaseContainer ? 0x04 : 0));
    h[29] = options.codePageMark;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        uchar* d = h + 32 + 32 * i;
        const QByteArray n = f.name.toLatin1();
        std::memcpy(d, n.constData(), size_t(n.size()));
        d[11] = uchar(f.type);
        if (vfp)
            qToLittleEndian<quint32>(quint32(f.offset), d + 12);
        d[16] = uchar(f.width);
        d[17] = uchar(f.decimals);
        if (vfp) {
            d[18] = f.flags;
            qToLittleEndian<quint32>(f.autoIncNext, d + 19);
            d[23] = f.autoIncStep;
        }
    }
    const int terminator = 32 + 32 * int(fields.size());
    h[terminator] = 0x0D;
    if (vfp && !options.backlink.isEmpty()) {
        const QByteArray b = CodePage::forMark(options.codePageMark)->encode(options.backlink);
        if (b.size() > kBacklinkSize)
            throw bad(QStringLiteral("cesta k databázi je delší než %1 znaků").arg(kBacklinkSize));
        std::memcpy(h + terminator + 1, b.constData(), size_t(b.size()));
    }
    head[headerLength] = kEof;

    const QString target = resolveFileName(path);
    {
        // The block closes the file, so its contents are handed to the system before open() reads
        // them back. An existing file is truncated.
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(err::FileAccessDenied,
                        QStringLiteral("Soubor %1 nelze zapsat: %2").arg(name, out.errorString()));
        if (out.write(head) != head.size())
            throw Error(err::WriteFailed,
                        QStringLiteral("Zápis do souboru %1 selhal: %2").arg(name, out.errorString()));
    }
    // The memo file must exist before open(), which opens it along with the table whenever there
    // is a memo field.
    if (hasMemo)
        MemoFile::create(memoFileFor(target), options.memoBlockSize);
    return open(target, Mode::Exclusive);
}

// ---------------------------------------------------------------------------------------------
// Pack and zap

DbfTable::Packed DbfTable::writePacked()
{
    requireExclusive("pakovat");
    refreshHeader();
    Packed out;
    std::vector<quint32>& map = out.map;
    // Indexed by the old record number, with slot 0 spare. If record 2 of 4 is deleted, the map is
    // 0, 1, 0, 2, 3; a 0 says that the record is gone.
    map.assign(size_t(m_recordCount) + 1, 0);

    QTemporaryFile tmp(FileSwap::finishedTemplate(QStringLiteral("pack"), m_path));
    if (!tmp.open())
        throw Error(err::WriteFailed,
                    QStringLiteral("Pro pakování tabulky %1 nelze vytvořit dočasný soubor.").arg(fileLabel()));
    std::unique_ptr<MemoFile> newMemo;
    QString memoTmpPath;
    std::unique_ptr<QTemporaryFile> memoTmp;
    // Only FPT memos are rewritten. With a DBT file the block pointers are copied as they are and
    // the memo file stays in use.
    const bool packMemo = m_memo && m_memo->format() == MemoFile::Format::Fpt;
    if (packMemo) {
        memoTmp = std::make_unique<QTemporaryFile>(FileSwap::finishedTemplate(QStringLiteral("pack"), m_memo->path()));
        if (!memoTmp->open())
            throw Error(err::WriteFailed,
                        QStringLiteral("Pro pakování tabulky %1 nelze vytvořit dočasný soubor.").arg(fileLabel()));
        memoTmpPath = memoTmp->fileName();
        newMemo = MemoFile::create(memoTmpPath, m_memo->blockSize());
    }

    QByteArray head(m_headerLength, Qt::Uninitialized);
    if (readAt(0, head.data(), m_headerLength) != m_headerLength)
        corrupt(QStringLiteral("hlavička je zkrácená"));
    auto writeTmp = [&](const char* data, qint64 size) {
        if (tmp.write(data, size) != size)
            throw Error(err::WriteFailed,
                        QStringLiteral("Zápis při pakování tabulky %1 selhal: %2").arg(fileLabel(), tmp.errorString()));
    };
    // The header goes out with its old count and date, as the number of kept records is known only
    // at the end; both are overwritten after the loop.
    writeTmp(head.constData(), head.size());

    quint32 kept = 0;
    Scanner scan(*this);
    QByteArray rec(m_recordLength, Qt::Uninitialized);
    while (const char* r = scan.next()) {
        if (isDeleted(r))
            continue;
        // The scanner's buffer is read-only and reused, so the record is copied before its memo
        // pointers are changed.
        std::memcpy(rec.data(), r, size_t(m_recordLength));
        if (packMemo) {
            for (int i = 0; i < fieldCount(); ++i) {
                if (!m_fields[size_t(i)].isMemo())
                    continue;
                const quint32 block = memoPointer(rec.constData(), i);
                if (block == 0)
                    continue;
                quint32 type = MemoFile::Text;
                // The block type is read together with the data, so that pictures and objects keep
                // theirs in the new file.
                const QByteArray data = m_memo->read(block, &type);
                setMemoPointer(rec.data(), i, newMemo->write(data, type));
            }
        }
        writeTmp(rec.constData(), rec.size());
        map[scan.recno()] = ++kept;
    }
    writeTmp(&kEof, 1);
    const QDate day = today();
    uchar b[7] = {uchar(day.year() % 100), uchar(day.month()), uchar(day.day()), 0, 0, 0, 0};
    qToLittleEndian<quint32>(kept, b + 3);
    // Goes back to byte 1 of the header to replace the date and the count in one write.
    if (!tmp.seek(1))
        throw Error(err::WriteFailed, QStringLiteral("Zápis při pakování tabulky %1 selhal.").arg(fileLabel()));
    writeTmp(reinterpret_cast<const char*>(b), 7);
    if (!tmp.flush())
        throw Error(err::WriteFailed, QStringLiteral("Zápis při pakování tabulky %1 selhal.").arg(fileLabel()));

    // The finished files stay beside the table until a swap puts them in its place.
    tmp.setAutoRemove(false);
    out.table = tmp.fileName();
    tmp.close();
    FileSwap::step();
    if (memoTmp) {
        // The memo object is released before its temporary file is closed and offered for the
        // swap, so it no longer holds that file. Up to this point an error removes the temporary
        // files by itself.
        newMemo.reset();
        memoTmp->setAutoRemove(false);
        memoTmp->close();
        out.memo = memoTmpPath;
        out.memoTarget = m_memo->path();
    }
    return out;
}

void DbfTable::reopenPacked()
{
    // Record numbers and memo blocks may all have changed, so cached data has to look outdated
    // even though nothing was written through writeAt.
    noteChange();
    m_memo.reset();
    m_file.close();
    // Copied because openFile assigns m_path while it still uses its path argument.
    const QString path = m_path;
    // The old handles were closed above, since they do not refer to the files now in place. Header
    // and memo are then read as in open(), and the fields become new objects, so references to the
    // old ones are no longer valid.
    openFile(path, m_mode);
    const QByteArray newHead = readHeaderBytes();
    parseHeader(newHead, m_store.size());
    openMemo();
}

std::vector<quint32> DbfTable::pack()
{
    requireExclusive("pakovat");
    Packed p = writePacked();
    // Table and memo go into one swap, because the new records hold block numbers that are valid
    // only in the new memo file.
    FileSwap swap(QFileInfo(m_path).absolutePath());
    swap.add(p.table, m_path);
    if (!p.memo.isEmpty())
        swap.add(p.memo, p.memoTarget);
    swap.commit();
    // Must follow the commit, as it opens whatever now lies at m_path.
    reopenPacked();
    return std::move(p.map);
}

void DbfTable::zap()
{
    requireExclusive("vymazat všechny záznamy");
    // Cuts the file right behind the header, so the field descriptors and the backlink stay as
    // they are.
    m_store.resize(m_headerLength);
    writeAt(m_headerLength, &kEof, 1);
    m_recordCount = 0;
    writeCountAndDate();
    // The memo is emptied after the records, when no pointer into it is left.
    if (m_memo && m_memo->isWritable())
        m_memo->zap();
}

// ---------------------------------------------------------------------------------------------
// Scanner

DbfTable::Scanner::Scanner(const DbfTable& table, quint32 first, quint32 last)
    : m_table(table), m_recno(first > 0 ? first - 1 : 0),
      m_last(last == 0 || last > table.recordCount() ? table.recordCount() : last)
{
}

const char* DbfTable::Scanner::next()
{
    // The last record was fixed at construction, so records appended during a scan are not
    // returned. Deleted records are returned, and the caller has to test for them.
    if (m_recno >= m_last)
        return nullptr;
    ++m_recno;
    const int len = m_table.m_recordLength;
    // A record outside the buffered chunk starts a new one with itself as the first record.
    if (m_recno < m_chunkFirst || m_recno >= m_chunkFirst + m_chunkCount) {
        // Reads about 256 KB at once; with records of 100 bytes that makes 2621 records. The next
        // line shortens the last chunk to what remains.
        const quint32 perChunk = std::max<quint32>(1, quint32((256 * 1024) / len));
        m_chunkFirst = m_recno;
        m_chunkCount = std::min<quint32>(perChunk, m_last - m_recno + 1);
        const qint64 bytes = qint64(m_chunkCount) * len;
        // The buffer grows but never shrinks, so a shorter last chunk causes no new allocation.
        if (m_chunk.size() < bytes)
            m_chunk.resize(bytes);
        const qint64 got =
            m_table.readAt(qint64(m_table.m_headerLength) + qint64(m_recno - 1) * len, m_chunk.data(), bytes);
        // A short read means the file ends early. The complete records that did arrive are added
        // to the number, which then names the first incomplete one; a negative result counts as
        // none read.
        if (got != bytes)
            throw Error(err::TableCorrupt, QStringLiteral("Tabulka %1 je poškozená: soubor končí uvnitř záznamu %2.")
                                               .arg(m_table.fileLabel())
                                               .arg(m_recno + quint32(std::max<qint64>(got, 0) / len)));
    }
    // The pointer leads into the chunk, so it is good only until a later call loads the next
    // chunk. Callers that keep or change a record must copy it, as writePacked does.
    return m_chunk.constData() + qint64(m_recno - m_chunkFirst) * len;
}

} // namespace xb
