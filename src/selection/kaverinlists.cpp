#include "kaverinlists.h"
#include "xbase/dbf/padding.h"
#include "xbase/utf8.h"

#include "chosenkeys.h"
#include "frmvyberdleklice.h"
#include "kaverinflats.h"
#include "kvr_fp_frmfiltr.h"

#include "frame/application.h"
#include "frame/kaverin.h"
#include "frame/messages.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

namespace selection {

namespace {

using ::xb::u;

QString shown(const QString& stored) { return xb::trimRight(stored); }

// A column like the host's table field, or of the given shape when the host lacks it.
xb::ColumnDef like(xb::DataSession& s, const char* alias, const char* field, char type, int width, int decimals = 0)
{
    const QString name = QString::fromLatin1(field);
    if (const xb::Cursor* c = s.cursor(QString::fromLatin1(alias)))
        if (const int i = c->fieldIndex(name); i >= 0)
            return {name, c->field(i).type, c->field(i).width, c->field(i).decimals};
    return {name, type, width, decimals};
}

} // namespace

bool openKaverinContainer(xb::DataSession& session, const QStringList& tables)
{
    const QString folder = frame::oApp ? frame::oApp->settings.kaverin.cdatapathkvr : QString();
    const QString database = frame::oApp ? frame::oApp->settings.kaverin.cdatabasekvr : QStringLiteral("KVR");
    if (folder.trimmed().isEmpty())
        return frame::openKaverinTablesOrWarn(session, folder, {}); // warns: no folder set
    session.setDatabase(xb::Database::open(frame::kaverinDatabaseFile(folder, database), xb::Database::Mode::Shared));
    for (const QString& t : tables)
        if (!session.isUsed(t))
            session.useTable(t, t, xb::OpenMode::NoUpdate);
    return true;
}

PickListDef vybobjek()
{
    PickListDef d;
    d.objectName = QStringLiteral("Frmvyber_cosp1");
    d.caption = u("Výběr objektů");
    d.windowKey = QStringLiteral("VyberCelku");
    d.key = KaverinFlatKey;
    d.width = 760;
    // "Typ objektu" and "Patro" do not sort
    d.columns = {{u("Klíč"), 125},
                 {u("Ulice"), 160},
                 {u("č.p."), 50},
                 {u("č.o."), 40},
                 {u("Typ objektu"), 130, SortAs::Text, false},
                 {u("Kategorie"), 135},
                 {u("Patro"), 60, SortAs::Number, false}};
    d.filter = [](QWidget* parent) { return kvr::fil_obj(false, parent); };
    d.rows = [](xb::DataSession& s, const FilterResult* where) -> std::optional<std::vector<PickRow>> {
        if (!openKaverinContainer(s, {QStringLiteral("CELKY"), QStringLiteral("OBJEKTY"), QStringLiteral("UZIVATEL")}))
            return std::nullopt;
        const KaverinData kvr = KaverinData::read(s, true, true, true);
        std::vector<PickRow> rows;
        QSet<QString> seen;
        for (const KaverinFlat& f : kvr.flats()) {
            if (!kvr.hasTenancy(f.key) || seen.contains(f.key))
                continue;
            const KaverinUnit* unit = kvr.unit(f.unitKey());
            if (where && !where->flat.matches([&](const QString& c) { return kvr::flatColumn(f, unit, c); }))
                continue;
            seen.insert(f.key);
            rows.push_back({f.key,
                            {kaverinKeyText(f.key), unit ? shown(unit->ulice) : QString(),
                             unit ? shown(unit->cispopisne) : QString(), unit ? shown(unit->co) : QString(),
                             shown(f.typ_objekt), kategorieText(f.kat), QString::number(f.podlazi)}});
        }
        return rows;
    };
    return d;
}

PickListDef vybcelku()
{
    PickListDef d;
    d.objectName = QStringLiteral("frmVyberCelku");
    d.caption = u("Výběr celků");
    d.windowKey = QStringLiteral("VyberCelku");
    d.key = UnitKey;
    d.width = 560;
    d.columns = {{u("Klíč"), 95},
                 {u("Ulice"), 200},
                 {u("č.p."), 50},
                 {u("č.o."), 45},
                 {u("Typ celku"), 130, SortAs::Text, false}};
    d.filter = [](QWidget* parent) { return kvr::fil_cel(parent); };
    d.rows = [](xb::DataSession& s, const FilterResult* where) -> std::optional<std::vector<PickRow>> {
        if (!openKaverinContainer(s, {QStringLiteral("CELKY")}))
            return std::nullopt;
        const KaverinData kvr = KaverinData::read(s, false, true, false);
        std::vector<PickRow> rows;
        QSet<QString> seen;
        for (const KaverinUnit& unit : kvr.units()) {
            if (seen.contains(unit.key) ||
                (where && !where->flat.matches([&](const QString& c) { return kvr::unitColumn(unit, c); })))
                continue;
            seen.insert(unit.key);
            rows.push_back({unit.key,
                            {kaverinKeyText(unit.key), shown(unit.ulice), shown(unit.cispopisne), shown(unit.co),
                             shown(unit.typ_celku)}});
        }
        return rows;
    };
    return d;
}

SelectionListDef tv_objs()
{
    SelectionListDef d;
    d.objectName = QStringLiteral("frmVybraneObj");
    d.windowKey = QStringLiteral("VybraneObjekty");
    d.caption = u("Vybrané objekty...");
    d.key = KaverinFlatKey;
    d.minimum = QSize(620, 397);
    SeeColumn klic{u("Klíč"), QStringLiteral("klic"), true, true, false, 120};
    klic.orderField = QStringLiteral("keyfield");
    d.columns = {klic,
                 {u("Ulice"), QStringLiteral("ulice"), true, true, false, 140},
                 {u("Č.p."), QStringLiteral("cispopisne"), true, true, false, 50},
                 {u("Č.o."), QStringLiteral("co"), true, true, false, 40},
                 {u("Kategorie"), QStringLiteral("kat_slovy"), true, false, false, 130},
                 {u("Typ_objektu"), QStringLiteral("typ_objekt"), true, true, false, 110},
                 {u("Podlaží"), QStringLiteral("podlazi"), false, false, false, 50},
                 {u("Bez předpisu"), QStringLiteral("no_predpis"), false, false, true, 80}};
    d.firstOrder = 0;
    d.focusOnFirstAdd = true;
    // "key" is keyfield: a key condition tests its first 9 characters, so a loaded key without
    // its OBJEKTY row is removed by key as well
    d.formzrusvyber = [](QWidget* parent) { return kvr::fil_obj(true, parent); };
    AddButton objekty;
    objekty.caption = u("&Objekty");
    objekty.objectName = QStringLiteral("cmbvyberobjektu");
    objekty.pick = [](QWidget* parent) { return frmvyber_cosp::pick(vybobjek(), parent); };
    AddButton celky;
    celky.caption = u("Dle &celků");
    celky.objectName = QStringLiteral("cmbvybercelku");
    celky.pick = [](QWidget* parent) { return frmvyber_cosp::pick(vybcelku(), parent); };
    celky.expand = [](xb::DataSession& s, const QStringList& units) {
        // every flat of the units, with or without a tenancy
        return KaverinData::read(s, true, false, false).flatsOfUnits(units);
    };
    AddButton klice;
    klice.caption = u("Dle klíče");
    klice.objectName = QStringLiteral("cmbvyberdleklice");
    klice.pick = [](QWidget* parent) { return frmvyberdleklice::pick(parent); };
    d.adds = {objekty, celky, klice};
    d.canOpen = [](xb::DataSession& s) {
        if (s.isUsed(QStringLiteral("UZIVATEL")))
            return true;
        frame::Messages::beep();
        frame::Messages::box(u("Není otevřena tabulka UZIVATEL"), frame::Buttons::Ok, frame::Icon::None, QString());
        return false;
    };
    d.buildSee = [](xb::DataSession& s, const QStringList& keys, const QString& alias) {
        const KaverinData kvr = KaverinData::read(s, true, true, false);
        xb::Cursor& see = s.createCursor(alias, {{QStringLiteral("keyfield"), 'C', KaverinFlatKey.width()},
                                                 like(s, "OBJEKTY", "ko", 'C', 2),
                                                 like(s, "OBJEKTY", "kc", 'C', 2),
                                                 like(s, "OBJEKTY", "cp", 'C', 5),
                                                 like(s, "OBJEKTY", "cb", 'C', 3),
                                                 like(s, "CELKY", "ulice", 'C', 25),
                                                 like(s, "CELKY", "cispopisne", 'C', 8),
                                                 like(s, "CELKY", "co", 'C', 5),
                                                 like(s, "OBJEKTY", "kat", 'N', 1),
                                                 like(s, "OBJEKTY", "no_predpis", 'L', 1),
                                                 {QStringLiteral("kat_slovy"), 'C', 17},
                                                 like(s, "OBJEKTY", "typ_objekt", 'C', 20),
                                                 like(s, "OBJEKTY", "podlazi", 'N', 2),
                                                 {QStringLiteral("klic"), 'C', 15}});
        xb::Row r;
        for (const QString& key : keys) {
            // left joins: a key without its OBJEKTY or CELKY row keeps a row with empty columns
            const KaverinFlat* f = kvr.flat(key);
            const KaverinUnit* unit = kvr.unit(key.left(UnitKey.width()));
            r.values.clear();
            r.values.emplace_back(key);
            for (int part : {0, 2, 4, 9})
                r.values.emplace_back(f ? key.mid(part, part == 4 ? 5 : part == 9 ? 3 : 2) : QString());
            r.values.emplace_back(unit ? unit->ulice : QString());
            r.values.emplace_back(unit ? unit->cispopisne : QString());
            r.values.emplace_back(unit ? unit->co : QString());
            r.values.emplace_back(xb::Decimal(f ? f->kat : 0));
            r.values.push_back(xb::Value::logical(f && f->no_predpis));
            r.values.emplace_back(f ? kategorieText(f->kat) : QString());
            r.values.emplace_back(f ? f->typ_objekt : QString());
            r.values.emplace_back(xb::Decimal(f ? f->podlazi : 0));
            r.values.emplace_back(kaverinKeyText(key));
            see.appendRow(r);
        }
    };
    return d;
}

} // namespace selection
