#include "vytvor_ab_adresu.h"

#include "keykind.h"

namespace selection {

namespace {

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

QString Vytvor_AB_Adresu(const QString& ulice, const QString& cisloBytu, const QString& cisloPopisne,
                         const QString& cisloOrientacni, const QString& obec)
{
    const QString cp = trimBlanks(cisloPopisne);
    const QString co = trimBlanks(cisloOrientacni);
    const QString ul = trimBlanks(ulice);
    const QString ob = trimBlanks(obec);

    QString cisla = cp;
    if (!co.isEmpty()) {
        if (!cp.isEmpty())
            cisla += QLatin1Char('/');
        cisla += co;
    }

    QString adresa;
    if (!ul.isEmpty()) {
        adresa = ul + QLatin1Char(' ') + cisla;
        if (!ob.isEmpty())
            adresa += QStringLiteral(", ");
        adresa += ob;
    } else {
        adresa = ob + cisla;
    }
    if (!isBlank(cisloBytu))
        adresa = QStringLiteral("(Byt: ") + cisloBytu + QStringLiteral("): ") + adresa;

    adresa = trimBlanks(adresa);
    if (adresa.size() > 80)
        adresa.truncate(80);
    return adresa.leftJustified(80, QLatin1Char(' '));
}

} // namespace selection
