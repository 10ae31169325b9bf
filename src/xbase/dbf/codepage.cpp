/*
 * Converts between single-byte table text and UTF-16. Each CodePage keeps a pointer to its
 * 256-entry table and builds the inverse once: a direct array for characters below U+0180 and a
 * sorted list for the rest. forNumber and forMark hand out shared static objects, which callers
 * must not delete. Both directions map one byte to one UTF-16 unit, so lengths carry over
 * unchanged.
 */
#include "xbase/dbf/codepage.h"

#include "xbase/dbf/codepagetables.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xb {

CodePage::CodePage(int number, quint8 mark, const char16_t* toUnicode)
    : m_number(number), m_mark(mark), m_toUnicode(toUnicode)
{
    std::fill(std::begin(m_fromLow), std::end(m_fromLow), 0);
    // Counting down lets the lowest byte win when several bytes decode to the same character below
    // U+0180, since it is stored last.
    for (int b = 255; b >= 0; --b) {
        const char16_t u = toUnicode[b];
        if (u < 0x180)
            m_fromLow[u] = uchar(b);
        else
            m_high[m_highCount++] = {u, uchar(b)};
    }
    std::sort(m_high, m_high + m_highCount, [](const High& a, const High& b) { return a.u < b.u; });
    // This has to follow the sort, because fromUnicode searches m_high by halves. A byte that
    // shares its character with another one can fail the test.
    for (int b = 0; b < 256; ++b)
        m_keeps[b] = uchar(fromUnicode(toUnicode[b])) == b;
}

const CodePage& CodePage::windows1250()
{
    static const CodePage cp(1250, 0xC8, cptables::cp1250);
    return cp;
}

const CodePage* CodePage::forNumber(int number)
{
    // All five are built on the first call, whichever number is asked for. Initialisation of
    // function statics is thread-safe, so no lock is needed.
    static const CodePage cp852(852, 0x64, cptables::cp852);
    static const CodePage cp895(895, 0x68, cptables::cp895);
    static const CodePage cp437(437, 0x01, cptables::cp437);
    static const CodePage cp850(850, 0x02, cptables::cp850);
    static const CodePage cp1252(1252, 0x03, cptables::cp1252);
    switch (number) {
    case 1250: return &windows1250();
    case 852: return &cp852;
    case 895: return &cp895;
    case 437: return &cp437;
    case 850: return &cp850;
    case 1252: return &cp1252;
    default: return nullptr;
    }
}

const CodePage* CodePage::forMark(quint8 mark)
{
    switch (mark) {
    case 0x00: // no mark: the data of this application is Windows Czech
    case 0xC8: return &windows1250();
    case 0x64: return forNumber(852);
    case 0x68: return forNumber(895);
    case 0x01: return forNumber(437);
    case 0x02: return forNumber(850);
    case 0x03: return forNumber(1252);
    // dBase language driver ids that other writers put in the same byte
    case 0x1F: // Czech OEM
    case 0x22: // Hungarian OEM
    case 0x23: // Polish OEM
    case 0x40: // Romanian OEM
        return forNumber(852);
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B: return forNumber(437);
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37: return forNumber(850);
    case 0x57:
    case 0x58:
    case 0x59: return forNumber(1252);
    default: return nullptr;
    }
}

namespace {

// Bytes below 0x80 are ASCII in every page here: sixteen of them at a time are just widened.
inline void widen(const char16_t* table, const uchar* in, char16_t* out, qsizetype size)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // The mask collects the top bit of each byte, so 0 means all sixteen are below 0x80.
        // Interleaving with zeros then gives the UTF-16 units directly; a block with a single
        // higher byte goes through the table.
        if (_mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            for (int k = 0; k < 16; ++k)
                out[i + k] = table[in[i + k]];
        }
    }
#endif
    // Takes what is left after the blocks, for example the last 8 of 40 bytes, or the whole text
    // without SSE2.
    for (; i < size; ++i)
        out[i] = table[in[i]];
}

} // namespace

QString CodePage::decode(const char* data, qsizetype size) const
{
    QString s(size, Qt::Uninitialized);
    widen(m_toUnicode, reinterpret_cast<const uchar*>(data), reinterpret_cast<char16_t*>(s.data()), size);
    return s;
}

void CodePage::decode(const char* data, qsizetype size, QString& out) const
{
    out.resize(size);
    widen(m_toUnicode, reinterpret_cast<const uchar*>(data), reinterpret_cast<char16_t*>(out.data()), size);
}

char CodePage::fromUnicode(char16_t c) const
{
    if (c < 0x180) {
        const uchar b = m_fromLow[c];
        // In m_fromLow a 0 means "absent" except at index 0, where it is the real byte of U+0000.
        if (b != 0 || c == 0)
            return char(b);
        return '?';
    }
    const High* end = m_high + m_highCount;
    const High* it = std::lower_bound(m_high, end, c, [](const High& h, char16_t u) { return h.u < u; });
    if (it != end && it->u == c)
        return char(it->b);
    return '?';
}

void CodePage::encode(QStringView text, char* out, qsizetype size) const
{
    // Stops at the shorter of the two lengths. Bytes of out beyond the text are left as they were,
    // so a caller with a wider field must pad it.
    const qsizetype n = std::min(size, text.size());
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        const uchar b = c < 0x180 ? m_fromLow[c] : 0;
        // A 0 from the quick lookup can mean NUL, a missing character or one above U+017F;
        // fromUnicode tells them apart.
        out[i] = b != 0 ? char(b) : fromUnicode(c);
    }
}

QByteArray CodePage::encode(QStringView text) const
{
    QByteArray b(text.size(), Qt::Uninitialized);
    encode(text, b.data(), b.size());
    return b;
}

bool CodePage::canEncode(QStringView text) const
{
    for (QChar c : text) {
        // The substitute '?' signals a missing character, so a real question mark in the text has
        // to be let through first.
        if (c != u'?' && fromUnicode(c.unicode()) == '?')
            return false;
    }
    return true;
}

QString latin1Bytes(const char* data, qsizetype size) { return QString::fromLatin1(data, size); }

} // namespace xb
