#include "tr_.h"
#include "xbase/utf8.h"

#include "flatlists.h"
#include "frmtiskvyber.h"

#include "formbase/baseform.h"
#include "formbase/controls/screenlock.h"
#include "formbase/grid/b_grid.h"
#include "xbase/session/datasession.h"

#include <QHeaderView>

namespace selection {

namespace {

using ::xb::u;

const QString Chosen = QStringLiteral("S_VYBRANO");

} // namespace

tr_::tr_(PanelKind kind, QWidget* parent)
    : formbase::b_container(parent), lblVybrano(new formbase::b_label(u("Vybráno"), this)),
      txtVybrano(new formbase::b_textbox(this)), lstVybranePolozky(new formbase::b_grid(this)),
      cmbVyberObjekty(new formbase::b_commandbutton(u("Upravit výběr"), this)), m_kind(kind)
{
    setObjectName(QStringLiteral("tr_"));
    lblVybrano->setObjectName(QStringLiteral("lblVybrano"));
    txtVybrano->setObjectName(QStringLiteral("txtVybrano"));
    txtVybrano->setReadOnly(true);
    txtVybrano->setAlignment(Qt::AlignRight);
    txtVybrano->setText(QStringLiteral("0"));
    lstVybranePolozky->setObjectName(QStringLiteral("lstVybranePolozky"));
    lstVybranePolozky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstVybranePolozky->verticalHeader()->hide();
    cmbVyberObjekty->setObjectName(QStringLiteral("cmbVyberObjekty"));
    cmbVyberObjekty->setAutoDefault(false);
    m_opener = [](tr_& panel, xb::DataSession& s) {
        return frmtiskvyber::edit(selectionListOf(panel.kind()), s, Chosen, panel.window());
    };
    connect(cmbVyberObjekty, &QPushButton::clicked, this, [this] {
        if (auto* form = formbase::baseform::formOf(this))
            form->guard(QStringLiteral("tr_.cmbVyberObjekty.Click"), [&] { upravitVyber(); });
        else
            upravitVyber();
    });
    resize(420, 200);
}

tr_::~tr_()
{
    // the host's session may be gone already when the host is torn down
    if (xb::DataSession* s = session())
        s->close(Chosen);
}

xb::DataSession* tr_::session() const { return m_sessionNumber ? xb::DataSession::find(m_sessionNumber) : nullptr; }

void tr_::inicializace(xb::DataSession& s, SelectionHost* host)
{
    if (!lstVybranePolozky->recordSource().isEmpty())
        lstVybranePolozky->odpojitzdroj(); // the cursor it shows is about to be replaced
    m_sessionNumber = s.number();
    m_host = host;
    writeChosen(s, Chosen, m_kind, {});
    bindList();
    setCount(0);
}

void tr_::bindList()
{
    xb::DataSession* s = session();
    if (!s)
        return;
    lstVybranePolozky->setSession(s);
    std::vector<formbase::GridColumn> cols;
    if (m_kind == PanelKind::Subjekty) {
        cols.push_back({QStringLiteral("najemce"), u("Nájemce"), {}, {}, {}, {}, 100});
        cols.push_back({QStringLiteral("adresa"), u("Adresa"), {}, {}, {}, {}, 300});
    } else {
        cols.push_back({QStringLiteral("adresa"), u("Adresa"), {}, {}, {}, {}, 400});
    }
    lstVybranePolozky->setColumns(std::move(cols));
    lstVybranePolozky->setRecordSource(Chosen);
    lstVybranePolozky->refresh();
}

void tr_::upravvyber()
{
    xb::DataSession* s = session();
    if (!s)
        return;
    const bool bound = !lstVybranePolozky->recordSource().isEmpty();
    if (bound)
        lstVybranePolozky->odpojitzdroj(); // the cursor it shows is replaced
    const QStringList keys = readKeys(s->at(Chosen));
    writeChosen(*s, Chosen, m_kind, chosenRows(m_kind, keys, yearFlatsOf(*s)));
    lstVybranePolozky->pripojitzdroj();
    lstVybranePolozky->refresh();
}

void tr_::upravitVyber()
{
    xb::DataSession* s = session();
    if (!s || !m_opener)
        return;
    // The list replaces S_VYBRANO on "OK": the panel's grid lets go of it meanwhile.
    lstVybranePolozky->odpojitzdroj();
    const bool confirmed = m_opener(*this, *s);
    if (!confirmed) {
        // "Storno": cursor, list, count and the host's data as they were
        lstVybranePolozky->pripojitzdroj();
        lstVybranePolozky->refresh();
        return;
    }
    QWidget* host = formbase::baseform::formOf(this);
    formbase::ScreenLock lock(host ? host : this);
    upravvyber();
    setCount(int(s->at(Chosen).visibleCount()));
    if (auto* form = formbase::baseform::formOf(this))
        form->refreshform();
}

void tr_::setCount(int n)
{
    m_count = n;
    txtVybrano->setText(QString::number(n));
    if (m_host)
        m_host->clearDataReady();
    emit selectionChanged(n);
}

void tr_::resizeEvent(QResizeEvent* e)
{
    formbase::b_container::resizeEvent(e);
    layoutSelectionPanel(this, lblVybrano, txtVybrano, cmbVyberObjekty, lstVybranePolozky);
}

void layoutSelectionPanel(QWidget* panel, QWidget* label, QWidget* count, QWidget* button, QWidget* list)
{
    const int w = panel->width(), h = panel->height();
    label->setGeometry(6, 8, 60, 20);
    count->setGeometry(66, 6, 70, 22);
    button->setGeometry(w - 116, 4, 110, 26);
    list->setGeometry(6, 36, w - 12, h - 42);
}

} // namespace selection
