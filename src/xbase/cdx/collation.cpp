#include "xbase/cdx/collation.h"

#include "xbase/cdx/collationtables.h"

#include <QList>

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
    if (name.trimmed().compare(QLatin1String("CZECH"), Qt::CaseInsensitive) == 0)
        return {1250, 852, 895};
    return {};
}

QByteArray Collation::key(const QByteArray& text, int keyLength, bool partial) const
{
    if (isMachine()) {
        QByteArray out = text.left(keyLength);
        if (!partial && out.size() < keyLength)
            out.append(keyLength - out.size(), ' ');
        return out;
    }
    // Trailing blanks would otherwise sort the text by its padding.
    int len = int(text.size());
    while (len > 0 && text[len - 1] == ' ')
        --len;
    const int width = keyLength / 2; // characters the key was made for
    QByteArray heads;
    QByteArray tails;
    heads.reserve(keyLength);
    tails.reserve(width);
    auto addTail = [&](quint8 t) {
        if (t != 0xFF && tails.size() < width)
            tails.append(char(t));
    };
    const auto* s = reinterpret_cast<const quint8*>(text.constData());
    for (int i = 0; i < len; ++i) {
        const quint8 c = s[i];
        if ((c == 'C' || c == 'c') && i + 1 < len && (s[i + 1] == 'H' || s[i + 1] == 'h')) {
            heads.append(char(m_chHead));
            ++i;
            continue;
        }
        const quint8 h = m_head[c];
        if (h == ExpandMark) {
            heads.append(char(m_expandHead));
            addTail(m_expandTail);
            heads.append(char(m_expandHead));
            addTail(m_expandTail);
            continue;
        }
        heads.append(char(h));
        addTail(m_tail[c]);
    }
    if (heads.size() > keyLength)
        heads.truncate(keyLength);
    if (partial)
        return heads;
    QByteArray out = heads;
    out.append(tails.left(keyLength - int(out.size())));
    if (out.size() < keyLength)
        out.append(keyLength - int(out.size()), '\0');
    return out;
}

} // namespace xb
