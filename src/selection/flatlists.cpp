/*
 * Builds the descriptors that drive the generic pick and selection forms for the flats, houses and
 * tenants of the working year. A factory fills a plain struct with captions, columns, a key kind
 * and callbacks, and reads no data itself; the form calls the callbacks later with its session.
 * Pick lists make their rows through rowsOf, which reads the year's flats, applies the flat
 * conditions and lets a per-list callback add rows. Selection lists go the other way: buildSee
 * takes keys, looks them up in the year's flats and writes a cursor row for those it finds. The
 * add buttons join the two, turning keys picked in one list into keys of the selection list's
 * kind.
 */
#include "flatlists.h"
#include "xbase/dbf/padding.h"
#include "xbase/utf8.h"

#include "fp_frmfiltr.h"

#include "frame/workingyear.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

namespace selection {

namespace {

using ::xb::u;

// For cell texts. Keys do not pass through here and keep their full width, because the tenant and
// flat lists look a key up only when its length is exact.
QString shown(const QString& stored) { return xb::trimRight(stored); }

QString yesNo(bool b) { return b ? u("Ano") : u("Ne"); }

// Data environment of the pick lists. The alias equals the table name because yearFlatsOf finds
// both tables by these aliases. The selection lists set no environment of their own; they work in
// the session handed to them.
void ownTables(formbase::baseform& form)
{
    for (const char* name : {"DATA", "CONFIG"}) {
        formbase::CursorDef def;
        def.alias = QLatin1String(name);
        def.table = QLatin1String(name);
        def.database = QStringLiteral("MORVADEL.DBC");
        form.addCursor(def);
    }
}

// A null filter lets every flat through. The callback decides how many rows a flat gives: none,
// one or two. Tenant conditions are not tested here, so a callback that lists tenants has to test
// them itself.
std::optional<std::vector<PickRow>> rowsOf(xb::DataSession& session, const FilterResult* where,
                                           const std::function<void(const YearFlat&, std::vector<PickRow>&)>& add)
{
    const YearFlats flats = yearFlatsOf(session);
    std::vector<PickRow> rows;
    // One row per flat is an estimate; a tenant list can need two and then the vector simply
    // grows.
    rows.reserve(flats.flats().size());
    for (const YearFlat& f : flats.flats()) {
        // The addressee 1 and the flat's idc are placeholders here: the filter form puts its
        // conditions on the dates and on the key into the tenant part, so no flat condition it
        // builds depends on either argument.
        if (where && !where->flat.matches([&](const QString& c) { return yearFlatColumn(f, 1, f.idc, c); }))
            continue;
        add(f, rows);
    }
    return rows;
}

// CUR_SEE's columns: keyfield of the kind, then the DATA fields by name (najemce, dat_odes and
// dat_doru stand for the addressee's fields).
xb::Cursor& makeSee(xb::DataSession& session, const QString& alias, const KeyKind& key, const QStringList& fields)
{
    const xb::Cursor& data = session.at(QStringLiteral("DATA"));
    // The key is the first column. The rows are filled by position, so buildSee must append the
    // key before the other values.
    std::vector<xb::ColumnDef> cols{{QStringLiteral("keyfield"), 'C', key.width()}};
    for (const QString& name : fields) {
        // A tenant row shows one of two addressees under a neutral column name. The definition
        // comes from the first addressee's field and serves the rows of the second one too.
        QString source = name;
        if (name == QLatin1String("najemce"))
            source = QStringLiteral("p1_adr1");
        else if (name == QLatin1String("dat_odes"))
            source = QStringLiteral("p1_odes");
        else if (name == QLatin1String("dat_doru"))
            source = QStringLiteral("p1_doru");
        const xb::FieldDef& f = data.field(data.requireField(source));
        cols.push_back({name, f.type, f.width, f.decimals});
    }
    return session.createCursor(alias, cols);
}

xb::Value dateValue(const QDate& d) { return xb::Value::date(d); }

// Appends values in the order of the given names, so callers pass the same list they gave to
// makeSee. A name without a branch here would append nothing and shift the later values one column
// to the left. The addressee must be 1 or 2, as it indexes two-element data: 2 reads adr1[1],
// odes[1] and doru[1].
void appendFlatColumns(xb::Row& r, const YearFlat& f, const QStringList& fields, int who)
{
    // The digit after "udaj" is the one-based position: "udaj3" gives 3 and reads udaj[2].
    for (const QString& n : fields) {
        if (n == QLatin1String("najemce"))
            r.values.emplace_back(f.adr1[who - 1]);
        else if (n == QLatin1String("ab_ulice"))
            r.values.emplace_back(f.ab_ulice);
        else if (n == QLatin1String("ab_cp"))
            r.values.emplace_back(f.ab_cp);
        else if (n == QLatin1String("ab_co"))
            r.values.emplace_back(f.ab_co);
        else if (n == QLatin1String("ab_obec"))
            r.values.emplace_back(f.ab_obec);
        else if (n == QLatin1String("cb"))
            r.values.emplace_back(f.cb);
        else if (n == QLatin1String("kat"))
            r.values.emplace_back(xb::Decimal(f.kat));
        else if (n == QLatin1String("typ_objekt"))
            r.values.emplace_back(f.typ_objekt);
        else if (n == QLatin1String("bytnizkval"))
            r.values.push_back(xb::Value::logical(f.bytnizkval));
        else if (n.startsWith(QLatin1String("udaj")))
            r.values.emplace_back(f.udaj[n.mid(4).toInt() - 1]);
        else if (n == QLatin1String("dat_odes"))
            r.values.push_back(dateValue(f.odes[who - 1]));
        else if (n == QLatin1String("dat_doru"))
            r.values.push_back(dateValue(f.doru[who - 1]));
    }
}

// Cursor field names shared by the tenant and flat lists, built once on the first call. They have
// to agree with the fields named in udajColumns, or a grid column would have no field behind it.
const QStringList& udaje()
{
    static const QStringList s = {QStringLiteral("udaj1"), QStringLiteral("udaj2"), QStringLiteral("udaj3"),
                                  QStringLiteral("udaj4")};
    return s;
}

// The grid's side of the four free fields: for i = 2 the header is "Údaj 2" and the field "udaj2".
std::vector<SeeColumn> udajColumns()
{
    std::vector<SeeColumn> out;
    for (int i = 1; i <= 4; ++i)
        out.push_back({u("Údaj %1").arg(i), QStringLiteral("udaj%1").arg(i), true, true, false, 70});
    return out;
}

// Takes the pick list as a function, so its descriptor is built anew at each click and not when
// the selection list is described. A null expand means the picked keys are already of the list's
// own kind and are used as they are. The cut flag decides whether the form passes the new keys
// through cutToFilterTable.
AddButton addButton(const char* caption, const char* object, PickListDef (*pickList)(),
                    std::function<QStringList(xb::DataSession&, const QStringList&)> expand, bool cut = true)
{
    AddButton b;
    b.caption = u(caption);
    b.objectName = QLatin1String(object);
    b.pick = [pickList](QWidget* parent) { return frmvyber_cosp::pick(pickList(), parent); };
    b.expand = std::move(expand);
    b.cutToFilterTable = cut;
    return b;
}

} // namespace

// Nothing is cached: each call reads the year from CONFIG and the flats from DATA again. Code that
// looks up many keys should therefore fetch the flats once before its loop, as the buildSee
// callbacks do.
YearFlats yearFlatsOf(xb::DataSession& session)
{
    const int year = frame::WorkingYear::readFrom(session.at(QStringLiteral("CONFIG")));
    return YearFlats::read(session.at(QStringLiteral("DATA")), year);
}

// --- pick lists ----------------------------------------------------------------------------------

PickListDef tf_najem()
{
    PickListDef d;
    d.objectName = QStringLiteral("frmTF_Najemci");
    d.caption = u("Výběr nájemců");
    d.filter = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Najemci, false, parent); };
    d.windowKey = QStringLiteral("frmTF_Najemci");
    d.key = TenantKey;
    d.width = 760;
    // Cells are pushed by position in the rows callback, so a column added or moved here must be
    // added or moved there as well. The cells are texts; the sort kind matters for numbers, since
    // as text "10" would come before "2".
    d.columns = {{u("Nájemce"), 150},
                 {u("Ulice"), 130},
                 {u("čp"), 45},
                 {u("čo"), 35},
                 {u("čb"), 35},
                 {u("Podl."), 40, SortAs::Number},
                 {u("Obec"), 100},
                 {u("Typ objektu"), 90},
                 {u("Kat"), 35, SortAs::Number},
                 {u("N.kv."), 40, SortAs::Logical}};
    d.dataEnvironment = ownTables;
    // The filter pointer is captured by the inner callback, which is fine because rowsOf runs it
    // to the end before this call returns.
    d.rows = [](xb::DataSession& s, const FilterResult* where) {
        return rowsOf(s, where, [where](const YearFlat& f, std::vector<PickRow>& rows) {
            // One flat gives up to two rows, one for each addressee it has. Tenant conditions are
            // tested per addressee with that addressee's own key and dates, so a flat with two
            // addressees may keep one row and lose the other.
            for (int who : {1, 2})
                if (f.hasAddressee(who) && (!where || !where->tenant || where->tenant->matches([&](const QString& c) {
                        return yearFlatColumn(f, who, f.tenantKey(who), c);
                    })))
                    rows.push_back({f.tenantKey(who),
                                    {shown(f.adr1[who - 1]), shown(f.ab_ulice), shown(f.ab_cp), shown(f.ab_co),
                                     shown(f.cb), QString::number(f.podlazi), shown(f.ab_obec), shown(f.typ_objekt),
                                     QString::number(f.kat), yesNo(f.bytnizkval)}});
        });
    };
    return d;
}

// One row for each flat that passes the filter. The callback ignores the tenant part, because the
// filter form adds tenant panels for the tenant kind alone.
PickListDef tf_obj()
{
    PickListDef d;
    d.objectName = QStringLiteral("frmTF_objekty");
    d.caption = u("Výběr objektu");
    d.filter = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Objekty, false, parent); };
    d.windowKey = QStringLiteral("frmTF_objekty");
    d.key = FlatKey;
    d.width = 640;
    d.columns = {{u("čb"), 35},
                 {u("Ulice"), 140},
                 {u("čp"), 45},
                 {u("čo"), 35},
                 {u("Podl."), 40, SortAs::Number},
                 {u("Obec"), 110},
                 {u("Typ objektu"), 100},
                 {u("Kat"), 35, SortAs::Number},
                 {u("N.kv."), 40, SortAs::Logical}};
    d.dataEnvironment = ownTables;
    d.rows = [](xb::DataSession& s, const FilterResult* where) {
        return rowsOf(s, where, [](const YearFlat& f, std::vector<PickRow>& rows) {
            rows.push_back({f.idc,
                            {shown(f.cb), shown(f.ab_ulice), shown(f.ab_cp), shown(f.ab_co), QString::number(f.podlazi),
                             shown(f.ab_obec), shown(f.typ_objekt), QString::number(f.kat), yesNo(f.bytnizkval)}});
        });
    };
    return d;
}

// Lists houses, though the source is flats: the first flat that passes supplies the row and later
// flats with the same house key are skipped. Three flats in one house therefore give a single row.
PickListDef tf_celky()
{
    PickListDef d;
    d.objectName = QStringLiteral("frmTF_Celky");
    d.caption = u("Výběr celků");
    d.filter = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Celky, false, parent); };
    d.windowKey = QStringLiteral("VyberCelku");
    d.key = HouseKey;
    d.width = 520;
    d.columns = {{u("Ulice"), 180}, {u("čp"), 60}, {u("čo"), 50}, {u("Obec"), 180}};
    d.dataEnvironment = ownTables;
    d.rows = [](xb::DataSession& s, const FilterResult* where) {
        // The set sits behind a shared pointer because the callback is stored in a std::function
        // and its captures are const; copies of the callback still share one set. It is created
        // per call, so a second run with another filter starts with no houses seen.
        auto seen = std::make_shared<QSet<QString>>();
        return rowsOf(s, where, [seen](const YearFlat& f, std::vector<PickRow>& rows) {
            const QString key = f.houseKey();
            if (seen->contains(key))
                return;
            seen->insert(key);
            rows.push_back({key, {shown(f.ab_ulice), shown(f.ab_cp), shown(f.ab_co), shown(f.ab_obec)}});
        });
    };
    return d;
}

// --- selection lists -----------------------------------------------------------------------------

SelectionListDef tv_najem()
{
    SelectionListDef d;
    d.objectName = QStringLiteral("frmVyberNajemcu");
    d.caption = u("Seznam vybraných nájemců");
    d.formzrusvyber = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Najemci, true, parent); };
    d.key = TenantKey;
    d.minimum = QSize(715, 397);
    // These fields must exist in the cursor that buildSee creates, but their order is the grid's
    // own: here typ_objekt stands before kat, in the cursor after it.
    d.columns = {{u("Nájemce"), QStringLiteral("najemce"), true, true, false, 150},
                 {u("Ulice"), QStringLiteral("ab_ulice"), true, false, false, 120},
                 {u("čp"), QStringLiteral("ab_cp"), true, true, false, 45},
                 {u("čo"), QStringLiteral("ab_co"), true, false, false, 35},
                 {u("čb"), QStringLiteral("cb"), true, false, false, 35},
                 {u("Obec"), QStringLiteral("ab_obec"), true, true, false, 100},
                 {u("Typ objektu"), QStringLiteral("typ_objekt"), true, false, false, 90},
                 {u("Kat"), QStringLiteral("kat"), true, false, false, 35},
                 {u("N.kv. "), QStringLiteral("bytnizkval"), false, false, true, 40}};
    for (const SeeColumn& c : udajColumns())
        d.columns.push_back(c);
    // An index into the columns, so the form opens ordered by the tenant's name. The chosen column
    // must be sortable or seekable, because the form builds index tags for no others.
    d.firstOrder = 0;
    // Picked flats or houses are replaced by their tenants before they reach the list. The
    // expansion reads the flats through the selection form's session, not through that of the pick
    // list.
    d.adds = {
        addButton("Nájemce", "cmdNajemce", tf_najem, nullptr),
        addButton("Dle objektů", "cmdDleObjektu", tf_obj,
                  [](xb::DataSession& s, const QStringList& picked) { return tenantsOfFlats(picked, yearFlatsOf(s)); }),
        addButton("Dle celků", "cmdDleCelku", tf_celky, [](xb::DataSession& s, const QStringList& picked) {
            return tenantsOfHouses(picked, yearFlatsOf(s));
        })};
    // Rebuilds the visible rows from the key list. A key with no flat in the working year gets no
    // row, but skipping it here does not take it out of the form's keys.
    d.buildSee = [](xb::DataSession& s, const QStringList& keys, const QString& alias) {
        const QStringList fields =
            QStringList{QStringLiteral("najemce"), QStringLiteral("ab_ulice"),   QStringLiteral("ab_cp"),
                        QStringLiteral("ab_co"),   QStringLiteral("cb"),         QStringLiteral("ab_obec"),
                        QStringLiteral("kat"),     QStringLiteral("typ_objekt"), QStringLiteral("bytnizkval")} +
            udaje() + QStringList{QStringLiteral("dat_odes"), QStringLiteral("dat_doru")};
        const YearFlats flats = yearFlatsOf(s);
        xb::Cursor& see = makeSee(s, alias, TenantKey, fields);
        xb::Row r;
        for (const QString& key : keys) {
            // A tenant key starts with the flat's key and ends with the addressee digit. An ending
            // of '2' gives addressee 2; a wrong length or another ending gives 0, and the key is
            // passed over without a lookup.
            const QChar last = key.size() == TenantKey.width() ? key.back() : QChar();
            const int who = last == QLatin1Char('1') ? 1 : last == QLatin1Char('2') ? 2 : 0;
            const YearFlat* f = who ? flats.byIdc(key.left(FlatKey.width())) : nullptr;
            if (!f)
                continue;
            // The row object is reused, so the values of the previous key must go first or they
            // would pile up in front of the new ones.
            r.values.clear();
            r.values.emplace_back(key);
            appendFlatColumns(r, *f, fields, who);
            see.appendRow(r);
        }
    };
    return d;
}

// The flat list has no columns that depend on an addressee. Flats come in directly or by way of
// whole houses, which flatsOfHouses turns into flat keys.
SelectionListDef tv_obj()
{
    SelectionListDef d;
    d.objectName = QStringLiteral("frmVyberObjektu");
    d.caption = u("Seznam vybraných objektů");
    d.formzrusvyber = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Objekty, true, parent); };
    d.key = FlatKey;
    d.minimum = QSize(620, 397);
    d.columns = {{u("čb"), QStringLiteral("cb"), true, false, false, 35},
                 {u("Ulice"), QStringLiteral("ab_ulice"), true, true, false, 130},
                 {u("čp"), QStringLiteral("ab_cp"), true, true, false, 45},
                 {u("čo"), QStringLiteral("ab_co"), true, false, false, 35},
                 {u("Obec"), QStringLiteral("ab_obec"), true, true, false, 100},
                 {u("Typ objektu"), QStringLiteral("typ_objekt"), true, false, false, 90},
                 {u("Kat"), QStringLiteral("kat"), true, false, false, 35},
                 {u("N.kv. "), QStringLiteral("bytnizkval"), false, false, true, 40}};
    for (const SeeColumn& c : udajColumns())
        d.columns.push_back(c);
    d.firstOrder = 0;
    d.adds = {addButton("Objekty", "cmdObjekty", tf_obj, nullptr),
              addButton("Dle celků", "cmdDleCelku", tf_celky, [](xb::DataSession& s, const QStringList& picked) {
                  return flatsOfHouses(picked, yearFlatsOf(s));
              })};
    d.buildSee = [](xb::DataSession& s, const QStringList& keys, const QString& alias) {
        const QStringList fields =
            QStringList{QStringLiteral("cb"),         QStringLiteral("ab_ulice"),  QStringLiteral("ab_cp"),
                        QStringLiteral("ab_co"),      QStringLiteral("ab_obec"),   QStringLiteral("kat"),
                        QStringLiteral("typ_objekt"), QStringLiteral("bytnizkval")} +
            udaje();
        const YearFlats flats = yearFlatsOf(s);
        xb::Cursor& see = makeSee(s, alias, FlatKey, fields);
        xb::Row r;
        for (const QString& key : keys) {
            // The length is checked first, so a key of another kind is skipped and never looked up
            // as a flat.
            const YearFlat* f = key.size() == FlatKey.width() ? flats.byIdc(key) : nullptr;
            if (!f)
                continue;
            r.values.clear();
            r.values.emplace_back(key);
            // The addressee 1 has no effect here, because none of the fields above belongs to an
            // addressee.
            appendFlatColumns(r, *f, fields, 1);
            see.appendRow(r);
        }
    };
    return d;
}

// The house list differs from the other two: it hides the file buttons and its one add button
// takes the picked houses without cutting them to the filter table.
SelectionListDef tv_celky()
{
    SelectionListDef d;
    d.objectName = QStringLiteral("frmVyberCelku");
    d.caption = u("Seznam vybraných celků");
    d.formzrusvyber = [](QWidget* parent) { return fp_frmfiltr::run(FilterKind::Celky, true, parent); };
    d.key = HouseKey;
    // The zero width leaves the choice to the form, which raises anything below 480, so the
    // minimum becomes 480 by 397.
    d.minimum = QSize(0, 397);
    d.columns = {{u("Ulice"), QStringLiteral("ab_ulice"), true, true, false, 180},
                 {u("čp"), QStringLiteral("ab_cp"), true, false, false, 60},
                 {u("čo"), QStringLiteral("ab_co"), true, false, false, 50},
                 {u("Obec"), QStringLiteral("ab_obec"), true, false, false, 160}};
    d.firstOrder = 0;
    d.fileButtons = false;
    d.adds = {addButton("Celky", "cmdCelky", tf_celky, nullptr, false)};
    d.buildSee = [](xb::DataSession& s, const QStringList& keys, const QString& alias) {
        const QStringList fields = {QStringLiteral("ab_ulice"), QStringLiteral("ab_cp"), QStringLiteral("ab_co"),
                                    QStringLiteral("ab_obec")};
        const YearFlats flats = yearFlatsOf(s);
        xb::Cursor& see = makeSee(s, alias, HouseKey, fields);
        xb::Row r;
        for (const QString& key : keys) {
            // A house has no record of its own, so its first flat supplies the street, numbers and
            // town. The empty test must come before front(), which needs at least one element.
            const auto house = flats.byHouse(key);
            if (house.empty())
                continue;
            r.values.clear();
            r.values.emplace_back(key);
            appendFlatColumns(r, *house.front(), fields, 1);
            see.appendRow(r);
        }
    };
    return d;
}

// Subjekty leaves the switch and gets the tenant list, as would a value outside the enumeration.
// With no default label, a compiler that checks enum switches can report a kind added later.
SelectionListDef selectionListOf(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Celky: return tv_celky();
    case PanelKind::Objekty: return tv_obj();
    case PanelKind::Subjekty: break;
    }
    return tv_najem();
}

} // namespace selection
