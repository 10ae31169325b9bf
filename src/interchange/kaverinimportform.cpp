#include "interchange/kaverinimportform.h"
#include "xbase/utf8.h"

#include "frame/application.h"
#include "frame/errormessager.h"
#include "frame/kaverin.h"
#include "frame/messages.h"
#include "frame/workingyear.h"
#include "interchange/importdat.h"
#include "interchange/kaverinimport.h"
#include "selection/chosenkeys.h"
#include "selection/kvr_tr_objekty.h"
#include "xbase/error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace interchange {

namespace {

using ::xb::u;

formbase::CursorDef cursorDef(const char* alias, std::optional<xb::Buffering> buffering = {})
{
    formbase::CursorDef d;
    d.alias = QString::fromLatin1(alias);
    d.table = d.alias;
    d.database = QStringLiteral("MORVADEL.DBC");
    d.buffering = buffering;
    return d;
}

} // namespace

frm_import_kvr::frm_import_kvr()
{
    setName(QStringLiteral("frm_import_kvr"));
    setCaption(u(" Import dat ze Kaverin"));
    aliasform = QStringLiteral("KVRImport");
    savewindow = true;
    addCursor(cursorDef("DATA", xb::Buffering::None));
    addCursor(cursorDef("CONFIG", xb::Buffering::None));
    addCursor(cursorDef("R_PLOCHY", xb::Buffering::None));
    setInitialAlias(QStringLiteral("DATA"));

    auto* box = new QVBoxLayout(this);
    m_panel = new selection::kvr::tr_objekty(this);
    m_panel->setMinimumSize(560, 220);
    box->addWidget(m_panel, 1);

    auto* area = new QGroupBox(this);
    auto* areaBox = new QGridLayout(area);
    m_optPlochy = new QRadioButton(u("Převést započitatelné plochy jednotlivých místností"), area);
    m_optCelkova = new QRadioButton(u("Převést celkovou plochu"), area);
    m_optPlochy->setChecked(true);
    m_jednotkaLabel = new QLabel(u("- plochu převést z jednotky"), area);
    m_jednotka = new QComboBox(area);
    m_jednotka->setObjectName(QStringLiteral("cboJednotka"));
    m_jednotka->setMinimumWidth(220);
    areaBox->addWidget(m_optPlochy, 0, 0, 1, 3);
    areaBox->addWidget(m_optCelkova, 1, 0);
    areaBox->addWidget(m_jednotkaLabel, 1, 1);
    areaBox->addWidget(m_jednotka, 1, 2);
    box->addWidget(area);

    box->addWidget(new QLabel(u("Složky s nájmem k navýšení"), this));
    m_slozky = new QTableWidget(0, 3, this);
    m_slozky->setObjectName(QStringLiteral("grdSlozky"));
    m_slozky->setHorizontalHeaderLabels({u("Vybrat"), u("Složka"), u("Název")});
    m_slozky->verticalHeader()->hide();
    m_slozky->horizontalHeader()->setStretchLastSection(true);
    m_slozky->setSelectionMode(QAbstractItemView::SingleSelection);
    m_slozky->setMinimumHeight(130);
    box->addWidget(m_slozky);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(u("Import"), this);
    m_zpet = new QPushButton(u("Zpět"), this);
    m_import->setAutoDefault(false);
    m_zpet->setAutoDefault(false);
    m_import->setEnabled(false);
    buttons->addWidget(m_import);
    buttons->addWidget(m_zpet);
    box->addLayout(buttons);

    connect(m_panel, &selection::kvr::tr_objekty::selectionChanged, this, [this] { obnovit(); });
    connect(m_optPlochy, &QRadioButton::toggled, this, [this] { obnovit(); });
    connect(m_jednotka, &QComboBox::currentIndexChanged, this, [this] { obnovit(); });
    connect(m_import, &QPushButton::clicked, this, slot([this] { importovat(); }));
    connect(m_zpet, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frm_import_kvr::Init()
{
    if (!baseform::Init())
        return false;
    if (!frame::openKaverinTablesOrWarn(session(), frame::oApp->settings.kaverin.cdatapathkvr,
                                        frame::kaverinImportTables()))
        return false;
    bool any = false;
    if (!guard([&] {
            m_year = frame::WorkingYear::readFrom(dataCursor(QStringLiteral("CONFIG")));
            xb::Cursor& data = dataCursor(QStringLiteral("DATA"));
            const int rok = data.requireField(QStringLiteral("rok"));
            any = data.locate([&](const xb::Cursor& c) { return c.value(rok).toInt() == m_year; });
        }))
        return false;
    if (any) {
        if (frame::Messages::box(appendToYearQuestion(m_year), frame::Buttons::YesNo, frame::Icon::Question,
                                 u("Dotaz")) != frame::Answer::Yes)
            return false;
    }
    m_panel->inicializace(session());
    return guard([&] {
        // Units with a name, "22 - Započitatelná plocha", ordered by that text.
        std::vector<std::pair<QString, QString>> units;
        xb::Cursor& jedn = dataCursor(QStringLiteral("DEF_JEDN"));
        const int kod = jedn.requireField(QStringLiteral("kod")), nazev = jedn.requireField(QStringLiteral("nazev"));
        for (jedn.goTop(); !jedn.eof(); jedn.skip()) {
            const QString n = jedn.value(nazev).toString().trimmed();
            if (n.isEmpty())
                continue;
            const QString k = jedn.value(kod).toString().trimmed().rightJustified(2, QLatin1Char('0'));
            units.push_back({k + QStringLiteral(" - ") + n, k});
        }
        std::stable_sort(units.begin(), units.end());
        for (const auto& [popis, k] : units)
            m_jednotka->addItem(popis, k);
        m_jednotka->setCurrentIndex(m_jednotka->findData(QStringLiteral("22")));

        xb::Cursor& sloz = dataCursor(QStringLiteral("DEF_SLOZ"));
        const int sl = sloz.requireField(QStringLiteral("slozka")), typ = sloz.requireField(QStringLiteral("typ_pred")),
                  naz = sloz.requireField(QStringLiteral("nazev"));
        for (sloz.goTop(); !sloz.eof(); sloz.skip()) {
            const int slozka = sloz.value(sl).toInt();
            if (sloz.value(typ).toString().trimmed() != QStringLiteral("N") || slozka == 4)
                continue;
            const int row = m_slozky->rowCount();
            m_slozky->insertRow(row);
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            check->setCheckState(slozka <= 20 ? Qt::Checked : Qt::Unchecked);
            check->setData(Qt::UserRole, slozka);
            m_slozky->setItem(row, 0, check);
            auto* number = new QTableWidgetItem(QString::number(slozka));
            number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_slozky->setItem(row, 1, number);
            auto* name = new QTableWidgetItem(sloz.value(naz).toString().trimmed());
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_slozky->setItem(row, 2, name);
        }
        m_slozky->resizeColumnsToContents();
        obnovit();
    });
}

QString frm_import_kvr::unitCode() const { return m_jednotka->currentData().toString(); }

void frm_import_kvr::obnovit()
{
    const bool total = m_optCelkova->isChecked();
    m_jednotkaLabel->setVisible(total);
    m_jednotka->setVisible(total);
    // The total area needs a numeric "jed" + kod of JEDNOTKY; without one nothing could be summed.
    const bool unit = !total || kaverinUnitField(session(), unitCode()) >= 0;
    m_import->setEnabled(m_panel->count() > 0 && unit);
}

bool frm_import_kvr::importovat()
{
    if (frame::Messages::box(u("Chcete opravdu importovat data ze Kaverin?"), frame::Buttons::YesNo,
                             frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
        return false;
    KaverinImportOptions o;
    o.year = m_year;
    o.rooms = m_optPlochy->isChecked();
    o.unitCode = unitCode();
    for (int r = 0; r < m_slozky->rowCount(); ++r)
        if (m_slozky->item(r, 0)->checkState() == Qt::Checked)
            o.components << m_slozky->item(r, 0)->data(Qt::UserRole).toInt();

    frame::ErrorMessager& mess = frame::oApp->oErrMess();
    errorhandle = mess.Start(u("Import dat ze Kaverin"), errorhandle);
    const int handle = errorhandle;
    KaverinImportHooks hooks;
    hooks.log = [&](const QString& text, const QString& code) { mess.SaveError(handle, text, code); };
    hooks.wait = [](const QString& text) { frame::Messages::wait(text); };
    hooks.importAgain = [] {
        frame::Messages::clearWait();
        return frame::Messages::box(
                   u("Některé objekty z výběru již byly zřejmě převedeny, chcete pokračovat v převodu?"),
                   frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) == frame::Answer::Yes;
    };
    hooks.writeFailed = [this](const xb::Error& e) { Error(e.number(), QStringLiteral("importovat"), 0, e.message()); };
    QString reason;
    bool ran = guard([&] {
        o.flatKeys = selection::readKeys(dataCursor(QStringLiteral("S_VYBRANO")));
        reason = importFromKaverin(session(), o, hooks);
    });
    frame::Messages::clearWait();
    mess.Stop(handle);
    if (!ran)
        return false;
    if (!reason.isEmpty()) {
        frame::Messages::box(u("Import nebyl proveden, důvod: ") + reason + u("!"), frame::Buttons::Ok,
                             frame::Icon::Warning, u("Upozornění"));
        return false;
    }
    const QString done = mess.ErrorCount(handle, QStringLiteral("1234")) > 0
                             ? u("Úspěšně importováno, v průběhu importu se vyskytly chyby.")
                             : u("Úspěšně importováno.");
    frame::Messages::box(done, frame::Buttons::Ok, frame::Icon::Information, u("Informace"));
    zrusitform();
    return true;
}

frame::TaskForm* frm_import_kvr::create(const QVariantList&) { return formbase::openForm(new frm_import_kvr); }

} // namespace interchange
