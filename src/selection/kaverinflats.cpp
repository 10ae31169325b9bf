#include "kaverinflats.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"

#include <functional>

namespace selection {

namespace {

// Every row not marked deleted, with a reader of its text and number fields.
struct RowReader
{
    const xb::DbfTable& dbf;
    const char* rec = nullptr;
    QString text(int field) const
    {
        QString s;
        if (field >= 0)
            dbf.text(rec, field, s);
        return s;
    }
    int number(int field) const { return field >= 0 ? dbf.value(rec, field).toInt() : 0; }
    bool logical(int field) const { return field >= 0 && dbf.value(rec, field).toBool(); }
};

void scan(xb::Cursor& c, const std::function<void(const RowReader&)>& each)
{
    xb::Table& t = c.table();
    t.prepareRead();
    const xb::DbfTable& dbf = t.dbf();
    xb::DbfTable::Scanner s(dbf);
    RowReader r{dbf};
    while ((r.rec = s.next()))
        if (!xb::DbfTable::isDeleted(r.rec))
            each(r);
}

int fieldOf(xb::Cursor& c, const char* name)
{
    const int i = c.table().dbf().fieldIndex(QString::fromLatin1(name));
    if (i < 0)
        c.requireField(QString::fromLatin1(name)); // the engine's error naming the field
    return i;
}

QString fit(const QString& s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); }

// A unit's key of a row's ko, kc, cp; a flat's adds cb.
QString unitKeyOf(const RowReader& r, int ko, int kc, int cp)
{
    return fit(r.text(ko), 2) + fit(r.text(kc), 2) + fit(r.text(cp), 5);
}
QString flatKeyOf(const RowReader& r, int ko, int kc, int cp, int cb)
{
    return unitKeyOf(r, ko, kc, cp) + fit(r.text(cb), 3);
}

} // namespace

QString kaverinKeyText(const QString& key)
{
    QString out = key.mid(0, 2) + QLatin1Char('-') + key.mid(2, 2) + QLatin1Char('-') + key.mid(4, 5);
    if (key.size() > 9)
        out += QLatin1Char('-') + key.mid(9, 3);
    return out;
}

QString kategorieText(int kat)
{
    static const char* const texts[] = {"Byt I. kat",        "Byt II. kat",       "Byt III. kat",     "Byt IV. kat",
                                        "Nebytové prostory", "Společné prostory", "Byt bez kategorie"};
    return kat >= 1 && kat <= 7 ? QString::fromUtf8(texts[kat - 1]) : QString();
}

KaverinData KaverinData::read(xb::DataSession& session, bool flats, bool units, bool tenancies)
{
    KaverinData d;
    if (xb::Cursor* c = flats ? session.cursor(QStringLiteral("OBJEKTY")) : nullptr) {
        const int ko = fieldOf(*c, "ko"), kc = fieldOf(*c, "kc"), cp = fieldOf(*c, "cp"), cb = fieldOf(*c, "cb"),
                  kat = fieldOf(*c, "kat"), np = fieldOf(*c, "no_predpis"), podl = fieldOf(*c, "podlazi"),
                  typ = fieldOf(*c, "typ_objekt");
        scan(*c, [&](const RowReader& r) {
            KaverinFlat f;
            f.key = flatKeyOf(r, ko, kc, cp, cb);
            f.kat = r.number(kat);
            f.no_predpis = r.logical(np);
            f.podlazi = r.number(podl);
            f.typ_objekt = r.text(typ);
            if (!d.m_flatAt.contains(f.key))
                d.m_flatAt.insert(f.key, int(d.m_flats.size()));
            d.m_flats.push_back(std::move(f));
        });
    }
    if (xb::Cursor* c = units ? session.cursor(QStringLiteral("CELKY")) : nullptr) {
        const int ko = fieldOf(*c, "ko"), kc = fieldOf(*c, "kc"), cp = fieldOf(*c, "cp"), ul = fieldOf(*c, "ulice"),
                  cisp = fieldOf(*c, "cispopisne"), co = fieldOf(*c, "co"), typ = fieldOf(*c, "typ_celku");
        scan(*c, [&](const RowReader& r) {
            KaverinUnit u;
            u.key = unitKeyOf(r, ko, kc, cp);
            u.ulice = r.text(ul);
            u.cispopisne = r.text(cisp);
            u.co = r.text(co);
            u.typ_celku = r.text(typ);
            if (!d.m_unitAt.contains(u.key))
                d.m_unitAt.insert(u.key, int(d.m_units.size()));
            d.m_units.push_back(std::move(u));
        });
    }
    if (xb::Cursor* c = tenancies ? session.cursor(QStringLiteral("UZIVATEL")) : nullptr) {
        const int ko = fieldOf(*c, "ko"), kc = fieldOf(*c, "kc"), cp = fieldOf(*c, "cp"), cb = fieldOf(*c, "cb");
        scan(*c, [&](const RowReader& r) { d.m_tenancies.insert(flatKeyOf(r, ko, kc, cp, cb)); });
    }
    return d;
}

const KaverinFlat* KaverinData::flat(const QString& key) const
{
    const auto it = m_flatAt.constFind(key);
    return it == m_flatAt.constEnd() ? nullptr : &m_flats[size_t(*it)];
}

const KaverinUnit* KaverinData::unit(const QString& unitKey) const
{
    const auto it = m_unitAt.constFind(unitKey);
    return it == m_unitAt.constEnd() ? nullptr : &m_units[size_t(*it)];
}

QStringList KaverinData::flatsOfUnits(const QStringList& unitKeys) const
{
    const QSet<QString> wanted(unitKeys.begin(), unitKeys.end());
    QStringList out;
    QSet<QString> seen;
    for (const KaverinFlat& f : m_flats)
        if (wanted.contains(f.unitKey()) && !seen.contains(f.key)) {
            seen.insert(f.key);
            out.append(f.key);
        }
    return out;
}

} // namespace selection
