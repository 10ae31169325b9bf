#include "keykind.h"

#include "xbase/cdx/collation.h"
#include "xbase/dbf/codepage.h"

namespace selection {

QString houseKeyOf(const QString& ulice, const QString& cp, const QString& co, const QString& obec)
{
    const auto fit = [](const QString& s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); };
    return fit(ulice, 25) + fit(cp, 8) + fit(co, 5) + fit(obec, 20);
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QByteArray czechSortKey(const QString& text)
{
    static const xb::Collation* czech = xb::Collation::find(QStringLiteral("CZECH"), 1250);
    const QByteArray bytes = xb::CodePage::windows1250().encode(text);
    if (!czech)
        return bytes;
    // room for every head and tail, the expanding letters included
    return czech->key(bytes, int(bytes.size()) * 4 + 2);
}

} // namespace selection
