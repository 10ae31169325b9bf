#include "roomcalc.h"

#include "xbase/session/cursor.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace reg {

namespace {

using xb::Decimal;

Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

QString text(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toString(); }

// The fields of R_PLOCHY a room is read from, found once per walk.
struct PolePloch
{
    explicit PolePloch(const xb::Cursor& c)
    {
        int* const all[] = {&ko,        &kc,      &cp,         &cb,         &cm,        &nazev,
                            &idc_data,  &plocha,  &k_par3,     &plocha_naj, &sazba,     &rocnisazba,
                            &kc_plocha, &otapena, &k_otop,     &k_strop,    &otap_sten, &k_sten,
                            &plocha_tr, &k_trub,  &plocha_vyt, &nepocitat};
        const char* const names[] = {"ko",        "kc",      "cp",         "cb",         "cm",        "nazev",
                                     "idc_data",  "plocha",  "k_par3",     "plocha_naj", "sazba",     "rocnisazba",
                                     "kc_plocha", "otapena", "k_otop",     "k_strop",    "otap_sten", "k_sten",
                                     "plocha_tr", "k_trub",  "plocha_vyt", "nepocitat"};
        static_assert(std::size(all) == std::size(names));
        for (size_t i = 0; i < std::size(all); ++i)
            *all[i] = c.requireField(QString::fromLatin1(names[i]));
    }
    int ko, kc, cp, cb, cm, nazev, idc_data, plocha, k_par3, plocha_naj, sazba, rocnisazba, kc_plocha, otapena, k_otop,
        k_strop, otap_sten, k_sten, plocha_tr, k_trub, plocha_vyt, nepocitat;
};

const xb::Value& at(const xb::Row& row, int field) { return row.values[size_t(field)]; }

QString klicRadku(const PolePloch& f, const xb::Row& row)
{
    return at(row, f.ko).toString().leftJustified(2, QLatin1Char(' '), true) +
           at(row, f.kc).toString().leftJustified(2, QLatin1Char(' '), true) +
           at(row, f.cp).toString().leftJustified(5, QLatin1Char(' '), true) +
           at(row, f.cb).toString().leftJustified(3, QLatin1Char(' '), true);
}

MistnostRadek mistnost(const PolePloch& f, const xb::Row& row, qint64 recno)
{
    MistnostRadek r;
    r.recno = recno;
    r.cm = at(row, f.cm).toString();
    r.nazev = at(row, f.nazev).toString();
    r.idc_data = at(row, f.idc_data).toString();
    Mistnost& m = r.m;
    m.plocha = at(row, f.plocha).toDecimal();
    m.k_par3 = at(row, f.k_par3).toDecimal();
    m.plocha_naj = at(row, f.plocha_naj).toDecimal();
    m.sazba = at(row, f.sazba).toDecimal();
    m.rocnisazba = at(row, f.rocnisazba).toBool();
    m.kc_plocha = at(row, f.kc_plocha).toDecimal();
    m.otapena = at(row, f.otapena).toBool();
    m.k_otop = at(row, f.k_otop).toDecimal();
    m.k_strop = at(row, f.k_strop).toDecimal();
    m.otap_sten = at(row, f.otap_sten).toDecimal();
    m.k_sten = at(row, f.k_sten).toDecimal();
    m.plocha_tr = at(row, f.plocha_tr).toDecimal();
    m.k_trub = at(row, f.k_trub).toDecimal();
    m.plocha_vyt = at(row, f.plocha_vyt).toDecimal();
    m.nepocitat = at(row, f.nepocitat).toBool();
    return r;
}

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
    return mistnost(PolePloch(plochy), plochy.row(), plochy.recNo());
}

MistnostRadek mistnostRadku(const xb::Cursor& plochy, const xb::Row& row, qint64 recno)
{
    return mistnost(PolePloch(plochy), row, recno);
}

std::vector<MistnostRadek> radkyKlice(xb::Cursor& plochy, const QString& klic)
{
    std::vector<MistnostRadek> out;
    const PolePloch f(plochy);
    const QString key = klic.leftJustified(12, QLatin1Char(' '), true);
    const QString order = plochy.order();
    // An all-blank key cannot be sought as a prefix (trailing blanks are not compared): walk.
    const bool walk = key.trimmed().isEmpty();
    if (walk)
        plochy.goTop();
    else
        plochy.seek(xb::Value(key), QStringLiteral("KLICCM"));
    // Each row read once: its deletion mark, key and room come from the one record.
    for (; !plochy.eof(); plochy.skip()) {
        const xb::Row row = plochy.row();
        if (row.deleted)
            continue;
        if (klicRadku(f, row) != key) {
            if (walk)
                continue;
            break;
        }
        out.push_back(mistnost(f, row, plochy.recNo()));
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
