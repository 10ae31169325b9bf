#include "interchange/kaverinexportform.h"
#include "xbase/utf8.h"

#include "frame/application.h"
#include "frame/errormessager.h"
#include "frame/kaverin.h"
#include "frame/messages.h"
#include "interchange/kaverinexport.h"
#include "selection/chosenkeys.h"
#include "selection/keykind.h"
#include "selection/tr_.h"
#include "xbase/dbc/database.h"
#include "xbase/error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace interchange {

namespace {

using ::xb::u;

formbase::CursorDef cursorDef(const char* alias)
{
    formbase::CursorDef d;
    d.alias = QString::fromLatin1(alias);
    d.table = d.alias;
    d.database = QStringLiteral("MORVADEL.DBC");
    d.buffering = xb::Buffering::None;
    return d;
}

// The tables the export writes.
const char* const Written[] = {"plochy", "objekty", "slozky", "sloz_uhr"};

} // namespace

frm_export_kvr::frm_export_kvr()
{
    setName(QStringLiteral("frm_export_kvr"));
    setCaption(u(" Export dat do Kaverin"));
    aliasform = QStringLiteral("KVRExport");
    savewindow = true;
    addCursor(cursorDef("DATA"));
    addCursor(cursorDef("CONFIG"));
    addCursor(cursorDef("R_PLOCHY"));
    setInitialAlias(QStringLiteral("DATA"));

    auto* box = new QVBoxLayout(this);
    m_panel = new selection::tr_(selection::PanelKind::Objekty, this);
    m_panel->setMinimumSize(560, 260);
    box->addWidget(m_panel, 1);
    auto* warning = new QLabel(u("UPOZORNĚNÍ:"), this);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    box->addWidget(warning);
    box->addWidget(
        new QLabel(u("Exportovat lze pouze domy, které mají vyplněno datum realizace zvýšení nájemného."), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_export = new QPushButton(u("Export"), this);
    m_zpet = new QPushButton(u("Zpět"), this);
    m_export->setAutoDefault(false);
    m_zpet->setAutoDefault(false);
    m_export->setEnabled(false);
    buttons->addWidget(m_export);
    buttons->addWidget(m_zpet);
    box->addLayout(buttons);

    connect(m_export, &QPushButton::clicked, this, slot([this] { exportovat(); }));
    connect(m_zpet, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frm_export_kvr::Init()
{
    if (!baseform::Init())
        return false;
    const QString folder = frame::oApp->settings.kaverin.cdatapathkvr;
    if (!frame::openKaverinTablesOrWarn(session(), folder, frame::kaverinExportTables()))
        return false;
    // A table whose index the engine cannot keep is open read-only: the export could not write it.
    for (const char* t : Written) {
        if (!dataCursor(QString::fromLatin1(t)).isReadOnly())
            continue;
        frame::Messages::box(u("Nastala chyba: nepodařilo se otevřít tabulku ") +
                                 frame::kaverinTableFile(folder, QString::fromLatin1(t)) +
                                 u(", zkontrolujte konfiguraci pro import dat ze Kaverin!"),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
        return false;
    }
    // New components and payers take their id from the defaults of Kaverin's container.
    try {
        auto db = xb::Database::open(frame::kaverinDatabaseFile(folder, frame::oApp->settings.kaverin.cdatabasekvr));
        for (const char* t : {"slozky", "sloz_uhr"}) {
            xb::Table& table = dataCursor(QString::fromLatin1(t)).table();
            if (!table.rules())
                table.setRules(db->rulesFor(QString::fromLatin1(t)));
        }
    } catch (const xb::Error&) {
        // Without the container the export makes the ids itself.
    }
    if (!guard([&] {
            selection::writeKeys(session(), QStringLiteral("FILTRTABLE"), selection::FlatKey,
                                 exportableRows(session()));
        }))
        return false;
    m_panel->inicializace(session());
    connect(m_panel, &selection::tr_::selectionChanged, this, [this](int n) { m_export->setEnabled(n > 0); });
    refreshform();
    return true;
}

bool frm_export_kvr::exportovat()
{
    if (frame::Messages::box(u("Chcete opravdu exportovat data do Kaverin?"), frame::Buttons::YesNo,
                             frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
        return false;
    frame::ErrorMessager& mess = frame::oApp->oErrMess();
    errorhandle = mess.Start(u("Export dat do Kaverin"), errorhandle);
    const int handle = errorhandle;
    KaverinExportHooks hooks;
    hooks.log = [&](const QString& text, const QString& code) { mess.SaveError(handle, text, code); };
    hooks.wait = [](const QString& text) { frame::Messages::wait(text); };
    hooks.writeFailed = [this](const xb::Error& e) { Error(e.number(), QStringLiteral("exportovat"), 0, e.message()); };
    QString reason;
    const bool ran = guard([&] {
        reason = exportToKaverin(session(), selection::readKeys(dataCursor(QStringLiteral("S_VYBRANO"))), hooks);
    });
    frame::Messages::clearWait();
    mess.Stop(handle);
    if (!ran)
        return false;
    if (!reason.isEmpty()) {
        frame::Messages::box(u("Export dat nebyl proveden, důvod: ") + reason + u("!"), frame::Buttons::Ok,
                             frame::Icon::Warning, u("Upozornění"));
        return false;
    }
    const QString done = mess.ErrorCount(handle, QStringLiteral("1234")) > 0
                             ? u("Export dat byl dokončen, v průběhu exportu se však vyskytly chyby.") + u'\r' +
                                   u("Chybné záznamy opravte a proveďte export dat znovu.")
                             : u("Export dat byl úspěšně dokončen.");
    frame::Messages::box(done, frame::Buttons::Ok, frame::Icon::Information, u("Informace"));
    zrusitform();
    return true;
}

frame::TaskForm* frm_export_kvr::create(const QVariantList&) { return formbase::openForm(new frm_export_kvr); }

} // namespace interchange
