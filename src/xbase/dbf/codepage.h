// xb::CodePage: the single-byte code pages of table text, each a 256-entry table to Unicode and
// its inverse. The table header's mark (byte 29) picks one: 0xC8 1250, 0x64 852, 0x68 895
// (Kamenický), 0x01 437, 0x02 850, 0x03 1252; no mark reads as 1250. Tables from the published
// mappings (Unicode consortium / vendor tables; Kamenický from its published layout).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace xb {

class CodePage
{
public:
    // nullptr for a mark we have no table for. Mark 0 gives 1250; the dBase language driver ids
    // of these pages (0x1F Czech OEM = 852, 0x57 ANSI = 1252, ...) are understood too.
    static const CodePage* forMark(quint8 mark);
    // nullptr for a number we have no table for (1250, 852, 895, 437, 850, 1252).
    static const CodePage* forNumber(int number);
    static const CodePage& windows1250();

    int number() const { return m_number; }
    quint8 mark() const { return m_mark; }

    QChar toUnicode(uchar c) const { return QChar(m_toUnicode[c]); }
    QString decode(const char* data, qsizetype size) const;
    // Into `out`, reusing its storage: a scan decodes text without allocating.
    void decode(const char* data, qsizetype size, QString& out) const;
    // Writes `size` bytes; characters the code page lacks become '?'.
    void encode(QStringView text, char* out, qsizetype size) const;
    QByteArray encode(QStringView text) const;
    // Whether every character of the text exists in this code page.
    bool canEncode(QStringView text) const;
    // Whether the byte decodes to a character that encodes back to it.
    bool keepsByte(uchar b) const { return m_keeps[b]; }

    CodePage(int number, quint8 mark, const char16_t* toUnicode);

private:
    char fromUnicode(char16_t c) const;

    int m_number;
    quint8 m_mark;
    const char16_t* m_toUnicode;    // 256 entries
    unsigned char m_fromLow[0x180]; // U+0000..U+017F, 0 = absent (except U+0000)
    // Everything above U+017F is rare in these pages: a short sorted list.
    struct High
    {
        char16_t u;
        unsigned char b;
    };
    High m_high[256];
    int m_highCount = 0;
    bool m_keeps[256];
};

// Bytes as they are, one character per byte (U+0000..U+00FF): text of fields that are never
// converted.
QString latin1Bytes(const char* data, qsizetype size);

} // namespace xb
