/*
 * Builds the bytes that index keys are compared by, from text in one code page. find() hands out
 * constant objects of this file, and key() is a sizing wrapper over keyInto(), which does the work
 * in the caller's buffer. MACHINE leaves keyInto() early with copied bytes; the Czech collations
 * walk the text once, writing heads straight out and collecting tails, then join the two.
 */
#include "xbase/cdx/collation.h"

#include "xbase/cdx/collationtables.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace xb {

namespace {

using namespace collationtables;

// CH is one letter; sharp s stands for "ss" (heads and tails of s in that code page).
const Collation czech1250(QStringLiteral("CZECH"), 1250, czechHead1250, czechTail1250, 0x7B, 0x8D, 0x00);
const Collation czech852(QStringLiteral("CZECH"), 852, czechHead852, czechTail852, 0x81, 0x93, 0x00);
const Collation czech895(QStringLiteral("CZECH"), 895, czechHead895, czechTail895, 0x8A, 0x96, 0xFF);
const Collation machine(QStringLiteral("MACHINE"), 0, nullptr, nullptr, 0, 0, 0xFF);

constexpr quint8 ExpandMark = 0xFF;

} // namespace

// The result points to a constant of this file, so the caller must not delete it.
const Collation* Collation::find(const QString& name, int codePage)
{
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("MACHINE"))
        return &machine;
    if (n == QLatin1String("CZECH")) {
        switch (codePage) {
        case 1250: return &czech1250;
        case 852: return &czech852;
        case 895: return &czech895;
        default: return nullptr;
        }
    }
    return nullptr;
}

QList<int> Collation::codePages(const QString& name)
{
    // Must list the same pages as the switch in find().
    if (name.trimmed().compare(QLatin1String("CZECH"), Qt::CaseInsensitive) == 0)
        return {1250, 852, 895};
    return {};
}

QByteArray Collation::key(const QByteArray& text, int keyLength, bool partial) const
{
    QByteArray out(keyLength, Qt::Uninitialized);
    // A partial key can be shorter than keyLength; cutting there drops the uninitialised rest.
    out.truncate(keyInto(text.constData(), int(text.size()), keyLength, partial, out.data()));
    return out;
}

int Collation::keyInto(const char* text, int size, int keyLength, bool partial, char* out) const
{
    if (isMachine()) {
        const int n = std::min(size, keyLength);
        std::memcpy(out, text, size_t(n));
        if (partial)
            return n;
        std::memset(out + n, ' ', size_t(keyLength - n));
        return keyLength;
    }
    // Trailing blanks would otherwise sort the text by its padding.
    int len = size;
    while (len > 0 && text[len - 1] == ' ')
        --len;
    const int width = keyLength / 2; // characters the key was made for
    // Heads go straight to `out`; tails wait in a buffer of their own, as at most `width` count.
    char tailBuf[256];
    std::vector<char> tailHeap;
    char* tails = tailBuf;
    if (width > int(sizeof tailBuf)) {
        tailHeap.resize(size_t(width));
        tails = tailHeap.data();
    }
    int heads = 0;
    int tailCount = 0;
    // Counts past the end without writing: the second head of an expanding byte may not fit, and
    // the clamp after the loop takes the count back.
    auto addHead = [&](quint8 h) {
        if (heads < keyLength)
            out[heads] = char(h);
        ++heads;
    };
    // Tails are packed, so a byte without one leaves no gap. Under 1250 an expanding byte adds
    // heads 8D 8D and tails 00 00; under 895 it adds heads 96 96 and no tails.
    auto addTail = [&](quint8 t) {
        if (t != 0xFF && tailCount < width)
            tails[tailCount++] = char(t);
    };
    const auto* s = reinterpret_cast<const quint8*>(text);
    for (int i = 0; i < len && heads < keyLength; ++i) {
        const quint8 c = s[i];
        if ((c == 'C' || c == 'c') && i + 1 < len && (s[i + 1] == 'H' || s[i + 1] == 'h')) {
            addHead(m_chHead);
            ++i;
            continue;
        }
        const quint8 h = m_head[c];
        if (h == ExpandMark) {
            addHead(m_expandHead);
            addTail(m_expandTail);
            addHead(m_expandHead);
            addTail(m_expandTail);
            continue;
        }
        addHead(h);
        addTail(m_tail[c]);
    }
    heads = std::min(heads, keyLength);
    if (partial)
        return heads;
    // Heads have first claim on the room: with keyLength 10, seven heads and five tails, three
    // tails fit and two are cut.
    const int t = std::min(tailCount, keyLength - heads);
    std::memcpy(out + heads, tails, size_t(t));
    std::memset(out + heads + t, '\0', size_t(keyLength - heads - t));
    return keyLength;
}

} // namespace xb
