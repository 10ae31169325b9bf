/*
 * Offers validation, reindexing and packing in one window and starts what is ticked. Each of the
 * two table jobs has a pair of options: all tables, which vsechnyTabulky runs through here, or
 * chosen ones, which the form SelUdrzbaDbf takes over with an action number. OK runs the
 * validation first, then the table jobs, and closes the form.
 */
#include "udrzbadb.h"
#include "xbase/utf8.h"

#include "seludrzb.h"
#include "udrzba.h"

#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/datasession.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace framedialogs {

namespace {

using ::xb::u;

// Hands the two radio buttons back through its reference parameters. Sharing the box as parent
// makes them exclude each other without touching the other pair. The box starts disabled, matching
// its unticked check box.
QGroupBox* optionGroup(QWidget* parent, QRadioButton*& all, QRadioButton*& chosen)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    all = new QRadioButton(u("ve všech tabulkách"), box);
    chosen = new QRadioButton(u("ve vybraných tabulkách"), box);
    all->setChecked(true);
    layout->addWidget(all);
    layout->addWidget(chosen);
    box->setEnabled(false);
    return box;
}

} // namespace

udrzbadb::udrzbadb()
{
    setName(QStringLiteral("Baseform1"));
    setCaption(u("Údržba databáze "));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint);
    setSharedSession(&xb::DataSession::global());

    auto* layout = new QVBoxLayout(this);
    m_overit = new QCheckBox(u("Ověřit integritu &databáze"), this);
    m_indexy = new QCheckBox(u("Znovu sestavit &indexy"), this);
    m_odstranit = new QCheckBox(u("&Odstranit zrušené záznamy"), this);
    layout->addWidget(m_overit);
    layout->addWidget(m_indexy);
    QGroupBox* indexy = optionGroup(this, m_indexyVse, m_indexyVybrane);
    layout->addWidget(indexy);
    layout->addWidget(m_odstranit);
    QGroupBox* odstranit = optionGroup(this, m_odstranitVse, m_odstranitVybrane);
    layout->addWidget(odstranit);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(u("&OK"), this);
    m_storno = new QPushButton(u("&Storno"), this);
    m_ok->setAutoDefault(false);
    m_storno->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_storno);
    layout->addLayout(buttons);

    // Each job's options can be used only while its check box is ticked; the selection itself
    // survives unticking.
    connect(m_indexy, &QCheckBox::toggled, indexy, &QWidget::setEnabled);
    connect(m_odstranit, &QCheckBox::toggled, odstranit, &QWidget::setEnabled);
    for (QCheckBox* b : {m_overit, m_indexy, m_odstranit})
        connect(b, &QCheckBox::toggled, this, [this] { refreshControls(); });
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
    // No toggle has happened yet, so the first state of OK, disabled, has to be set by hand.
    refreshControls();
}

bool udrzbadb::Init()
{
    if (!baseform::Init())
        return false;
    // The size must be final before the centring. A 300 x 200 window on a free area of 1920 x 1080
    // from 0,0 goes to (959 - 149, 539 - 99) = (810, 440).
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void udrzbadb::refreshControls()
{
    m_ok->setEnabled(m_overit->isChecked() || m_indexy->isChecked() || m_odstranit->isChecked());
}

// Takes the chooser's action number: Reindex selects reindexing, any other value packing. The
// result is false when the container cannot be had, at the start or during the run.
bool udrzbadb::vsechnyTabulky(int krok)
{
    const Krok k = krok == seludrzb::Reindex ? Krok::Reindex : Krok::Pack;
    xb::DataSession& s = xb::DataSession::global();
    // Tables left open in the global session could block the exclusive opening of the same tables
    // below.
    s.closeAll();
    QStringList names;
    if (!tabulkyDatabaze(k, Misto::VsechnyTabulky, names))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool whole = true;
    for (const QString& name : names) {
        if (!udrzujTabulku(*this, name, k, Misto::VsechnyTabulky)) {
            // Only an unavailable container gets here; a single table in use was reported by
            // udrzujTabulku and the loop went on.
            whole = false;
            break;
        }
    }
    QApplication::restoreOverrideCursor();
    // udrzujTabulku puts up a wait message for each table in this mode and leaves it standing, so
    // it is cleared once at the end.
    frame::Messages::clearWait();
    return whole;
}

void udrzbadb::ok()
{
    if (m_overit->isChecked())
        overitDatabazi();
    const bool indexy = m_indexy->isChecked(), odstranit = m_odstranit->isChecked();
    // When both jobs are for chosen tables, one chooser serves both with action 3. In other mixes
    // each job goes its own way: reindexing chosen tables and packing all opens the chooser with
    // 2, then calls vsechnyTabulky.
    if (indexy && odstranit && m_indexyVybrane->isChecked() && m_odstranitVybrane->isChecked()) {
        frame::DoInternalForm(QStringLiteral("SelUdrzbaDbf"), {int(seludrzb::PackAndReindex)});
    } else {
        if (indexy) {
            if (m_indexyVybrane->isChecked())
                frame::DoInternalForm(QStringLiteral("SelUdrzbaDbf"), {int(seludrzb::Reindex)});
            else
                vsechnyTabulky(seludrzb::Reindex);
        }
        if (odstranit) {
            if (m_odstranitVybrane->isChecked())
                frame::DoInternalForm(QStringLiteral("SelUdrzbaDbf"), {int(seludrzb::Pack)});
            else
                vsechnyTabulky(seludrzb::Pack);
        }
    }
    zrusitform();
}

frame::TaskForm* udrzbadb::create(const QVariantList&) { return formbase::openForm(new udrzbadb); }

} // namespace framedialogs
