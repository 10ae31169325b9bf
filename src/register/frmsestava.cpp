#include "frmsestava.h"
#include "xbase/utf8.h"

#include "frame/workingyear.h"
#include "selection/vratcursornaj.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <algorithm>
#include <map>
#include <set>

namespace reg {

namespace {

using ::xb::u;
const QString kData = QStringLiteral("DATA");
const QString kConfig = QStringLiteral("CONFIG");
const QString kPlochy = QStringLiteral("R_PLOCHY");
const QString kVybrano = QStringLiteral("S_VYBRANO");
const QString kPrijemci = QStringLiteral("PRIJEMCI");
const QString kSeznam = QStringLiteral("SEZNAM");
const QString kVyber = QStringLiteral("S_VYBER");

using selection::PanelKind;

const SestavaDef kDefs[] = {
    {"_sezobj", "Tisk - Seznam bytů", "_sezobj", PanelKind::Objekty, false, SestavaCursor::Byty},
    {"_plochy", "Tisk - Protokol o zvýšení nájemného s výčtem ploch", "_plochy", PanelKind::Objekty, true,
     SestavaCursor::Seznam},
    {"_soupnaj", "Tisk - Seznam nájemců se starým a novým nájmem", "_soupnaj", PanelKind::Subjekty, true,
     SestavaCursor::PrijemciFiltr},
    {"_sezode", "Tisk - Seznam nájemců (datum odeslání, doručení)", "_sezode", PanelKind::Subjekty, false,
     SestavaCursor::Prijemci},
    {"_sezcel", "Tisk - Seznam celků", "_sezdom", PanelKind::Celky, false, SestavaCursor::Vybrano},
};

std::vector<xb::ColumnDef> columnsOf(const xb::Cursor& c, const std::set<QString>& skip = {})
{
    std::vector<xb::ColumnDef> cols;
    for (int i = 0; i < c.fieldCount(); ++i) {
        const xb::FieldDef& f = c.field(i);
        if (skip.count(c.fieldName(i).toLower()))
            continue;
        cols.push_back(xb::ColumnDef{f.name, f.type, f.width, f.decimals, f.nullable()});
    }
    return cols;
}

// The chosen idc of the panel in its order (flat keys: the idc itself; tenants: its first 10).
std::vector<QString> chosenIdc(xb::DataSession& session)
{
    std::vector<QString> out;
    xb::Cursor& v = session.at(kVybrano);
    const int key = v.requireField(QStringLiteral("keyfield"));
    for (v.goTop(); !v.eof(); v.skip())
        out.push_back(v.value(key).toString().left(10));
    return out;
}

} // namespace

const SestavaDef* sestavaDef(const QString& module)
{
    for (const SestavaDef& d : kDefs)
        if (module.compare(QLatin1String(d.module), Qt::CaseInsensitive) == 0 ||
            module.compare(QLatin1String(d.layout), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

bool projdeVyberem(const QString& kraj, const xb::Decimal& mp, bool nezarazene, bool beznavyseni)
{
    if (kraj.trimmed().isEmpty())
        return nezarazene;
    return beznavyseni || mp > xb::Decimal();
}

bool pripravByty(xb::DataSession& session)
{
    xb::Cursor& data = session.at(kData);
    const std::vector<QString> idc = chosenIdc(session);
    std::vector<xb::Row> rows;
    for (const QString& k : idc)
        if (data.seek(xb::Value(k), QStringLiteral("IDC")))
            rows.push_back(data.row());
    session.close(QStringLiteral("BYTY"));
    xb::Cursor& byty = session.createCursor(QStringLiteral("BYTY"), columnsOf(data));
    for (const xb::Row& r : rows)
        byty.appendRow(r);
    byty.goTop();
    return true;
}

bool pripravPrijemci(xb::DataSession& session, bool filtr, bool nezarazene, bool beznavyseni)
{
    session.close(kPrijemci);
    if (!selection::VratCursorNaj(session, kPrijemci) || !session.isUsed(kPrijemci))
        return session.isUsed(kPrijemci);
    if (!filtr || (nezarazene && beznavyseni))
        return true;
    // Only the rows that pass both boxes, in place of the cursor.
    xb::Cursor& all = session.at(kPrijemci);
    const int kraj = all.requireField(QStringLiteral("kraj"));
    const int mp = all.requireField(QStringLiteral("mp"));
    const std::vector<xb::ColumnDef> cols = columnsOf(all);
    std::vector<xb::Row> keep;
    for (all.goTop(); !all.eof(); all.skip())
        if (projdeVyberem(all.value(kraj).toString(), all.value(mp).toDecimal(), nezarazene, beznavyseni))
            keep.push_back(all.row());
    xb::Cursor& c = session.createCursor(kPrijemci, cols);
    for (const xb::Row& r : keep)
        c.appendRow(r);
    c.setReadOnly(true);
    c.goTop();
    return true;
}

namespace {

// The columns of SEZNAM and where each comes from: the flat's address and cb, which addressee,
// the room number, every room column (its cb is the flat's), then the joined row's idc, the
// addressee and the rent data it prints.
struct SeznamShape
{
    std::vector<xb::ColumnDef> cols;
    std::vector<int> fromData, fromRoom, fromTail;
    int adr[2][7];
    int cm = -1;
};

SeznamShape seznamShape(const xb::Cursor& data, const xb::Cursor& plochy)
{
    static const char* const kHead[] = {"ab_obec", "ab_ulice", "ab_cp", "ab_co", "cb"};
    static const char* const kTail[] = {"idc", "mesnajem", "podlplocha", "aktnajem", "cn",
                                        "mp",  "nsazba",   "nnajem",     "zvysnaj",  "kraj"};
    static const char* const kAdr[] = {"adr1", "adr2", "ulice", "cp", "co", "obec", "psc"};
    SeznamShape s;
    auto dataCol = [&](const char* n, std::vector<int>& from) {
        const int i = data.requireField(QLatin1String(n));
        const xb::FieldDef& f = data.field(i);
        s.cols.push_back(xb::ColumnDef{QLatin1String(n), f.type, f.width, f.decimals, false});
        from.push_back(i);
    };
    for (const char* n : kHead)
        dataCol(n, s.fromData);
    s.cols.push_back({QStringLiteral("cis_naj"), 'C', 1});
    s.cols.push_back({QStringLiteral("cis_mis"), 'C', 2});
    for (int i = 0; i < plochy.fieldCount(); ++i) {
        if (plochy.fieldName(i).compare(QLatin1String("cb"), Qt::CaseInsensitive) == 0)
            continue;
        const xb::FieldDef& f = plochy.field(i);
        s.cols.push_back(xb::ColumnDef{f.name, f.type, f.width, f.decimals, false});
        s.fromRoom.push_back(i);
    }
    for (const char* n : kTail)
        dataCol(n, s.fromTail);
    for (int a = 0; a < 7; ++a) {
        for (int p = 0; p < 2; ++p)
            s.adr[p][a] = data.requireField(QStringLiteral("p%1_%2").arg(p + 1).arg(QLatin1String(kAdr[a])));
        const xb::FieldDef& f = data.field(s.adr[0][a]);
        s.cols.push_back(
            xb::ColumnDef{QStringLiteral("p_") + QLatin1String(kAdr[a]), f.type, f.width, f.decimals, false});
    }
    s.cm = plochy.requireField(QStringLiteral("cm"));
    return s;
}

// A chosen row of the working year with, for each addressee who has a name, the head of the
// sort key of its lines: ab_obec, ab_ulice, ab_cp, ab_co, cb, the row's idc (two rows of one key
// stay apart) and the addressee.
struct ChosenFlat
{
    xb::Row row;
    QString head[2];
};

QString flatKey(const xb::Row& r, const int f[4])
{
    QString k;
    for (int i = 0; i < 4; ++i)
        k += r.values[size_t(f[i])].toString();
    return k;
}

// S_VYBER (the distinct flat keys of the chosen rows of the working year) and, by flat key, the
// chosen rows that pass the boxes. Only these are joined: flats typed by hand share a blank key
// but for cb, and must not bring in each other's tenants.
std::map<QString, std::vector<ChosenFlat>> chosenFlats(xb::DataSession& session, const SeznamShape& shape, int rok,
                                                       bool nezarazene, bool beznavyseni)
{
    xb::Cursor& data = session.at(kData);
    const int key[4] = {data.requireField(QStringLiteral("ko")), data.requireField(QStringLiteral("kc")),
                        data.requireField(QStringLiteral("cp")), data.requireField(QStringLiteral("cb"))};
    const int dRok = data.requireField(QStringLiteral("rok"));
    const int dKraj = data.requireField(QStringLiteral("kraj"));
    const int dMp = data.requireField(QStringLiteral("mp"));
    std::map<QString, std::vector<ChosenFlat>> chosen;
    std::set<QString> seen;
    xb::Cursor& vyber = session.createCursor(kVyber, {{QStringLiteral("ko"), 'C', 2},
                                                      {QStringLiteral("kc"), 'C', 2},
                                                      {QStringLiteral("cp"), 'C', 5},
                                                      {QStringLiteral("cb"), 'C', 3}});
    for (const QString& k : chosenIdc(session)) {
        if (!data.seek(xb::Value(k), QStringLiteral("IDC")))
            continue;
        ChosenFlat flat{data.row(), {}};
        const auto& v = flat.row.values;
        if (v[size_t(dRok)].toDecimal() != xb::Decimal(rok))
            continue;
        const QString fk = flatKey(flat.row, key);
        if (seen.insert(fk).second) {
            xb::Row r = vyber.table().blankRow();
            for (int i = 0; i < 4; ++i)
                r.values[size_t(i)] = v[size_t(key[i])];
            vyber.appendRow(r);
        }
        if (!projdeVyberem(v[size_t(dKraj)].toString(), v[size_t(dMp)].toDecimal(), nezarazene, beznavyseni))
            continue;
        QString head;
        for (int i : shape.fromData)
            head += v[size_t(i)].toString() + QChar(1);
        head += v[size_t(shape.fromTail[0])].toString() + QChar(1);
        for (int p = 0; p < 2; ++p)
            flat.head[p] = head + QString::number(p + 1) + QChar(1);
        chosen[fk].push_back(std::move(flat));
    }
    return chosen;
}

struct SeznamLine
{
    xb::Row row;
    QString order;
};

// A line per room of a chosen flat's key and addressee with a name, in the pages' order.
std::vector<SeznamLine> joinRooms(xb::Cursor& plochy, const SeznamShape& shape,
                                  const std::map<QString, std::vector<ChosenFlat>>& chosen, const xb::Row& blank)
{
    const int key[4] = {plochy.requireField(QStringLiteral("ko")), plochy.requireField(QStringLiteral("kc")),
                        plochy.requireField(QStringLiteral("cp")), plochy.requireField(QStringLiteral("cb"))};
    std::vector<SeznamLine> lines;
    // One read per room: each value read of a shared table goes to the disk again.
    for (plochy.goTop(); !plochy.eof(); plochy.skip()) {
        const xb::Row room = plochy.row();
        const auto it = chosen.find(flatKey(room, key));
        if (it == chosen.end())
            continue;
        const xb::Value& cm = room.values[size_t(shape.cm)];
        for (const ChosenFlat& flat : it->second)
            for (int p = 0; p < 2; ++p) {
                const auto& f = flat.row.values;
                if (f[size_t(shape.adr[p][0])].toString().trimmed().isEmpty())
                    continue;
                SeznamLine l{blank, flat.head[p] + cm.toString()};
                size_t c = 0;
                for (int i : shape.fromData)
                    l.row.values[c++] = f[size_t(i)];
                l.row.values[c++] = xb::Value(QString::number(p + 1));
                l.row.values[c++] = cm;
                for (int i : shape.fromRoom)
                    l.row.values[c++] = room.values[size_t(i)];
                for (int i : shape.fromTail)
                    l.row.values[c++] = f[size_t(i)];
                for (int a = 0; a < 7; ++a)
                    l.row.values[c++] = f[size_t(shape.adr[p][a])];
                lines.push_back(std::move(l));
            }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SeznamLine& a, const SeznamLine& b) { return a.order < b.order; });
    return lines;
}

} // namespace

bool pripravSeznam(xb::DataSession& session, int rok, bool nezarazene, bool beznavyseni)
{
    const SeznamShape shape = seznamShape(session.at(kData), session.at(kPlochy));
    const auto chosen = chosenFlats(session, shape, rok, nezarazene, beznavyseni);
    xb::Cursor& seznam = session.createCursor(kSeznam, shape.cols);
    const auto lines = joinRooms(session.at(kPlochy), shape, chosen, seznam.table().blankRow());
    for (const SeznamLine& l : lines)
        seznam.appendRow(l.row);
    seznam.goTop();
    return true;
}

frmSestava::frmSestava(const SestavaDef& def)
    : bcontroltiskform(QVariantList{QString::fromLatin1(def.layout)}), m_def(def)
{
    setName(QString::fromLatin1(def.module));
    setCaption(u(def.caption));
    for (const QString& t : {kData, kConfig}) {
        addCursor(formbase::CursorDef::member(t, t));
    }
    if (def.cursor == SestavaCursor::Seznam) {
        addCursor(formbase::CursorDef::member(kPlochy, kPlochy));
    }
    setInitialAlias(kData);

    auto* grid = new QGridLayout(m_page1);
    m_panel = new selection::tr_(def.panel, m_page1);
    m_panel->setMinimumSize(560, 220);
    grid->addWidget(m_panel, 0, 0);
    if (def.boxes) {
        m_nezarazene = new QCheckBox(u("včetně nájemců z nezařazených domů"), m_page1);
        m_beznavyseni = new QCheckBox(u("včetně nájemců bez navýšení"), m_page1);
        for (QCheckBox* b : {m_nezarazene, m_beznavyseni}) {
            b->setChecked(true);
            grid->addWidget(b, grid->rowCount(), 0);
            connect(b, &QCheckBox::toggled, this, [this] { setLdataready(false); });
        }
    }
    grid->setRowStretch(grid->rowCount(), 1);
    addReportProperty(QStringLiteral("rok"), [this] { return xb::Value(xb::Decimal(rok)); });
    pgfStranky()->setCurrentIndex(0);
    resize(640, 480);
}

bool frmSestava::nezarazene() const { return !m_nezarazene || m_nezarazene->isChecked(); }
bool frmSestava::beznavyseni() const { return !m_beznavyseni || m_beznavyseni->isChecked(); }

bool frmSestava::Init()
{
    if (!bcontroltiskform::Init())
        return false;
    exportButton()->setVisible(true);
    if (!guard([this] { rok = frame::WorkingYear::readFrom(dataCursor(kConfig)); }))
        return false;
    m_panel->inicializace(session(), this);
    setLdataready(false);
    return true;
}

bool frmSestava::pripravitdata()
{
    bool ok = false;
    QString alias;
    const bool done = guard([&] {
        switch (m_def.cursor) {
        case SestavaCursor::Byty:
            ok = pripravByty(session());
            alias = QStringLiteral("BYTY");
            break;
        case SestavaCursor::Seznam:
            ok = pripravSeznam(session(), rok, nezarazene(), beznavyseni());
            alias = kSeznam;
            break;
        case SestavaCursor::PrijemciFiltr:
        case SestavaCursor::Prijemci:
            ok = pripravPrijemci(session(), m_def.cursor == SestavaCursor::PrijemciFiltr, nezarazene(), beznavyseni());
            alias = kPrijemci;
            break;
        case SestavaCursor::Vybrano:
            ok = session().isUsed(kVybrano);
            alias = kVybrano;
            break;
        }
        if (ok && session().isUsed(alias)) {
            session().select(alias);
            session().at(alias).goTop();
        }
    });
    return done && ok && session().isUsed(alias);
}

frame::TaskForm* frmSestava::create(const QVariantList& args)
{
    const SestavaDef* def = sestavaDef(args.isEmpty() ? QString() : args.first().toString());
    return def ? formbase::openForm(new frmSestava(*def)) : nullptr;
}

} // namespace reg
