/*
 * Writes table records as JSON, one object per line. The JsonDump constructor does the work that
 * is the same for every record: it picks a Kind, a ready-made name prefix and an escape table per
 * column, and adds up the largest size a record can take without its memos. appendRecord then
 * reserves that size once and writes through a raw pointer with the put functions, which check no
 * bounds. Memos reserve their own room, and rare types go through appendSlow, so the pointer must
 * be committed before either and fetched again after.
 */
#include "jsondump.h"

#include "xbase/dbf/dbftable.h"

#include <QDate>
#include <QString>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>

namespace xbtool {

namespace {

// How a column is written: the common types straight from the bytes, the rare ones through Value.
enum class Kind
{
    Text,
    Numeric,
    Date,
    Logical,
    Integer,
    MemoText,
    // The starting kind of every column, kept by types without a fast form, binary memos and very
    // wide N or F fields.
    Slow
};

constexpr size_t kValueSlack = 48; // quotes, a sign, the digits of an integer, the 8-byte copies

JsonDump::Escape escapeOf(QChar c)
{
    QByteArray bytes;
    switch (c.unicode()) {
    case '"': bytes = "\\\""; break;
    case '\\': bytes = "\\\\"; break;
    case '\n': bytes = "\\n"; break;
    case '\r': bytes = "\\r"; break;
    case '\t': bytes = "\\t"; break;
    default:
        if (c.unicode() < 0x20)
            bytes = QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        else
            bytes = QString(c).toUtf8();
    }
    // Zeroed first, because putEscaped copies eight bytes of an entry whatever its size.
    JsonDump::Escape e{};
    std::memcpy(e.bytes, bytes.constData(), size_t(bytes.size()));
    e.size = uchar(bytes.size());
    return e;
}

std::unique_ptr<JsonDump::Escape[]> escapesOf(QChar (*toUnicode)(const void*, uchar), const void* page)
{
    // One entry for each possible byte value, so a lookup by uchar needs no range check.
    auto table = std::make_unique<JsonDump::Escape[]>(256);
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = escapeOf(toUnicode(page, uchar(b)));
    return table;
}

// Eight bytes that need no escape and stand for themselves: 0x20..0x7F without '"' and '\'.
bool plainAscii(quint64 x)
{
    // Tests eight bytes at once. Multiplying ones by a character repeats it in every byte, and the
    // XOR then leaves a zero byte where x holds that character. Subtracting 1 from a zero byte
    // borrows and sets its top bit, which the mask picks out.
    constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto hasZero = [](quint64 v) { return ((v - ones) & ~v & highs) != 0; };
    const bool high = (x & highs) != 0;
    // The same trick with 0x20: 0x1F - 0x20 wraps to 0xFF and is caught, 0x20 gives 0 and passes.
    // A borrow into the next byte can only start at a real control character, so the answer for
    // the whole word stays right.
    const bool control = ((x - ones * 0x20) & ~x & highs) != 0;
    return !high && !control && !hasZero(x ^ (ones * '"')) && !hasZero(x ^ (ones * '\\'));
}

// Each table copy writes eight bytes but advances by the entry's size, so up to 7 bytes past the
// returned end are overwritten. The caller must have reserved 6 * n bytes and that overhang.
// asciiRuns may be true only if esc maps plain ASCII to itself, since such runs are copied without
// the table.
char* putEscaped(char* p, const uchar* s, size_t n, const JsonDump::Escape* esc, bool asciiRuns)
{
    size_t i = 0;
    if (asciiRuns) {
        while (i + 8 <= n) {
            quint64 x;
            std::memcpy(&x, s + i, 8);
            if (plainAscii(x)) {
                std::memcpy(p, &x, 8);
                p += 8;
            } else {
                // One special byte sends its whole group of eight through the table.
                for (size_t k = 0; k < 8; ++k) {
                    const JsonDump::Escape& e = esc[s[i + k]];
                    std::memcpy(p, e.bytes, 8);
                    p += e.size;
                }
            }
            i += 8;
        }
    }
    // Takes what is left after the groups of eight, the last 4 bytes of a 20-byte text, or the
    // whole text when asciiRuns is false.
    for (; i < n; ++i) {
        const JsonDump::Escape& e = esc[s[i]];
        std::memcpy(p, e.bytes, 8);
        p += e.size;
    }
    return p;
}

char* putLiteral(char* p, std::string_view s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// An N or F field as its exact decimal reads: the digits up to the first character that ends the
// number, leading zeros of the integer part dropped, at least the field's decimals, no "-0".
char* putNumeric(char* p, const char* s, int width, int decimals)
{
    // Blanks and zero bytes before the number are padding. A field holding nothing else ends up as
    // 0, or 0.00 with two decimals.
    int i = 0;
    while (i < width && (s[i] == ' ' || s[i] == '\0'))
        ++i;
    bool neg = false;
    if (i < width && (s[i] == '-' || s[i] == '+')) {
        // The sign is only remembered here; it is written once a non-zero digit has been seen, so
        // "-0.00" gives 0.00.
        neg = s[i] == '-';
        ++i;
    }
    const char* intDigits = nullptr;
    int intCount = 0;
    const char* fracDigits = nullptr;
    int fracCount = 0;
    bool point = false, nonZero = false;
    for (; i < width; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            nonZero |= c != '0';
            if (point) {
                if (!fracDigits)
                    fracDigits = s + i;
                ++fracCount;
            } else if (intDigits || c != '0') {
                if (!intDigits)
                    intDigits = s + i;
                ++intCount;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point ends the number as well: "12.3.4" reads as 12.3.
            break;
        }
    }
    if (neg && nonZero)
        *p++ = '-';
    // JSON wants a digit before the point, so ".5" becomes 0.5.
    if (intCount) {
        std::memcpy(p, intDigits, size_t(intCount));
        p += intCount;
    } else {
        *p++ = '0';
    }
    // With two decimals "12.5" is filled up to 12.50, while "3.14159" keeps all five of its
    // digits.
    const int scale = std::max(fracCount, decimals);
    if (scale > 0) {
        *p++ = '.';
        // Without fraction digits fracDigits is null and must not reach memcpy.
        if (fracCount) {
            std::memcpy(p, fracDigits, size_t(fracCount));
            p += fracCount;
        }
        std::memset(p, '0', size_t(scale - fracCount));
        p += scale - fracCount;
    }
    return p;
}

// Reads exactly eight bytes, YYYYMMDD: "20240229" gives "2024-02-29", while "20230229" and a blank
// field give an empty string.
char* putDate(char* p, const char* s)
{
    int part[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // Characters below '0' wrap to a large unsigned value, so one comparison rejects
        // everything but digits.
        const unsigned d = unsigned(uchar(s[i])) - '0';
        if (d > 9)
            return putLiteral(p, "\"\"");
        part[i < 4 ? 0 : i < 6 ? 1 : 2] = part[i < 4 ? 0 : i < 6 ? 1 : 2] * 10 + int(d);
    }
    if (!QDate::isValid(part[0], part[1], part[2])) // an impossible date reads as empty
        return putLiteral(p, "\"\"");
    *p++ = '"';
    p = putLiteral(p, {s, 4});
    *p++ = '-';
    p = putLiteral(p, {s + 4, 2});
    *p++ = '-';
    p = putLiteral(p, {s + 6, 2});
    *p++ = '"';
    return p;
}

} // namespace

// What appendRecord needs to know of one user field, worked out once by the constructor.
struct JsonDump::Column
{
    Kind kind;
    int field;
    std::string prefix; // , "NAME":
    int offset;
    int width;
    int decimals;
    // Bit number within the null flags of the record; negative if the field has none. lengthBit
    // counts the same way.
    int nullBit;
    int lengthBit;
    // Not owned: points into one of the JsonDump's two escape tables, and stays null for columns
    // that are not text.
    const Escape* escapes;
};

OutputBuffer::OutputBuffer(size_t capacity) : m_data(new char[capacity]), m_capacity(capacity) {}

// Returns the write position with at least n bytes free behind it. Growing moves the storage, so
// earlier pointers become invalid, and only the m_size committed bytes are carried over. With
// capacity 100 and 90 used, asking for 30 grows it to 200.
char* OutputBuffer::reserve(size_t n)
{
    if (m_capacity - m_size < n) {
        const size_t capacity = std::max(m_capacity * 2, m_size + n);
        std::unique_ptr<char[]> data(new char[capacity]);
        std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    return m_data.get() + m_size;
}

// The data must not lie in this buffer, as reserve may free the old storage before the copy.
void OutputBuffer::append(const char* data, size_t n)
{
    char* p = reserve(n);
    std::memcpy(p, data, n);
    m_size += n;
}

JsonDump::JsonDump(const xb::DbfTable& table) : m_table(table)
{
    const xb::CodePage& page = table.codePage();
    m_pageEscapes =
        escapesOf([](const void* cp, uchar b) { return static_cast<const xb::CodePage*>(cp)->toUnicode(b); }, &page);
    // Binary text columns bypass the code page: each byte becomes the character of the same
    // number.
    m_latin1Escapes = escapesOf([](const void*, uchar b) { return QChar(b); }, nullptr);
    // Stays true only if every byte from 0x20 to 0x7F, quote and backslash aside, comes out as
    // itself. That is the condition for copying ASCII runs unchanged.
    m_pageKeepsAscii = true;
    for (int b = 0x20; b < 0x80; ++b)
        if (b != '"' && b != '\\')
            m_pageKeepsAscii &= m_pageEscapes[size_t(b)].size == 1 && uchar(m_pageEscapes[size_t(b)].bytes[0]) == b;

    for (const xb::FieldDef& f : table.fields())
        if (f.system())
            m_nullFlagsOffset = f.offset;

    // The 32 covers the "_deleted" member and the closing brace and line end, 20 bytes at most.
    m_fixedBound = 32;
    for (int i = 0; i < table.userFieldCount(); ++i) {
        const xb::FieldDef& f = table.field(i);
        Column c{Kind::Slow, i, {}, f.offset, f.width, f.decimals, f.nullBit, f.lengthBit, nullptr};
        // The leading comma is always right, because "_deleted" comes first in every object.
        c.prefix = ", \"";
        for (QChar ch : f.name) {
            const Escape e = escapeOf(ch);
            c.prefix.append(e.bytes, e.size);
        }
        c.prefix += "\": ";
        switch (f.type) {
        case 'C':
        case 'V':
            c.kind = Kind::Text;
            c.escapes = f.binary() ? m_latin1Escapes.get() : m_pageEscapes.get();
            break;
        case 'N':
        case 'F':
            if (f.width + f.decimals <= 38) // beyond that the decimal keeps what it read as it is
                c.kind = Kind::Numeric;
            break;
        case 'D': c.kind = Kind::Date; break;
        case 'L': c.kind = Kind::Logical; break;
        case 'I': c.kind = Kind::Integer; break;
        case 'M':
            if (!f.binary()) {
                c.kind = Kind::MemoText;
                c.escapes = m_pageEscapes.get();
            }
            break;
        default: break;
        }
        // Every write into the reserved room relies on this sum, so a new kind or longer output
        // must be counted here. A text field NAME of width 10 adds 10 for the prefix, 48 of slack
        // and 60 for the text. Memo text is left out, its length being known only once it is read.
        m_fixedBound += c.prefix.size() + kValueSlack;
        if (c.kind == Kind::Text)
            m_fixedBound += size_t(f.width) * 6;
        else if (c.kind == Kind::Numeric)
            m_fixedBound += size_t(f.width + f.decimals);
        m_columns.push_back(std::move(c));
    }
}

JsonDump::~JsonDump() = default;

void JsonDump::appendRecord(const char* record, OutputBuffer& out) const
{
    char* p = out.reserve(m_fixedBound);
    p = putLiteral(p, xb::DbfTable::isDeleted(record) ? std::string_view("{\"_deleted\": true")
                                                      : std::string_view("{\"_deleted\": false"));
    for (const Column& c : m_columns) {
        p = putLiteral(p, c.prefix);
        // Bit 10 is bit 2 of the second flag byte: 10 >> 3 is 1 and 10 & 7 is 2.
        if (c.nullBit >= 0 && m_nullFlagsOffset >= 0 &&
            ((uchar(record[m_nullFlagsOffset + (c.nullBit >> 3)]) >> (c.nullBit & 7)) & 1)) {
            p = putLiteral(p, "null");
            continue;
        }
        const char* s = record + c.offset;
        switch (c.kind) {
        case Kind::Text: {
            int len = c.width;
            // A set length bit means that the last byte of the field holds the text's length,
            // capped at width - 1 to stay inside the field. Otherwise the full width is written,
            // trailing blanks included.
            if (c.lengthBit >= 0 && ((uchar(record[m_nullFlagsOffset + (c.lengthBit >> 3)]) >> (c.lengthBit & 7)) & 1))
                len = std::min(int(uchar(s[c.width - 1])), c.width - 1);
            *p++ = '"';
            p = putEscaped(p, reinterpret_cast<const uchar*>(s), size_t(len), c.escapes,
                           m_pageKeepsAscii || c.escapes == m_latin1Escapes.get());
            *p++ = '"';
            break;
        }
        case Kind::Numeric: p = putNumeric(p, s, c.width, c.decimals); break;
        case Kind::Date: p = putDate(p, s); break;
        case Kind::Logical:
            // Any other character, a blank included, reads as false.
            p = putLiteral(p, s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y' ? std::string_view("true")
                                                                                       : std::string_view("false"));
            break;
        case Kind::Integer: p = std::to_chars(p, p + 16, qFromLittleEndian<qint32>(s)).ptr; break;
        case Kind::MemoText: {
            const quint32 block = m_table.memoPointer(record, c.field);
            if (block == 0) {
                p = putLiteral(p, "\"\"");
                break;
            }
            if (!m_table.memo()) {
                out.commit(p);
                appendSlow(c, record, out); // the engine's error for a memo file that is not there
                // Fetched again because appendSlow moves the end of the buffer and may move its
                // storage.
                p = out.reserve(m_fixedBound);
                break;
            }
            out.commit(p); // a block that cannot be read ends the output after the field's name
            const QByteArray data = m_table.memo()->read(block);
            // Adds m_fixedBound again so that the remaining columns still fit after the memo: 100
            // bytes of memo ask for 608 more than that bound.
            p = out.reserve(size_t(data.size()) * 6 + 8 + m_fixedBound);
            *p++ = '"';
            p = putEscaped(p, reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()), c.escapes,
                           m_pageKeepsAscii);
            *p++ = '"';
            break;
        }
        case Kind::Slow:
            // appendSlow appends at the committed end, so without this commit it would overwrite
            // what p has written.
            out.commit(p);
            appendSlow(c, record, out);
            p = out.reserve(m_fixedBound);
            break;
        }
    }
    *p++ = '}';
    *p++ = '\n';
    out.commit(p);
}

// The rare types, through their Value, written as Value's own text forms give them.
void JsonDump::appendSlow(const Column& c, const char* record, OutputBuffer& out) const
{
    using T = xb::Value::Type;
    const xb::Value v = m_table.value(record, c.field);
    // Adds quotes but escapes nothing, so it is only for text free of quotes, backslashes and
    // control characters, such as dates and base64.
    auto quoted = [&](const QByteArray& text) {
        out.append("\"", 1);
        out.append(text.constData(), size_t(text.size()));
        out.append("\"", 1);
    };
    if (v.isNull()) {
        out.append("null", 4);
        return;
    }
    switch (v.type()) {
    case T::Null: out.append("null", 4); break;
    case T::Character: { // every text type takes the fast path; kept whole for a type added later
        out.append("\"", 1);
        for (QChar ch : v.toString()) {
            const Escape e = escapeOf(ch);
            out.append(e.bytes, e.size);
        }
        out.append("\"", 1);
        break;
    }
    case T::Numeric: {
        const std::string s = v.toDecimal().toString();
        out.append(s.data(), s.size());
        break;
    }
    case T::Integer: {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, v.toInt());
        out.append(buf, size_t(res.ptr - buf));
        break;
    }
    case T::Double:
        // JSON has no numbers for infinity or NaN, so those are written as strings.
        if (std::isfinite(v.toDouble())) {
            char buf[32];
            const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble()); // shortest exact form
            out.append(buf, size_t(res.ptr - buf));
        } else {
            quoted(QString::number(v.toDouble()).toUtf8());
        }
        break;
    case T::Currency: {
        // The currency value is a whole number of ten-thousandths: 123400 stands for 12.34.
        const std::string s = xb::Decimal::fromMantissa(v.toCurrency(), 4).toString();
        out.append(s.data(), s.size());
        break;
    }
    case T::Date: quoted(v.toDate().isValid() ? v.toDate().toString(Qt::ISODate).toUtf8() : QByteArray()); break;
    case T::DateTime: {
        const xb::DateTime dt = v.toDateTime();
        // An empty date and time gives an empty string, as an invalid date does above.
        quoted(dt.isEmpty() ? QByteArray()
                            : dt.toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8());
        break;
    }
    case T::Logical: v.toBool() ? out.append("true", 4) : out.append("false", 5); break;
    case T::Binary: quoted(v.toBinary().toBase64()); break;
    }
}

} // namespace xbtool
