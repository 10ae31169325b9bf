#include "kvr_tr_objekty.h"
#include "xbase/utf8.h"

#include "chosenkeys.h"
#include "kaverinflats.h"
#include "kaverinlists.h"

#include "formbase/baseform.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QListWidget>

namespace selection::kvr {

namespace {

using ::xb::u;

const QString Chosen = QStringLiteral("S_VYBRANO");

int streetWidth(xb::DataSession& s)
{
    if (const xb::Cursor* c = s.cursor(QStringLiteral("CELKY")))
        if (const int i = c->fieldIndex(QStringLiteral("ulice")); i >= 0)
            return c->field(i).width;
    return 25;
}

} // namespace

tr_objekty::tr_objekty(QWidget* parent)
    : formbase::b_container(parent), lblVybrano(new formbase::b_label(u("Vybráno"), this)),
      txtVybrano(new formbase::b_textbox(this)), lstVybranePolozky(new QListWidget(this)),
      cmbVyberObjekty(new formbase::b_commandbutton(u("Upravit výběr"), this))
{
    setObjectName(QStringLiteral("tr_objekty"));
    txtVybrano->setReadOnly(true);
    txtVybrano->setEnabled(false);
    txtVybrano->setAlignment(Qt::AlignRight);
    txtVybrano->setText(QStringLiteral("0"));
    lstVybranePolozky->setObjectName(QStringLiteral("lstVybranePolozky"));
    cmbVyberObjekty->setAutoDefault(false);
    m_opener = [](tr_objekty& panel, xb::DataSession& s) {
        return frmtiskvyber::edit(tv_objs(), s, Chosen, panel.window());
    };
    connect(cmbVyberObjekty, &QPushButton::clicked, this, [this] {
        if (auto* form = formbase::baseform::formOf(this))
            form->guard(QStringLiteral("tr_objekty.cmbVyberObjekty.Click"), [&] { upravitVyber(); });
        else
            upravitVyber();
    });
    resize(420, 200);
}

tr_objekty::~tr_objekty()
{
    if (xb::DataSession* s = session())
        s->close(Chosen);
}

xb::DataSession* tr_objekty::session() const
{
    return m_sessionNumber ? xb::DataSession::find(m_sessionNumber) : nullptr;
}

void tr_objekty::inicializace(xb::DataSession& s, SelectionHost* host)
{
    m_sessionNumber = s.number();
    m_host = host;
    if (!s.isUsed(Chosen))
        s.createCursor(Chosen, {{QStringLiteral("keyfield"), 'C', KaverinFlatKey.width()},
                                {QStringLiteral("ulice"), 'C', streetWidth(s)}});
    showRows();
}

void tr_objekty::upravvyber()
{
    xb::DataSession* s = session();
    if (!s)
        return;
    const QStringList keys = readKeys(s->at(Chosen));
    const KaverinData kvr = KaverinData::read(*s, false, true, false);
    xb::Cursor& c = s->createCursor(Chosen, {{QStringLiteral("keyfield"), 'C', KaverinFlatKey.width()},
                                             {QStringLiteral("ulice"), 'C', streetWidth(*s)}});
    xb::Row r;
    for (const QString& key : keys) {
        const KaverinUnit* unit = kvr.unit(key.left(UnitKey.width()));
        r.values = {xb::Value(key), xb::Value(unit ? unit->ulice : QString())};
        c.appendRow(r);
    }
    c.goTop();
}

void tr_objekty::upravitVyber()
{
    xb::DataSession* s = session();
    if (!s || !m_opener)
        return;
    if (m_opener(*this, *s)) {
        upravvyber();
        showRows();
    }
    if (auto* form = formbase::baseform::formOf(this))
        form->refreshform();
}

void tr_objekty::showRows()
{
    xb::DataSession* s = session();
    if (!s)
        return;
    xb::Cursor& c = s->at(Chosen);
    const int fKey = c.requireField(QStringLiteral("keyfield")), fUlice = c.requireField(QStringLiteral("ulice"));
    QStringList lines;
    for (qint64 rec : c.visibleRecords()) {
        const QString key = c.table().readField(rec, fKey).toString().leftJustified(KaverinFlatKey.width());
        lines << kaverinKeyText(key) + QStringLiteral(" - ") + c.table().readField(rec, fUlice).toString().trimmed();
    }
    lstVybranePolozky->clear();
    lstVybranePolozky->addItems(lines);
    m_count = int(lines.size());
    txtVybrano->setText(QString::number(m_count));
    if (m_host)
        m_host->clearDataReady();
    emit selectionChanged(m_count);
}

void tr_objekty::resizeEvent(QResizeEvent* e)
{
    formbase::b_container::resizeEvent(e);
    layoutSelectionPanel(this, lblVybrano, txtVybrano, cmbVyberObjekty, lstVybranePolozky);
}

} // namespace selection::kvr
