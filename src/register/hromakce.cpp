#include "hromakce.h"
#include "xbase/utf8.h"

#include "aktnajem.h"

#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "selection/vytvor_ab_adresu.h"
#include "xbase/dbc/newidcx.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/transaction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace reg {

namespace {

using ::xb::u;
constexpr int kLastYear = 2010;
constexpr int kIdAttempts = 11;

QString text(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toString(); }

} // namespace

QString adresaRadku(const xb::Cursor& data)
{
    return selection::Vytvor_AB_Adresu(text(data, "ab_ulice"), text(data, "cb"), text(data, "ab_cp"),
                                       text(data, "ab_co"), text(data, "ab_obec"));
}

xb::Row kopieDoRoku(const xb::Cursor& data, int rok, bool plochy, const std::function<void(const QString&)>& log)
{
    xb::Row row = data.row();
    row.deleted = false;
    const xb::Row blank = data.table().blankRow();
    auto index = [&](const char* name) { return size_t(data.requireField(QString::fromLatin1(name))); };
    auto set = [&](const char* name, const xb::Value& v) { row.values[index(name)] = v; };

    // The note is not carried: the copy's memo is empty.
    for (int i = 0; i < data.fieldCount(); ++i)
        if (data.field(i).type == 'M')
            row.values[size_t(i)] = blank.values[size_t(i)];

    const xb::Value zaloba = data.value(QStringLiteral("dat_zaloby"));
    if (!zaloba.isNull() && !zaloba.isEmpty()) {
        log(u("U objektu : ") + adresaRadku(data) + u(" byla ") +
            zaloba.toDate().toString(QStringLiteral("dd.MM.yyyy")) + u(" podána žaloba!"));
        set("dat_zaloby", blank.values[index("dat_zaloby")]);
    }

    const xb::Value zvysnaj = data.value(QStringLiteral("zvysnaj"));
    if (!zvysnaj.isNull() && !zvysnaj.isEmpty()) {
        const xb::Decimal nnajem = data.value(QStringLiteral("nnajem")).toDecimal();
        if (nnajem > xb::Decimal(0)) {
            set("mesnajem", xb::Value(nnajem));
            set("aktnajem", xb::Value(AktNajem(nnajem, data.value(QStringLiteral("podlplocha")).toDecimal())));
        } else {
            // A new rent of 0 was never computed: the next year keeps the rent it had.
            log(u("U objektu : ") + adresaRadku(data) + u(" není vypočten nový nájem, zůstává původní nájem!"));
        }
    }
    for (const char* cleared : {"mp", "cn", "zcbytu", "nsazba", "nnajem"})
        set(cleared, xb::Value(xb::Decimal(0)));
    set("rok", xb::Value(xb::Decimal(rok)));
    set("plochy", xb::Value::logical(plochy));
    return row;
}

FlatCopy::FlatCopy(int rok, bool plochy, IdSource ids) : m_rok(rok), m_plochy(plochy), m_ids(std::move(ids))
{
    if (!m_ids)
        m_ids = [] { return xb::NewIdcx::make({}); };
}

bool FlatCopy::run(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats)
{
    return runBulkRows(ctx, data, flats, Transact::OneForTheRun,
                       [&](xb::Cursor& d, const BulkRow&) { return copy(ctx, d); });
}

bool FlatCopy::copy(BulkContext& ctx, xb::Cursor& data)
{
    xb::Row row = kopieDoRoku(data, m_rok, m_plochy, [&](const QString& line) { ctx.log(line); });
    const size_t idc = size_t(data.requireField(QStringLiteral("idc")));
    const qint64 source = data.recNo();
    for (int attempt = 1; attempt <= kIdAttempts; ++attempt) {
        row.values[idc] = xb::Value(m_ids());
        int number = 0;
        const bool ok = ctx.guard([&] {
            try {
                data.appendRow(row);
            } catch (const xb::Error& e) {
                number = e.number();
                throw;
            }
        });
        if (ok) {
            // Back on the source row: the walk finds its rows by idc, but a later seek must not
            // start from the copy.
            data.go(source);
            return true;
        }
        if (number != xb::err::UniquenessViolated)
            return false;
    }
    return false;
}

bool removeFlats(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats)
{
    runBulkRows(ctx, data, flats, Transact::None, [&](xb::Cursor& d, const BulkRow&) {
        if (!ctx.guard([&] { d.remove(); }))
            ctx.log(u("Objekt : ") + adresaRadku(d) + u(" nelze zrušit!"));
        return true;
    });
    return true;
}

hrompres::hrompres()
{
    setCaption(u("Zkopírování vybraných bytů do jiného roku"));
    placePanel(selection::PanelKind::Objekty);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("Zkopírovat do roku:"), this));
    m_rok = new formbase::b_spinner(this);
    m_rok->setObjectName(QStringLiteral("spnRok"));
    m_rok->setDecimals(0);
    row->addWidget(m_rok);
    row->addStretch();
    optionsArea()->addLayout(row);
    m_plochy = new QCheckBox(u("Zkopírovat včetně seznamu ploch"), this);
    m_plochy->setChecked(false);
    optionsArea()->addWidget(m_plochy);
}

bool hrompres::Init()
{
    if (!frmHrAkce::Init())
        return false;
    if (rok >= kLastYear) {
        // No later year exists: a copy into it would make rows that no list shows.
        frame::Messages::box(u("Rok 2010 je poslední, byty nelze zkopírovat do pozdějšího roku."), frame::Buttons::Ok,
                             frame::Icon::Information, u("Upozornění"));
        return false;
    }
    m_rok->setRange(rok + 1, kLastYear);
    m_rok->setValue(rok + 1);
    return true;
}

int hrompres::cilovyrok() const { return int(m_rok->value()); }

QString hrompres::otazka() const { return u("Skutečně zkopírovat vybrané byty do jiného roku?"); }

QString hrompres::nazevulohy() const { return u("Kopie vybraných bytů do jíného roku"); }

bool hrompres::provest(BulkContext& ctx)
{
    FlatCopy copy(cilovyrok(), m_plochy->isChecked(), m_ids);
    return copy.run(ctx, mainCursor(), vybraneradky());
}

frame::TaskForm* hrompres::create(const QVariantList&) { return formbase::openForm(new hrompres); }

hromdel::hromdel()
{
    setCaption(u("Vymazání vybraných bytů"));
    placePanel(selection::PanelKind::Objekty);
}

QString hromdel::otazka() const { return u("Skutečně vymazat vybrané byty z evidence (pouze aktuální rok) ?"); }

QString hromdel::nazevulohy() const { return u("Vymazání vybraných bytů"); }

bool hromdel::provest(BulkContext& ctx) { return removeFlats(ctx, mainCursor(), vybraneradky()); }

frame::TaskForm* hromdel::create(const QVariantList&) { return formbase::openForm(new hromdel); }

} // namespace reg
