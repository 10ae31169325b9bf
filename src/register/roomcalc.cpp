#include "roomcalc.h"

#include "xbase/session/cursor.h"

#include <algorithm>
#include <map>

namespace reg {

namespace {

using xb::Decimal;

Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

Decimal num(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toDecimal(); }
bool flag(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toBool(); }
QString text(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toString(); }

} // namespace

void prepocitej(Mistnost& m)
{
    if (!m.nepocitat)
        m.plocha_naj = (m.plocha * m.k_par3).withScale(4);
    const Decimal platba = m.plocha_naj * m.sazba;
    m.kc_plocha = m.rocnisazba ? platba.divide(Decimal(12), 2).withScale(2) : platba.withScale(2);
    if (!m.nepocitat) {
        const Decimal koef = m.otapena ? m.k_otop : std::min(Decimal(1), m.k_trub + m.k_sten);
        m.plocha_vyt = (m.plocha * m.k_strop * koef).withScale(4);
    }
}

Decimal koefneizolpotrubi(const Decimal& plocha, const Decimal& plocha_tr)
{
    if (plocha == Decimal(0))
        return Decimal(0);
    return std::min(dec("0.25"), (Decimal(5) * plocha_tr).divide(plocha, 2));
}

Decimal koefotapsten(const Decimal& otap_sten)
{
    if (otap_sten <= Decimal(0))
        return Decimal(0);
    if (otap_sten < Decimal(2))
        return dec("0.1");
    if (otap_sten < Decimal(3))
        return dec("0.2");
    if (otap_sten < Decimal(4))
        return dec("0.35");
    if (otap_sten < Decimal(5))
        return dec("0.5");
    return dec("0.75");
}

bool koeficientyvporadku(const Mistnost& m) { return m.k_sten + m.k_trub <= Decimal(1); }

QString cisloMistnosti(const QString& typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? t : t.rightJustified(2, QLatin1Char('0'));
}

std::vector<MistnostRadek> mistnostiBytu(std::vector<MistnostRadek> rows, const QString& idc)
{
    const QString own = idc.trimmed();
    // Lower rank wins: linked to this row, unlinked, anything else; then the newest.
    auto rank = [&](const MistnostRadek& r) {
        const QString link = r.idc_data.trimmed();
        return !own.isEmpty() && link == own ? 0 : link.isEmpty() ? 1 : 2;
    };
    std::map<QString, MistnostRadek> best;
    for (MistnostRadek& r : rows) {
        const QString cm = r.cm.trimmed();
        auto it = best.find(cm);
        if (it == best.end()) {
            best.emplace(cm, std::move(r));
            continue;
        }
        const int a = rank(r), b = rank(it->second);
        if (a < b || (a == b && r.recno > it->second.recno))
            it->second = std::move(r);
    }
    std::vector<MistnostRadek> out;
    out.reserve(best.size());
    for (auto& [cm, r] : best)
        out.push_back(std::move(r));
    return out;
}

QString klicBytu(const xb::Cursor& c)
{
    return text(c, "ko").leftJustified(2, QLatin1Char(' '), true) +
           text(c, "kc").leftJustified(2, QLatin1Char(' '), true) +
           text(c, "cp").leftJustified(5, QLatin1Char(' '), true) +
           text(c, "cb").leftJustified(3, QLatin1Char(' '), true);
}

MistnostRadek mistnostRadku(const xb::Cursor& plochy)
{
    MistnostRadek r;
    r.recno = plochy.recNo();
    r.cm = text(plochy, "cm");
    r.nazev = text(plochy, "nazev");
    r.idc_data = text(plochy, "idc_data");
    Mistnost& m = r.m;
    m.plocha = num(plochy, "plocha");
    m.k_par3 = num(plochy, "k_par3");
    m.plocha_naj = num(plochy, "plocha_naj");
    m.sazba = num(plochy, "sazba");
    m.rocnisazba = flag(plochy, "rocnisazba");
    m.kc_plocha = num(plochy, "kc_plocha");
    m.otapena = flag(plochy, "otapena");
    m.k_otop = num(plochy, "k_otop");
    m.k_strop = num(plochy, "k_strop");
    m.otap_sten = num(plochy, "otap_sten");
    m.k_sten = num(plochy, "k_sten");
    m.plocha_tr = num(plochy, "plocha_tr");
    m.k_trub = num(plochy, "k_trub");
    m.plocha_vyt = num(plochy, "plocha_vyt");
    m.nepocitat = flag(plochy, "nepocitat");
    return r;
}

std::vector<MistnostRadek> radkyKlice(xb::Cursor& plochy, const QString& klic)
{
    std::vector<MistnostRadek> out;
    const QString key = klic.leftJustified(12, QLatin1Char(' '), true);
    const QString order = plochy.order();
    // An all-blank key cannot be sought as a prefix (trailing blanks are not compared): walk.
    const bool walk = key.trimmed().isEmpty();
    if (walk)
        plochy.goTop();
    else
        plochy.seek(xb::Value(key), QStringLiteral("KLICCM"));
    for (; !plochy.eof(); plochy.skip()) {
        if (plochy.isDeleted())
            continue;
        if (klicBytu(plochy) != key) {
            if (walk)
                continue;
            break;
        }
        out.push_back(mistnostRadku(plochy));
    }
    plochy.setOrder(order);
    return out;
}

std::vector<MistnostRadek> nactiMistnosti(xb::Cursor& plochy, const QString& klic, const QString& idc)
{
    return mistnostiBytu(radkyKlice(plochy, klic), idc);
}

SoucetPloch secti(const std::vector<MistnostRadek>& rooms)
{
    SoucetPloch s;
    s.zadna = rooms.empty();
    for (const MistnostRadek& r : rooms) {
        s.plocha += r.m.plocha;
        s.plocha_naj += r.m.plocha_naj;
        s.plocha_vyt += r.m.plocha_vyt;
        s.kc_plocha += r.m.kc_plocha;
    }
    return s;
}

} // namespace reg
