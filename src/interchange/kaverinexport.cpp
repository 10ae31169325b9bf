#include "interchange/kaverinexport.h"
#include "xbase/utf8.h"

#include "interchange/kaverinrows.h"
#include "xbase/dbc/newidcx.h"
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"
#include "xbase/session/transaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <iterator>

namespace interchange {

using namespace xb;

namespace {

using kvrrows::WriteFailure;
using ::xb::u;

struct FlatError
{
    QString text;
};

// One table of the run: its rows read once, fields by name.
struct Tab
{
    Table& t;
    explicit Tab(DataSession& s, const char* alias) : t(s.at(QString::fromLatin1(alias)).table()) {}
    int f(const char* name) const
    {
        const int i = t.fieldIndex(QString::fromLatin1(name));
        if (i < 0)
            throw Error(err::FieldNotFound, u("Proměnná %1 nebyla nalezena.").arg(QString::fromLatin1(name)));
        return i;
    }
    QString text(const Row& r, int field) const
    {
        return r.values[size_t(field)].toString().leftJustified(t.field(field).width, QLatin1Char(' '), true);
    }
    QString key(const Row& r, std::initializer_list<const char*> names) const
    {
        QString k;
        for (const char* n : names)
            k += text(r, f(n));
        return k;
    }
};

struct Stored
{
    qint64 recno;
    Row row;
};

// A new row of a Kaverin table, kept until every flat is done: the first append takes the
// table's header lock, which Kaverin's users need for their own new rows.
struct NewRow
{
    Table* table;
    Row row;
    QString reason, logText;
};

// Every record of the table by a key, deleted ones included, in record order.
QHash<QString, std::vector<Stored>> indexBy(Tab& tab, std::initializer_list<const char*> names)
{
    QHash<QString, std::vector<Stored>> out;
    const qint64 n = tab.t.recordCount();
    for (qint64 rec = 1; rec <= n; ++rec) {
        Row r = tab.t.read(rec);
        out[tab.key(r, names)].push_back({rec, std::move(r)});
    }
    return out;
}

bool endsWithD(const Value& typ) { return typ.toString().trimmed().endsWith(QLatin1Char('D')); }

// Whether a value can be stored in the field as it is: text of the table's page within the width,
// a number within its digits. "" when it can, else why not.
QString unstorable(const Table& t, int field, const Value& v)
{
    const FieldDef& f = t.field(field);
    if (v.isNull())
        return {};
    if (f.type == 'C' && v.type() == Value::Type::Character) {
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        const CodePage* cp = CodePage::forNumber(t.codePage());
        if (cp && !cp->canEncode(s))
            return u("znak, který nelze uložit v kódové stránce %1").arg(t.codePage());
        if (s.size() > f.width)
            return u("hodnota je delší než pole (%1 znaků)").arg(f.width);
    } else if ((f.type == 'N' || f.type == 'F') && v.isNumber()) {
        if (!v.toDecimal().formatField(f.width, f.decimals))
            return u("hodnota se nevejde do pole (%1 míst)").arg(f.width);
    }
    return {};
}

QString newIdc(Tab& tab, QSet<QString>& taken)
{
    const int f = tab.f("idc");
    Row r = tab.t.newRow();
    QString id = r.values[size_t(f)].toString().trimmed();
    if (id.isEmpty() || taken.contains(id))
        id = NewIdcx::make([&](const QString& c) { return taken.contains(c); });
    taken.insert(id);
    return id;
}

} // namespace

QStringList exportableRows(DataSession& s)
{
    QStringList out;
    Tab data(s, "DATA");
    const int idc = data.f("idc"), kraj = data.f("kraj"), zvys = data.f("zvysnaj"), real = data.f("realvkvr");
    const qint64 n = data.t.recordCount();
    for (qint64 rec = 1; rec <= n; ++rec) {
        const Row r = data.t.read(rec);
        if (r.deleted)
            continue;
        if (!r.values[size_t(kraj)].toString().trimmed().isEmpty() && !r.values[size_t(zvys)].isEmpty() &&
            !r.values[size_t(real)].toBool())
            out << data.text(r, idc);
    }
    return out;
}

QString exportToKaverin(DataSession& s, const QStringList& idcs, const KaverinExportHooks& hooks)
{
    const auto log = [&](const QString& t, const QString& code) {
        if (hooks.log)
            hooks.log(t, code);
    };
    const auto wait = [&](const QString& t) {
        if (hooks.wait)
            hooks.wait(t);
    };

    Tab data(s, "DATA"), rpl(s, "R_PLOCHY"), uziv(s, "UZIVATEL"), obj(s, "OBJEKTY"), pl(s, "PLOCHY"), sloz(s, "SLOZKY"),
        uhr(s, "SLOZ_UHR");

    // 1. The chosen rows, ordered by flat key.
    QSet<QString> chosen;
    for (const QString& k : idcs)
        chosen.insert(k.trimmed());
    struct Flat
    {
        QString key;
        Stored data;
    };
    std::vector<Flat> flats;
    {
        const int idc = data.f("idc");
        const qint64 n = data.t.recordCount();
        for (qint64 rec = 1; rec <= n; ++rec) {
            Row r = data.t.read(rec);
            if (r.deleted || !chosen.contains(r.values[size_t(idc)].toString().trimmed()))
                continue;
            const QString key = data.key(r, {"ko", "kc", "cp", "cb"});
            flats.push_back({key, {rec, std::move(r)}});
        }
        std::stable_sort(flats.begin(), flats.end(), [](const Flat& a, const Flat& b) { return a.key < b.key; });
    }
    // 2. A flat key chosen twice cannot say which row's rents are Kaverin's.
    bool duplicate = false;
    for (size_t i = 1; i < flats.size(); ++i)
        if (flats[i].key == flats[i - 1].key && (i < 2 || flats[i - 2].key != flats[i].key)) {
            log(u("Duplicita klíče ") + kvrrows::keyLabel(flats[i].key), QStringLiteral("2"));
            duplicate = true;
        }
    if (duplicate)
        return u("nastala duplicita klíče v převáděných bytech");

    // 3. The own rooms of the chosen rows by their flat key, and Kaverin's rows, each read once.
    QHash<QString, std::vector<Row>> ownRooms;
    {
        const int idcData = rpl.f("idc_data");
        const qint64 n = rpl.t.recordCount();
        for (qint64 rec = 1; rec <= n; ++rec) {
            Row r = rpl.t.read(rec);
            if (!r.deleted && chosen.contains(r.values[size_t(idcData)].toString().trimmed()))
                ownRooms[rpl.key(r, {"ko", "kc", "cp", "cb"})].push_back(std::move(r));
        }
    }
    auto plRows = indexBy(pl, {"ko", "kc", "cp", "cb"});
    auto uzRows = indexBy(uziv, {"ko", "kc", "cp", "cb", "cx"});
    auto objRows = indexBy(obj, {"ko", "kc", "cp", "cb"});
    auto slRows = indexBy(sloz, {"ko", "kc", "cp", "cb"});
    auto uhrRows = indexBy(uhr, {"idc_sloz"});
    QSet<QString> slIds, uhrIds;
    for (const auto& rows : slRows)
        for (const Stored& r : rows)
            slIds.insert(r.row.values[size_t(sloz.f("idc"))].toString().trimmed());
    for (const auto& rows : uhrRows)
        for (const Stored& r : rows)
            uhrIds.insert(r.row.values[size_t(uhr.f("idc"))].toString().trimmed());

    // Own room field → PLOCHY field of the same name.
    std::vector<std::pair<int, int>> roomMap;
    for (int i = 0; i < rpl.t.fieldCount(); ++i)
        if (const int f = pl.t.fieldIndex(rpl.t.field(i).name); f >= 0)
            roomMap.push_back({i, f});

    const auto dv = [&](const Flat& fl, const char* name) { return fl.data.row.values[size_t(data.f(name))]; };
    const auto write = [&](const QString& reason, const QString& logText, const auto& command) {
        try {
            command();
        } catch (const Error& e) {
            if (hooks.writeFailed)
                hooks.writeFailed(e);
            if (!logText.isEmpty())
                log(logText, QStringLiteral("2"));
            throw WriteFailure{reason};
        }
    };
    const auto storable = [&](Tab& tab, int field, const Value& v, const QString& what) {
        const QString why = unstorable(tab.t, field, v);
        if (!why.isEmpty())
            throw FlatError{what + u(", pole ") + tab.t.field(field).name.toLower() + u(": ") + why};
    };
    const Decimal twelve(12);

    Transaction& tx = s.transaction();
    const int run = tx.begin();
    std::vector<NewRow> newRows;
    const auto failed = kvrrows::undoneOnFailure(tx, [&] {
        for (const Flat& fl : flats) {
            const QString label = kvrrows::keyLabel(fl.key);
            wait(u("Zpracovávám objekt ") + label + u("..."));
            std::vector<NewRow> flatRows;
            try {
                const Decimal nsazba = dv(fl, "nsazba").toDecimal(), nnajem = dv(fl, "nnajem").toDecimal();
                const bool plochy = dv(fl, "plochy").toBool();
                // A row that the filter did not let through (a loaded selection) or that was copied
                // to a later year has no new rent: it would write zeros into Kaverin.
                if (dv(fl, "kraj").toString().trimmed().isEmpty() || dv(fl, "zvysnaj").isEmpty())
                    throw FlatError{u("není zařazen dle MMR nebo nemá vyplněno datum realizace zvýšení nájemného")};
                if (nsazba.sign() <= 0 || nnajem.sign() <= 0)
                    throw FlatError{u("nemá vypočtenu novou sazbu a nové nájemné")};
                const int n = dv(fl, "slozka").toInt();
                if (n == 0)
                    throw FlatError{u("není známa původní složka nájmu")};
                const std::vector<Stored> tenancies = uzRows.value(fl.key + data.text(fl.data.row, data.f("cx")));
                const Stored* tenant = nullptr;
                for (const Stored& r : tenancies)
                    if (!r.row.deleted) {
                        tenant = &r;
                        break;
                    }
                if (!tenant)
                    throw FlatError{u("nájemce nebyl dohledán v Kaverin")};
                if (!tenant->row.values[size_t(uziv.f("do_dne"))].isEmpty())
                    throw FlatError{u("nájemce již byt neužívá")};
                const QString tenantIdc = tenant->row.values[size_t(uziv.f("idc"))].toString().trimmed();
                tx.begin();

                const std::vector<Row> own = ownRooms.value(fl.key);
                const std::vector<Stored> kvrRooms = plRows.value(fl.key);
                // Own rooms that do not exist would delete every Kaverin room and write zero areas.
                if (plochy && own.empty())
                    throw FlatError{u("nebyly nalezeny žádné plochy bytu")};
                if (n == 1 || n == 3 || n == 5) {
                    Decimal sum;
                    int count = 0;
                    if (plochy) {
                        for (const Row& r : own)
                            sum += r.values[size_t(rpl.f("plocha_naj"))].toDecimal();
                        count = int(own.size());
                    } else {
                        for (const Stored& r : kvrRooms)
                            if (!r.row.deleted) {
                                sum += r.row.values[size_t(pl.f("plocha_naj"))].toDecimal();
                                ++count;
                            }
                    }
                    if (count == 0)
                        throw FlatError{u("nebyly nalezeny žádné plochy bytu")};
                    if (sum.round(2) != dv(fl, "podlplocha").toDecimal().round(2))
                        throw FlatError{
                            u("součet započitatelných ploch jednotlivých místností neodpovídá celkové ploše bytu")};
                }

                // 7. Rooms: a yearly rate is twelve months of the monthly one; the payment stays monthly.
                const int fSazba = pl.f("sazba"), fKc = pl.f("kc_plocha"), fRocni = pl.f("rocnisazba"),
                          fNaj = pl.f("plocha_naj"), fCm = pl.f("cm");
                const auto rate = [&](bool yearly) { return yearly ? nsazba * twelve : nsazba; };
                if (plochy) {
                    for (const Stored& r : kvrRooms)
                        if (!r.row.deleted)
                            write(u("nepodařilo odstranit staré plochy z tabulky PLOCHY"), {},
                                  [&] { pl.t.setDeleted(r.recno, true); });
                    Decimal s21, s22, s23;
                    for (const Row& room : own) {
                        std::vector<std::pair<int, Value>> values;
                        for (const auto& [from, to] : roomMap)
                            values.push_back({to, room.values[size_t(from)]});
                        const bool yearly = room.values[size_t(rpl.f("rocnisazba"))].toBool();
                        const Decimal naj = room.values[size_t(rpl.f("plocha_naj"))].toDecimal();
                        for (auto& [f, v] : values) {
                            if (f == fSazba)
                                v = Value(rate(yearly));
                            else if (f == fKc)
                                v = Value((naj * nsazba).round(2));
                        }
                        const QString cm = room.values[size_t(rpl.f("cm"))].toString().leftJustified(
                            pl.t.field(fCm).width, QLatin1Char(' '), true);
                        const QString what = u("místnost ") + cm.trimmed() + u(" ") +
                                             room.values[size_t(rpl.f("nazev"))].toString().trimmed();
                        for (const auto& [f, v] : values)
                            storable(pl, f, v, what);
                        s21 += room.values[size_t(rpl.f("plocha"))].toDecimal();
                        s22 += naj;
                        s23 += room.values[size_t(rpl.f("plocha_vyt"))].toDecimal();
                        const Stored* found = nullptr;
                        for (const Stored& r : kvrRooms)
                            if (pl.text(r.row, fCm) == cm) {
                                found = &r;
                                break;
                            }
                        if (found) {
                            write(u("nepodařilo se obnovit záznam v tabulce PLOCHY"), {},
                                  [&] { pl.t.setDeleted(found->recno, false); });
                            write(u("nepodařilo se zapsat do tabulky PLOCHY"), {},
                                  [&] { pl.t.writeFields(found->recno, values); });
                        } else {
                            Row r = pl.t.newRow();
                            for (const auto& [f, v] : values)
                                r.values[size_t(f)] = v;
                            flatRows.push_back({&pl.t, std::move(r), u("nepodařilo se zapsat do tabulky PLOCHY"), {}});
                        }
                    }
                    const std::vector<Stored> flatRows = objRows.value(fl.key);
                    const Stored* flat = nullptr;
                    for (const Stored& r : flatRows)
                        if (!r.row.deleted) {
                            flat = &r;
                            break;
                        }
                    if (!flat)
                        throw FlatError{u("byt nedohledán v tabulce OBJEKTY")};
                    const std::vector<std::pair<int, Value>> totals = {
                        {obj.f("jed21"), Value(s21)}, {obj.f("jed22"), Value(s22)}, {obj.f("jed23"), Value(s23)}};
                    for (const auto& [f, v] : totals)
                        storable(obj, f, v, u("plochy bytu"));
                    write(u("nepodařilo se aktualizovat tabulku OBJEKTY"), {},
                          [&] { obj.t.writeFields(flat->recno, totals); });
                } else {
                    for (const Stored& r : kvrRooms) {
                        if (r.row.deleted)
                            continue;
                        const std::vector<std::pair<int, Value>> values = {
                            {fSazba, Value(rate(r.row.values[size_t(fRocni)].toBool()))},
                            {fKc, Value((r.row.values[size_t(fNaj)].toDecimal() * nsazba).round(2))}};
                        for (const auto& [f, v] : values)
                            storable(pl, f, v, u("místnost ") + pl.text(r.row, fCm).trimmed());
                        write(u("nepodařilo se aktualizovat tabulku PLOCHY"), {},
                              [&] { pl.t.writeFields(r.recno, values); });
                    }
                }

                // 8. The rent component and its payer.
                const int fTyp = sloz.f("typ"), fSl = sloz.f("slozka"), fIdc = sloz.f("idc");
                const std::vector<Stored> comps = slRows.value(fl.key);
                const Stored* tpl = nullptr;
                for (const Stored& r : comps)
                    if (!r.row.deleted && endsWithD(r.row.values[size_t(fTyp)]) &&
                        r.row.values[size_t(fSl)].toInt() == n) {
                        tpl = &r;
                        break;
                    }
                if (!tpl)
                    throw FlatError{u("složka ") + QString::number(n) + u(" již není vyměřována")};
                Row tplRow = tpl->row;
                const QString tplIdc = tplRow.values[size_t(fIdc)].toString().trimmed();
                const char* calc[] = {"vypind", "prvni_jed", "operace", "druha_jed", "sazba_jedn", "indzal"};
                if (n != 1 && n != 3 && n != 5) {
                    if (plochy) {
                        tplRow.values[size_t(sloz.f("vypind"))] = Value(Decimal(1));
                        tplRow.values[size_t(sloz.f("prvni_jed"))] = Value(Decimal(22));
                        tplRow.values[size_t(sloz.f("operace"))] = Value(u"*"_qs);
                        tplRow.values[size_t(sloz.f("druha_jed"))] = Value(Decimal(25));
                        tplRow.values[size_t(sloz.f("sazba_jedn"))] = Value(nsazba);
                    } else {
                        tplRow.values[size_t(sloz.f("vypind"))] = Value(Decimal(2));
                        tplRow.values[size_t(sloz.f("indzal"))] = Value(nnajem);
                    }
                }
                for (const char* c : calc)
                    storable(sloz, sloz.f(c), tplRow.values[size_t(sloz.f(c))], u("složka ") + QString::number(n));
                const int fSubj = uhr.f("idc_subj"), fUIdc = uhr.f("idc");
                const std::vector<Stored> payersOfComp =
                    uhrRows.value(tplRow.values[size_t(fIdc)].toString().leftJustified(
                        uhr.t.field(uhr.f("idc_sloz")).width, QLatin1Char(' '), true));
                std::vector<const Stored*> payer, others;
                for (const Stored& r : payersOfComp) {
                    if (r.row.deleted)
                        continue;
                    if (r.row.values[size_t(fSubj)].toString().trimmed() == tenantIdc)
                        payer.push_back(&r);
                    else
                        others.push_back(&r);
                }
                int n1 = n, n2 = 0;
                if (n == 1 || n == 5) {
                    // Deleting the component would leave other payers' rows naming it.
                    if (!others.empty() || payer.size() > 1)
                        throw FlatError{u("složku ") + QString::number(n) +
                                        u(" hradí i jiné úhrady, nelze ji nahradit složkami 3 a 4")};
                    const QString sn = QString::number(n);
                    if (!payer.empty())
                        write(u("nepodařilo se odstranit záznam z tabulky SLOZ_UHR"),
                              u("nepodařilo se odstranit úhradu složky ") + sn,
                              [&] { uhr.t.setDeleted(payer[0]->recno, true); });
                    write(u("nepodařilo se odstranit záznam z tabulky SLOZKY"),
                          u("nepodařilo se odstranit složku ") + sn, [&] { sloz.t.setDeleted(tpl->recno, true); });
                    for (int m : {3, 4}) {
                        const QString sm = QString::number(m);
                        for (const Stored& r : comps)
                            if (!r.row.deleted && endsWithD(r.row.values[size_t(fTyp)]) &&
                                r.row.values[size_t(fSl)].toInt() == m)
                                throw FlatError{u("složka ") + sm + u(" je již vyměřována, nemohu ji založit")};
                        Row copy = tplRow;
                        copy.deleted = false;
                        const QString id = newIdc(sloz, slIds);
                        copy.values[size_t(fSl)] = Value(Decimal(m));
                        copy.values[size_t(fIdc)] = Value(id);
                        flatRows.push_back({&sloz.t, std::move(copy), u("nepodařilo se zapsat do tabulky SLOZKY"),
                                            u("nepodařilo se založit složku ") + sm});
                        if (!payer.empty()) {
                            Row pc = payer[0]->row;
                            pc.deleted = false;
                            pc.values[size_t(uhr.f("idc_sloz"))] = Value(id);
                            pc.values[size_t(uhr.f("slozka"))] = Value(Decimal(m));
                            pc.values[size_t(fUIdc)] = Value(newIdc(uhr, uhrIds));
                            flatRows.push_back({&uhr.t, std::move(pc), u("nepodařilo se zapsat do tabulky SLOZ_UHR"),
                                                u("nepodařilo se založit úhradu složky ") + sm});
                        }
                    }
                    n1 = 3;
                    n2 = 4;
                } else {
                    std::vector<std::pair<int, Value>> values;
                    for (const char* c : calc)
                        values.push_back({sloz.f(c), tplRow.values[size_t(sloz.f(c))]});
                    write(u("nepodařilo se zapsat do tabulky SLOZKY"),
                          u("nepodařilo se změnit složku ") + QString::number(n),
                          [&] { sloz.t.writeFields(tpl->recno, values); });
                }

                // 9. The row is marked with the components it ended with.
                if (data.t.isDeleted(fl.data.recno))
                    throw FlatError{u("nepodařil se zaznamenat údaj o převodu do Kaverin")};
                std::vector<std::pair<int, Value>> mark = {{data.f("realvkvr"), Value::logical(true)},
                                                           {data.f("nslozka1"), Value(Decimal(n1))}};
                if (n2 != 0)
                    mark.push_back({data.f("nslozka2"), Value(Decimal(n2))});
                write(u("nepodařil se zapsat údaj o převodu do Kaverin do tabulky DATA"), {},
                      [&] { data.t.writeFields(fl.data.recno, mark); });
                tx.end();
                std::move(flatRows.begin(), flatRows.end(), std::back_inserter(newRows));
            } catch (const FlatError& e) {
                log(u("Byt ") + label + u(": ") + e.text, QStringLiteral("2"));
                while (tx.level() > run)
                    tx.rollback();
            }
        }
        for (const NewRow& r : newRows)
            write(r.reason, r.logText, [&] { r.table->append(r.row); });
    });
    if (failed)
        return *failed;
    // Kaverin's tables reach their files before DATA: a reader between the two never sees a marked
    // row whose rents are not in Kaverin.
    tx.setWriteOrder([&](const Table& t) { return &t == &data.t ? 1 : 0; });
    try {
        tx.end();
    } catch (const Error& e) {
        tx.setWriteOrder({});
        if (hooks.writeFailed)
            hooks.writeFailed(e);
        return u("nepodařilo se zapsat změny do tabulek Kaverin a DATA");
    }
    tx.setWriteOrder({});
    return QString();
}

} // namespace interchange
