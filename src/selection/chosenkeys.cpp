#include "chosenkeys.h"

#include "vytvor_ab_adresu.h"

#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <numeric>

namespace selection {

namespace {

const QString KeyField = QStringLiteral("keyfield");

std::vector<xb::ColumnDef> chosenColumns(PanelKind kind)
{
    std::vector<xb::ColumnDef> cols{{KeyField, 'C', keyKindOf(kind).width()}};
    if (kind == PanelKind::Subjekty)
        cols.push_back({QStringLiteral("najemce"), 'C', 26});
    cols.push_back({QStringLiteral("adresa"), 'C', 80});
    return cols;
}

// A tenant key names its addressee in its last character; anything else names nobody.
int addresseeOf(const QString& tenantKey)
{
    const QChar last = tenantKey.size() == TenantKey.width() ? tenantKey.back() : QChar();
    return last == QLatin1Char('1') ? 1 : last == QLatin1Char('2') ? 2 : 0;
}

} // namespace

const KeyKind& keyKindOf(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Celky: return HouseKey;
    case PanelKind::Objekty: return FlatKey;
    case PanelKind::Subjekty: break;
    }
    return TenantKey;
}

QStringList distinctKeys(const QStringList& keys)
{
    QStringList out;
    QSet<QString> seen;
    seen.reserve(keys.size());
    for (const QString& k : keys)
        if (!seen.contains(k)) {
            seen.insert(k);
            out.append(k);
        }
    return out;
}

std::vector<ChosenRow> chosenRows(PanelKind kind, const QStringList& keys, const YearFlats& flats)
{
    std::vector<ChosenRow> rows;
    for (const QString& key : distinctKeys(keys)) {
        ChosenRow row;
        row.keyfield = key;
        switch (kind) {
        case PanelKind::Celky: {
            const auto house = flats.byHouse(key);
            if (house.empty())
                continue;
            const YearFlat& f = *house.front();
            row.adresa = Vytvor_AB_Adresu(f.ab_ulice, QString(), f.ab_cp, f.ab_co, f.ab_obec);
            break;
        }
        case PanelKind::Objekty: {
            const YearFlat* f = key.size() == FlatKey.width() ? flats.byIdc(key) : nullptr;
            if (!f)
                continue;
            row.adresa = Vytvor_AB_Adresu(f->ab_ulice, f->cb, f->ab_cp, f->ab_co, f->ab_obec);
            break;
        }
        case PanelKind::Subjekty: {
            const int who = addresseeOf(key);
            const YearFlat* f = who ? flats.byIdc(key.left(FlatKey.width())) : nullptr;
            if (!f)
                continue;
            row.najemce = f->adr1[who - 1].leftJustified(26, QLatin1Char(' '), true);
            row.adresa = Vytvor_AB_Adresu(f->ab_ulice, f->cb, f->ab_cp, f->ab_co, f->ab_obec);
            break;
        }
        }
        rows.push_back(std::move(row));
    }
    // Czech order of the shown text; the key breaks ties so that the order is always the same.
    std::vector<QByteArray> order(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order[i] = czechSortKey(kind == PanelKind::Subjekty ? rows[i].najemce : rows[i].adresa);
    std::vector<size_t> at(rows.size());
    std::iota(at.begin(), at.end(), 0);
    std::sort(at.begin(), at.end(), [&](size_t a, size_t b) {
        if (order[a] != order[b])
            return order[a] < order[b];
        return rows[a].keyfield < rows[b].keyfield;
    });
    std::vector<ChosenRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : at)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

void writeChosen(xb::DataSession& session, const QString& alias, PanelKind kind, const std::vector<ChosenRow>& rows)
{
    xb::Cursor& c = session.createCursor(alias, chosenColumns(kind));
    const bool tenants = kind == PanelKind::Subjekty;
    xb::Row r;
    for (const ChosenRow& row : rows) {
        r.values.clear();
        r.values.emplace_back(row.keyfield);
        if (tenants)
            r.values.emplace_back(row.najemce);
        r.values.emplace_back(row.adresa);
        c.appendRow(r);
    }
    c.goTop();
}

void writeKeys(xb::DataSession& session, const QString& alias, const KeyKind& kind, const QStringList& keys)
{
    xb::Cursor& c = session.createCursor(alias, {{KeyField, 'C', kind.width()}});
    xb::Row r;
    r.values.resize(1);
    for (const QString& k : keys) {
        r.values[0] = xb::Value(k);
        c.appendRow(r);
    }
    c.goTop();
}

QStringList readKeys(xb::Cursor& cursor)
{
    const int f = cursor.requireField(KeyField);
    const int width = cursor.field(f).width;
    QStringList out;
    for (qint64 rec : cursor.visibleRecords())
        out.append(cursor.table().readField(rec, f).toString().leftJustified(width, QLatin1Char(' '), true));
    return out;
}

QStringList tenantsOfFlats(const QStringList& idcs, const YearFlats& flats)
{
    QStringList out;
    for (const QString& idc : idcs)
        if (const YearFlat* f = flats.byIdc(idc))
            for (int who : {1, 2})
                if (f->hasAddressee(who))
                    out.append(f->tenantKey(who));
    return distinctKeys(out);
}

QStringList flatsOfHouses(const QStringList& houseKeys, const YearFlats& flats)
{
    QStringList out;
    for (const QString& h : houseKeys)
        for (const YearFlat* f : flats.byHouse(h))
            out.append(f->idc);
    return distinctKeys(out);
}

QStringList tenantsOfHouses(const QStringList& houseKeys, const YearFlats& flats)
{
    QStringList out;
    for (const QString& h : houseKeys)
        for (const YearFlat* f : flats.byHouse(h))
            for (int who : {1, 2})
                if (f->hasAddressee(who))
                    out.append(f->tenantKey(who));
    return distinctKeys(out);
}

QStringList cutToFilterTable(xb::DataSession& session, const QStringList& keys)
{
    xb::Cursor* allowed = session.cursor(QStringLiteral("FILTRTABLE"));
    if (!allowed)
        return keys;
    const QStringList allowedKeys = readKeys(*allowed);
    const QSet<QString> set(allowedKeys.begin(), allowedKeys.end());
    QStringList out;
    for (const QString& k : keys)
        if (set.contains(k))
            out.append(k);
    return out;
}

QStringList mergeKeys(const QStringList& current, const QStringList& added)
{
    QStringList out = distinctKeys(current + added);
    std::sort(out.begin(), out.end());
    return out;
}

QString cannotOpenMessage() { return QString::fromUtf8("Soubor se nepodařilo otevřít!"); }

QString incompatibleMessage()
{
    return QString::fromUtf8("Soubor nemá klíčové pole keyfield nebo toto pole není kompatibilní!");
}

LoadedKeys loadKeyFile(const QString& path, const KeyKind& kind)
{
    LoadedKeys out;
    try {
        const auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::ReadOnly);
        const int f = t->fieldIndex(KeyField);
        if (f < 0 || t->field(f).type != 'C' || t->field(f).width != kind.width() || t->field(f).decimals != 0) {
            out.error = incompatibleMessage();
            return out;
        }
        QStringList keys;
        xb::DbfTable::Scanner scan(*t);
        while (const char* rec = scan.next()) {
            if (xb::DbfTable::isDeleted(rec))
                continue;
            QString text;
            t->text(rec, f, text);
            keys.append(kind.fit(text));
        }
        out.keys = distinctKeys(keys);
    } catch (const std::exception&) {
        // xb::Error for every bound the reader checks; anything else is no better a file
        out.keys.clear();
        out.error = cannotOpenMessage();
    }
    return out;
}

void saveKeyFile(const QString& path, const KeyKind& kind, const QStringList& keys)
{
    xb::FieldDef f;
    f.name = KeyField;
    f.type = 'C';
    f.width = kind.width();
    auto t = xb::DbfTable::create(path, {f});
    QByteArray rec = t->blankRecord();
    for (const QString& k : keys) {
        t->setValue(rec.data(), 0, xb::Value(k));
        t->appendRecord(rec.constData());
    }
}

} // namespace selection
