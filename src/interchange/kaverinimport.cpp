#include "interchange/kaverinimport.h"
#include "xbase/utf8.h"

#include "interchange/kaverinrows.h"
#include "register/aktnajem.h"
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

#include <QHash>
#include <QSet>
#include <map>

namespace interchange {

using namespace xb;
using namespace kvrrows;

namespace {

using ::xb::u;

struct Tenancy
{
    QString key;     // klic_cx, 14 characters
    QString flatKey; // klic_cb
    QString ko, kc, cp, cb, cx;
    Value od_dne;
    int kat = 0;
    Value podlazi, typ_objekt;
    Value ulice, cispopisne, co, obec;
    Value adr1, adr2, pulice, pcp, pco, pobec;
    Decimal psc;
    QString zaradit;
    int postObd = 0; // year and month of OBJEKTY.datvympred, 0 without one
    QString label() const { return keyLabel(key) + QStringLiteral(", ") + zaradit.trimmed(); }
};

struct Rent
{
    Decimal sum;
    int minSlozka = 0, maxSlozka = 0;
};

struct Spouse
{
    QString vztah; // the greatest relation found, as stored
    QString jmeno, prijmeni;
};

bool isSpouse(const QString& vztah)
{
    const QString v = vztah.trimmed().toLower();
    return v == u("manžel") || v == u("manželka") || v == u("manzel") || v == u("manzelka");
}

std::vector<Tenancy> findTenancies(DataSession& s, const KaverinImportOptions& o)
{
    const QSet<QString> chosen(o.flatKeys.begin(), o.flatKeys.end());

    struct Flat
    {
        int kat;
        Value podlazi, typ_objekt;
        int postObd;
    };
    QHash<QString, Flat> flats;
    {
        Cursor& c = s.at(QStringLiteral("OBJEKTY"));
        const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs});
        const int kat = c.requireField(u"kat"_qs), np = c.requireField(u"no_predpis"_qs),
                  pod = c.requireField(u"podlazi"_qs), typ = c.requireField(u"typ_objekt"_qs),
                  dat = c.requireField(u"datvympred"_qs);
        eachRow(c, [&](Cursor& c) {
            const QString k = keyOf(c, key);
            if (!chosen.contains(k) || c.value(np).toBool() || flats.contains(k))
                return;
            const QDate d = c.value(dat).toDate();
            flats.insert(
                k, {c.value(kat).toInt(), c.value(pod), c.value(typ), d.isValid() ? d.year() * 100 + d.month() : 0});
        });
    }
    struct House
    {
        Value ulice, cispopisne, co;
    };
    QHash<QString, House> houses;
    {
        Cursor& c = s.at(QStringLiteral("CELKY"));
        const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs});
        const int ul = c.requireField(u"ulice"_qs), cis = c.requireField(u"cispopisne"_qs),
                  co = c.requireField(u"co"_qs);
        eachRow(c, [&](Cursor& c) {
            const QString k = keyOf(c, key);
            if (!houses.contains(k))
                houses.insert(k, {c.value(ul), c.value(cis), c.value(co)});
        });
    }
    QHash<QString, Value> towns;
    {
        Cursor& c = s.at(QStringLiteral("K_OBCE"));
        const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs});
        const int obec = c.requireField(u"obec"_qs);
        eachRow(c, [&](Cursor& c) {
            const QString k = keyOf(c, key);
            if (!towns.contains(k))
                towns.insert(k, c.value(obec));
        });
    }
    std::vector<Tenancy> out;
    QHash<QString, std::vector<size_t>> byContact; // KONTAKT.id → tenancies
    {
        Cursor& c = s.at(QStringLiteral("UZIVATEL"));
        const auto parts = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs, u"cx"_qs});
        const int id = c.requireField(u"id"_qs), od = c.requireField(u"od_dne"_qs), dd = c.requireField(u"do_dne"_qs),
                  neurc = c.requireField(u"neurc_urc"_qs), sml = c.requireField(u"sml_do"_qs);
        eachRow(c, [&](Cursor& c) {
            Tenancy t;
            t.ko = padded(c, parts[0]);
            t.kc = padded(c, parts[1]);
            t.cp = padded(c, parts[2]);
            t.cb = padded(c, parts[3]);
            t.cx = padded(c, parts[4]);
            t.flatKey = t.ko + t.kc + t.cp + t.cb;
            t.key = t.flatKey + t.cx;
            if (!chosen.contains(t.flatKey) || !c.value(dd).isEmpty())
                return;
            const QDate smlDo = c.value(sml).toDate();
            if (!(c.value(neurc).toInt() == 1 || !smlDo.isValid() || smlDo.year() >= o.year))
                return;
            const auto flat = flats.constFind(t.flatKey);
            const auto house = houses.constFind(t.ko + t.kc + t.cp);
            const auto town = towns.constFind(t.ko + t.kc);
            if (flat == flats.cend() || house == houses.cend() || town == towns.cend())
                return;
            t.od_dne = c.value(od);
            t.kat = flat->kat;
            t.podlazi = flat->podlazi;
            t.typ_objekt = flat->typ_objekt;
            t.postObd = flat->postObd;
            t.ulice = house->ulice;
            t.cispopisne = house->cispopisne;
            t.co = house->co;
            t.obec = *town;
            byContact[c.value(id).toDecimal().normalized().toQString()].push_back(out.size());
            out.push_back(std::move(t));
        });
    }
    std::vector<bool> contact(out.size(), false);
    {
        Cursor& c = s.at(QStringLiteral("KONTAKT"));
        const int id = c.requireField(u"id"_qs), a1 = c.requireField(u"p_adresat1"_qs),
                  a2 = c.requireField(u"p_adresat2"_qs), ul = c.requireField(u"p_ulice"_qs),
                  cp = c.requireField(u"p_cp"_qs), co = c.requireField(u"p_co"_qs), obec = c.requireField(u"p_obec"_qs),
                  psc = c.requireField(u"p_psc"_qs), zar = c.requireField(u"zaradit_ja"_qs);
        eachRow(c, [&](Cursor& c) {
            const auto it = byContact.constFind(c.value(id).toDecimal().normalized().toQString());
            if (it == byContact.cend())
                return;
            for (size_t i : *it) {
                if (contact[i])
                    continue;
                contact[i] = true;
                Tenancy& t = out[i];
                t.adr1 = c.value(a1);
                t.adr2 = c.value(a2);
                t.pulice = c.value(ul);
                t.pcp = c.value(cp);
                t.pco = c.value(co);
                t.pobec = c.value(obec);
                t.psc = c.value(psc).toDecimal();
                t.zaradit = c.value(zar).toString();
            }
        });
    }
    std::vector<Tenancy> kept;
    for (size_t i = 0; i < out.size(); ++i)
        if (contact[i])
            kept.push_back(std::move(out[i]));
    std::stable_sort(kept.begin(), kept.end(), [](const Tenancy& a, const Tenancy& b) { return a.key < b.key; });
    return kept;
}

QHash<QString, Rent> findRents(DataSession& s, const std::vector<Tenancy>& tenancies, const QList<int>& components)
{
    QHash<QString, int> period;
    for (const Tenancy& t : tenancies)
        if (t.postObd > 0)
            period.insert(t.key, t.postObd);
    const QSet<int> ticked(components.begin(), components.end());
    QHash<QString, Rent> rents;
    Cursor& c = s.at(QStringLiteral("PREDPISY"));
    const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs, u"cx_d"_qs});
    const int typ = c.requireField(u"typ"_qs), obd = c.requireField(u"predobd"_qs), mes = c.requireField(u"mesicne"_qs),
              sl = c.requireField(u"slozka"_qs), dopl = c.requireField(u"doplnek"_qs);
    eachRow(c, [&](Cursor& c) {
        const int slozka = c.value(sl).toInt();
        if (!ticked.contains(slozka))
            return;
        const QString k = keyOf(c, key);
        const auto p = period.constFind(k);
        if (p == period.cend() || c.value(obd).toInt() != *p)
            return;
        const Decimal mesicne = c.value(mes).toDecimal();
        const QString t = c.value(typ).toString().trimmed();
        const QString d = c.value(dopl).toString().trimmed();
        if (mesicne.isZero() || !t.endsWith(QLatin1Char('D')) || d == u"I"_qs || d == u"K"_qs)
            return;
        auto it = rents.find(k);
        if (it == rents.end())
            it = rents.insert(k, {Decimal(), slozka, slozka});
        it->sum += mesicne;
        it->minSlozka = std::min(it->minSlozka, slozka);
        it->maxSlozka = std::max(it->maxSlozka, slozka);
    });
    return rents;
}

QHash<QString, Spouse> findSpouses(DataSession& s, const QSet<QString>& tenants)
{
    QHash<QString, Spouse> spouses;
    Cursor& c = s.at(QStringLiteral("OSOBY"));
    const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs, u"cx"_qs});
    const int typ = c.requireField(u"typ_subj"_qs), odh = c.requireField(u"odhlasen"_qs),
              vz = c.requireField(u"vztah"_qs), jm = c.requireField(u"jmeno"_qs), pr = c.requireField(u"prijmeni"_qs);
    eachRow(c, [&](Cursor& c) {
        const QString k = keyOf(c, key);
        if (!tenants.contains(k) || c.value(typ).toString().trimmed() != u"D"_qs || !c.value(odh).isEmpty())
            return;
        const QString vztah = c.value(vz).toString();
        if (!isSpouse(vztah))
            return;
        // The greatest relation wins; among equal ones the first row.
        auto it = spouses.find(k);
        if (it != spouses.end() && !(it->vztah < vztah))
            return;
        spouses.insert(k, {vztah, c.value(jm).toString(), c.value(pr).toString()});
    });
    return spouses;
}

QString psc5(const Decimal& psc)
{
    if (psc.isZero())
        return QString(5, QLatin1Char(' '));
    return psc.round(0).toQString().rightJustified(5, QLatin1Char(' '), true);
}

} // namespace

int kaverinUnitField(DataSession& session, const QString& unitCode)
{
    const Cursor* c = session.cursor(QStringLiteral("JEDNOTKY"));
    const QString kod = unitCode.trimmed();
    if (!c || kod.size() != 2)
        return -1;
    const int f = c->fieldIndex(u"jed"_qs + kod);
    if (f < 0)
        return -1;
    const char t = c->field(f).type;
    return t == 'N' || t == 'F' || t == 'I' || t == 'B' || t == 'Y' ? f : -1;
}

QString importFromKaverin(DataSession& s, const KaverinImportOptions& o, const KaverinImportHooks& hooks)
{
    const auto wait = [&](const QString& t) {
        if (hooks.wait)
            hooks.wait(t);
    };
    const auto log = [&](const QString& t, const QString& code) {
        if (hooks.log)
            hooks.log(t, code);
    };

    wait(u("Zjišťuji nájemce"));
    const std::vector<Tenancy> tenancies = findTenancies(s, o);
    QSet<QString> tenantKeys, flatKeys;
    for (const Tenancy& t : tenancies) {
        tenantKeys.insert(t.key);
        flatKeys.insert(t.flatKey);
    }

    Cursor& data = s.at(QStringLiteral("DATA"));
    {
        const auto key = fieldsOf(data, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs, u"cx"_qs});
        const int rok = data.requireField(u"rok"_qs);
        bool again = false;
        eachRow(data, [&](Cursor& c) {
            if (!again && c.value(rok).toInt() == o.year && tenantKeys.contains(keyOf(c, key)))
                again = true;
        });
        if (again && !(hooks.importAgain && hooks.importAgain()))
            return u("přerušeno uživatelem");
    }

    wait(u("Zjišťuji předpisy nájmu"));
    const QHash<QString, Rent> rents = findRents(s, tenancies, o.components);
    wait(u("Zjišťuji spolubydlící osoby"));
    const QHash<QString, Spouse> spouses = findSpouses(s, tenantKeys);

    wait(u("Zjišťuji plochy"));
    // Option 1: every room of the flat, in record order; option 2: the quantity of the latest rows.
    QHash<QString, std::vector<Row>> rooms;
    QHash<QString, Decimal> areas;
    std::vector<QString> roomFields;
    if (o.rooms) {
        Cursor& c = s.at(QStringLiteral("PLOCHY"));
        const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs});
        const int naj = c.requireField(u"plocha_naj"_qs);
        for (int i = 0; i < c.fieldCount(); ++i)
            roomFields.push_back(c.fieldName(i));
        eachRow(c, [&](Cursor& c) {
            const QString k = keyOf(c, key);
            if (!flatKeys.contains(k))
                return;
            rooms[k].push_back(c.row());
            areas[k] += c.value(naj).toDecimal();
        });
    } else {
        Cursor& c = s.at(QStringLiteral("JEDNOTKY"));
        const int col = kaverinUnitField(s, o.unitCode);
        if (col < 0)
            return u("není vybrána jednotka, ze které se má převést plocha");
        const auto key = fieldsOf(c, {u"ko"_qs, u"kc"_qs, u"cp"_qs, u"cb"_qs});
        const int dd = c.requireField(u"do_dne"_qs);
        QHash<QString, QDate> latest;
        eachRow(c, [&](Cursor& c) {
            const QString k = keyOf(c, key);
            if (!flatKeys.contains(k))
                return;
            const QDate d = c.value(dd).toDate();
            auto it = latest.find(k);
            if (it == latest.end() || (d.isValid() && (!it->isValid() || d > *it))) {
                latest.insert(k, d);
                areas.insert(k, c.value(col).toDecimal());
            } else if (*it == d) {
                areas[k] += c.value(col).toDecimal();
            }
        });
    }

    // The rows, built before anything is written.
    Cursor& rplochy = s.at(QStringLiteral("R_PLOCHY"));
    const CodePage& ourPage = data.table().dbf().codePage();
    const auto field = [&](const char* name) { return data.requireField(QString::fromLatin1(name)); };
    std::vector<std::pair<int, int>> roomMap; // PLOCHY field → R_PLOCHY field
    for (size_t i = 0; i < roomFields.size(); ++i)
        if (const int f = rplochy.fieldIndex(roomFields[i]); f >= 0)
            roomMap.push_back({int(i), f});
    const int idcData = rplochy.requireField(u"idc_data"_qs);
    const int fIdc = field("idc");

    // Such a character is stored as "?": the line names it, so that the user can mend the text.
    const auto checkText = [&](const Value& v, const QString& fieldName, const QString& label) {
        if (v.type() != Value::Type::Character)
            return;
        const QString text = v.toString();
        if (ourPage.canEncode(text))
            return;
        QString lacking;
        for (const QChar c : text)
            if (!ourPage.canEncode(QStringView(&c, 1)) && !lacking.contains(c))
                lacking += c;
        log(u("Znak \"%1\", který nelze uložit v kódové stránce %2, v poli %3: ")
                    .arg(lacking, QString::number(ourPage.number()), fieldName) +
                label,
            QStringLiteral("2"));
    };

    Transaction& tx = s.transaction();
    tx.begin();
    const auto failed = kvrrows::undoneOnFailure(tx, [&] {
        int countdown = int(tenancies.size());
        for (const Tenancy& t : tenancies) {
            const QString label = t.label();
            wait(u("Zpracovávám nájemce ") + label + u(", zbývá") + QString::number(countdown--));
            const auto rent = rents.constFind(t.key);
            if (rent == rents.cend())
                continue;
            Decimal mesnajem;
            int slozka = 0;
            if (rent->minSlozka == rent->maxSlozka) {
                mesnajem = rent->sum;
                slozka = rent->minSlozka;
            } else {
                log(u("Subjektu je vyměřeno více složek nájmu, budu evidovat nulovou částku: ") + label,
                    QStringLiteral("2"));
            }
            Decimal plocha = areas.value(t.flatKey);
            if (plocha.sign() <= 0) {
                log(u("Nulová nebo záporná plocha, budu evidovat nulu: ") + label, QStringLiteral("2"));
                plocha = Decimal();
            }
            QString p2adr1, p2adr2;
            Value p2ulice{QString()}, p2cp{QString()}, p2co{QString()}, p2obec{QString()};
            QString p2psc;
            if (const auto sp = spouses.constFind(t.key); sp != spouses.cend()) {
                const QString jm = sp->jmeno.trimmed(), pr = sp->prijmeni.trimmed();
                if (jm.size() + pr.size() <= 25) {
                    p2adr1 = pr + QLatin1Char(' ') + jm;
                } else {
                    p2adr1 = pr;
                    p2adr2 = jm;
                }
                p2ulice = t.pulice;
                p2cp = t.pcp;
                p2co = t.pco;
                p2obec = t.pobec;
                p2psc = psc5(t.psc);
            }

            Row r = data.table().newRow();
            const auto set = [&](const char* name, const Value& v) {
                checkText(v, QString::fromLatin1(name), label);
                r.values[size_t(field(name))] = v;
            };
            set("rok", Value(Decimal(o.year)));
            set("ko", Value(t.ko));
            set("kc", Value(t.kc));
            set("cp", Value(t.cp));
            set("cb", Value(t.cb));
            set("cx", Value(t.cx));
            set("datnasteh", t.od_dne);
            set("kat", Value(Decimal(t.kat <= 4 ? t.kat : 0)));
            set("bytnizkval", Value::logical(t.kat == 3 || t.kat == 4));
            set("podlazi", t.podlazi);
            set("typ_objekt", t.typ_objekt);
            set("ab_ulice", t.ulice);
            set("ab_cp", t.cispopisne);
            set("ab_co", t.co);
            set("ab_obec", t.obec);
            set("p1_adr1", t.adr1);
            set("p1_adr2", t.adr2);
            set("p1_ulice", t.pulice);
            set("p1_cp", t.pcp);
            set("p1_co", t.pco);
            set("p1_obec", t.pobec);
            set("p1_psc", Value(psc5(t.psc)));
            set("p2_adr1", Value(p2adr1));
            set("p2_adr2", Value(p2adr2));
            set("p2_ulice", p2ulice);
            set("p2_cp", p2cp);
            set("p2_co", p2co);
            set("p2_obec", p2obec);
            set("p2_psc", Value(p2psc));
            set("mesnajem", Value(mesnajem));
            set("slozka", Value(Decimal(slozka)));
            set("podlplocha", Value(plocha));
            set("aktnajem", Value(reg::AktNajem(mesnajem, plocha)));
            set("plochy", Value::logical(o.rooms));
            try {
                data.appendRow(r);
            } catch (const xb::Error& e) {
                if (hooks.writeFailed)
                    hooks.writeFailed(e);
                log(u("Nepodařilo se uložit záznam do tabulky DATA: ") + label, QStringLiteral("4"));
                throw WriteFailure{u("nepodařilo se uložit záznam do tabulky DATA")};
            }
            const Value idc = data.value(fIdc);
            if (!o.rooms)
                continue;
            try {
                for (const Row& room : rooms.value(t.flatKey)) {
                    Row rr = rplochy.table().newRow();
                    for (const auto& [from, to] : roomMap) {
                        checkText(room.values[size_t(from)], rplochy.fieldName(to).toLower(), label);
                        rr.values[size_t(to)] = room.values[size_t(from)];
                    }
                    rr.values[size_t(idcData)] = idc;
                    rplochy.appendRow(rr);
                }
            } catch (const xb::Error& e) {
                if (hooks.writeFailed)
                    hooks.writeFailed(e);
                log(u("Nepodařilo se uložit záznam do tabulky R_PLOCHY: ") + label, QStringLiteral("4"));
                throw WriteFailure{u("nepodařilo se uložit záznam do tabulky R_PLOCHY")};
            }
        }
    });
    if (failed)
        return *failed;
    try {
        tx.end();
    } catch (const xb::Error& e) {
        if (hooks.writeFailed)
            hooks.writeFailed(e);
        const bool rooms = e.message().contains(u"R_PLOCHY"_qs, Qt::CaseInsensitive);
        return rooms ? u("nepodařilo se uložit záznam do tabulky R_PLOCHY")
                     : u("nepodařilo se uložit záznam do tabulky DATA");
    }
    return QString();
}

} // namespace interchange
