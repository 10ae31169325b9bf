#include "bulkform.h"
#include "xbase/utf8.h"

#include "formbase/grid/b_grid.h"
#include "frame/application.h"
#include "frame/errormessager.h"
#include "frame/messages.h"
#include "frame/workingyear.h"
#include "selection/tr_.h"

#include "xbase/dbf/value.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace reg {

namespace {

using ::xb::u;

formbase::CursorDef table(const char* name)
{
    formbase::CursorDef def;
    def.alias = QString::fromLatin1(name);
    def.table = QString::fromLatin1(name);
    def.database = QStringLiteral("MORVADEL.DBC");
    // Each change goes straight into the table inside the task's transaction.
    def.buffering = xb::Buffering::None;
    return def;
}

const QString kVybrano = QStringLiteral("S_VYBRANO");

} // namespace

bulkform::bulkform(const QString& formName)
{
    setName(formName);
    addCursor(table("DATA"));
    addCursor(table("CONFIG"));
    setInitialAlias(QStringLiteral("DATA"));
}

bool bulkform::Init()
{
    if (!beditform::Init())
        return false;
    xb::Cursor& config = dataCursor(QStringLiteral("CONFIG"));
    rok = frame::WorkingYear::readFrom(config);
    const xb::Value z = config.eof() ? xb::Value() : config.value(QStringLiteral("zaokr"));
    zaokr = z.isNull() ? 0 : int(z.toDecimal().toInt64());
    // A window manager cuts a title wider than the window: leave room for it beside the frame's
    // buttons.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(caption()) + 160);
    // The panel creates S_VYBRANO empty; the form enables its action from its count.
    if (m_panel) {
        m_panel->inicializace(session());
        connect(m_panel, &selection::tr_::selectionChanged, this, [this] { obnovtlacitka(); });
    }
    return true;
}

selection::tr_* bulkform::placePanel(selection::PanelKind kind)
{
    m_panel = new selection::tr_(kind, this);
    m_panel->setMinimumSize(420, 220);
    m_panelArea->addWidget(m_panel, 1);
    return m_panel;
}

int bulkform::pocetvybranych() const
{
    xb::Cursor* c = session().cursor(kVybrano);
    return c ? int(c->visibleCount()) : 0;
}

std::vector<BulkRow> bulkform::vybraneradky() const
{
    std::vector<BulkRow> rows;
    xb::Cursor* c = session().cursor(kVybrano);
    if (!c)
        return rows;
    const int key = c->requireField(QStringLiteral("keyfield"));
    const int adresa = c->fieldIndex(QStringLiteral("adresa"));
    for (c->goTop(); !c->eof(); c->skip())
        rows.push_back(BulkRow{c->value(key).toString(), adresa >= 0 ? c->value(adresa).toString() : QString()});
    return rows;
}

bool bulkform::save()
{
    iserror = false;
    frame::ErrorMessager* mess = frame::oApp ? &frame::oApp->oErrMess() : nullptr;
    // Each command starts with a clear error flag, so one failure (a removal that goes on) does not
    // count against the next.
    BulkContext ctx{session(),
                    [this](const std::function<void()>& command) {
                        iserror = false;
                        return guard(command) && !iserror;
                    },
                    nazevulohy().isEmpty() ? nullptr : mess, errorhandle};
    return provest(ctx);
}

bool bulkform::spustit()
{
    if (frame::Messages::box(otazka(), frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
        return false;
    frame::ErrorMessager* mess = frame::oApp ? &frame::oApp->oErrMess() : nullptr;
    const bool logs = mess && !nazevulohy().isEmpty();
    if (logs)
        errorhandle = mess->Start(nazevulohy(), errorhandle);
    const bool ok = save();
    if (logs && mess->Stop(errorhandle) == 0)
        errorhandle = 0; // the next run starts a new handle
    if (ok)
        pouspechu();
    return ok;
}

void bulkform::pouspechu()
{
    setReturnValue(true);
    zrusitform();
}

frmHrAkce::frmHrAkce() : bulkform(QStringLiteral("frmHrAkce"))
{
    // The one-page forms share one remembered position.
    aliasform = QStringLiteral("frmHrAkce");
    savewindow = true;
    auto* layout = new QVBoxLayout(this);
    m_panelArea = new QVBoxLayout;
    layout->addLayout(m_panelArea, 1);
    m_options = new QVBoxLayout;
    layout->addLayout(m_options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_storno = new QPushButton(u("Storno"), this);
    m_ok->setAutoDefault(false);
    m_storno->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_storno);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, slot([this] { spustit(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frmHrAkce::Init()
{
    if (!bulkform::Init())
        return false;
    obnovtlacitka();
    return true;
}

void frmHrAkce::obnovtlacitka() { m_ok->setEnabled(pocetvybranych() > 0); }

frmSetDate::frmSetDate() : bulkform(QStringLiteral("frmSetDate"))
{
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* page1 = new QWidget(m_pages);
    auto* l1 = new QVBoxLayout(page1);
    m_panelArea = new QVBoxLayout;
    l1->addLayout(m_panelArea, 1);
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    m_pokracovat = new QPushButton(u("Pokračovat"), page1);
    m_storno1 = new QPushButton(u("Storno"), page1);
    b1->addWidget(m_pokracovat);
    b1->addWidget(m_storno1);
    l1->addLayout(b1);
    m_pages->addWidget(page1);

    auto* page2 = new QWidget(m_pages);
    auto* l2 = new QVBoxLayout(page2);
    m_page2 = new QVBoxLayout;
    l2->addLayout(m_page2, 1);
    auto* b2 = new QHBoxLayout;
    b2->addStretch();
    m_ulozit = new QPushButton(u("Uložit"), page2);
    m_storno2 = new QPushButton(u("Storno"), page2);
    b2->addWidget(m_ulozit);
    b2->addWidget(m_storno2);
    l2->addLayout(b2);
    m_pages->addWidget(page2);
    for (QPushButton* b : {m_pokracovat, m_storno1, m_ulozit, m_storno2})
        b->setAutoDefault(false);

    connect(m_pokracovat, &QPushButton::clicked, this, slot([this] { pokracovat(); }));
    connect(m_storno1, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
    connect(m_ulozit, &QPushButton::clicked, this, slot([this] { spustit(); }));
    connect(m_storno2, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frmSetDate::Init()
{
    if (!bulkform::Init())
        return false;
    m_pages->setCurrentIndex(0);
    obnovtlacitka();
    return true;
}

void frmSetDate::obnovtlacitka() { m_pokracovat->setEnabled(pocetvybranych() > 0); }

void frmSetDate::pokracovat()
{
    if (pocetvybranych() == 0)
        return;
    if (!naplnit())
        return;
    m_pages->setCurrentIndex(1);
}

const QString frmSetRadky::kDatum = QStringLiteral("C_DATUM");

frmSetRadky::frmSetRadky(QString sloupec) : m_sloupec(std::move(sloupec)) {}

void frmSetRadky::umistiradky(const QString& nastavCaption)
{
    m_grid = new formbase::b_grid(this);
    m_grid->setObjectName(QStringLiteral("grdDatum"));
    page2Area()->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    m_nastav = new QPushButton(nastavCaption, this);
    m_nastav->setAutoDefault(false);
    m_jen = new QCheckBox(u("Jen nevyplněné"), this);
    row->addWidget(m_nastav);
    row->addWidget(m_jen);
    row->addStretch();
    page2Area()->addLayout(row);
    connect(m_nastav, &QPushButton::clicked, this, slot([this] {
                if (zeptejsenahodnotu())
                    nastavvsem(hodnotavsem());
            }));
    connect(m_jen, &QCheckBox::toggled, this, slot([this] { filtr(m_jen->isChecked()); }));
}

void frmSetRadky::ukazradky(const std::vector<formbase::GridColumn>& cols)
{
    m_grid->setRecordSource(kDatum);
    m_grid->setColumns(cols);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setFocus();
}

void frmSetRadky::filtr(bool jen)
{
    xb::Cursor* c = session().cursor(kDatum);
    if (!c)
        return;
    if (jen)
        c->setFilter([sloupec = m_sloupec](const xb::Cursor& r) { return r.value(sloupec).isEmpty(); });
    else
        c->setFilter(QString());
    c->goTop();
    m_grid->requery(false);
    m_grid->setFocus();
}

void frmSetRadky::nastavvsem(const xb::Value& value)
{
    xb::Cursor* c = session().cursor(kDatum);
    if (!c)
        return;
    // Collected first: a filled row leaves "Jen nevyplněné".
    for (qint64 r : c->visibleRecords()) {
        c->go(r);
        c->replace(m_sloupec, value);
    }
    c->goTop();
    m_grid->requery(false);
    m_grid->setFocus();
}

void frmSetRadky::ukazvse()
{
    if (m_jen->isChecked())
        m_jen->setChecked(false);
    else
        filtr(false);
}

BulkRow frmSetRadky::radek(const xb::Cursor& c)
{
    return BulkRow{c.value(QStringLiteral("idc")).toString(), c.value(QStringLiteral("adresa")).toString(), c.recNo()};
}

} // namespace reg
