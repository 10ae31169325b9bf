/*
 * Applies the ON/OFF switches to the window and the bell, and moves settings between the Settings
 * object and the INI entries. Reading and saving both walk the table kEntries, so one row there
 * covers both directions. The address is the exception in the table: in memory its lines are
 * parted by CR, in the INI entry by '#', and the two methods convert in opposite directions.
 */
#include "environment.h"

#include "application.h"
#include "mainwindow.h"
#include "messages.h"

#include <QGuiApplication>
#include <QStatusBar>

#include <string_view>

namespace frame {

Environment::Environment(Application& app) : m_app(app) {}

void Environment::Set()
{
    // " on " counts as ON; an empty or other text means off.
    const auto on = [](const QString& s) { return s.trimmed().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0; };
    if (MainWindow* w = m_app.mainWindow()) {
        w->statusBar()->setVisible(on(m_app.settings.environment.cstatusbar));
        w->setClockVisible(on(m_app.settings.environment.cclock));
    }
    // Qt Widgets has no way to play a sound file, so BellWav is kept but the system beep sounds.
    Messages::setBellOn(on(m_app.settings.environment.cbell));
    // Set runs again and again and every connect would add one more connection, so the flag lets
    // this block through once.
    if (!m_shutdownHandler) {
        m_shutdownHandler = true;
        if (MainWindow* w = m_app.mainWindow())
            connect(w, &MainWindow::closeRequested, &m_app, &Application::endWait);
        // The session manager asks before the operating system shuts down.
        if (auto* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(g, &QGuiApplication::commitDataRequest, &m_app, [this] { m_app.endWait(); });
    }
}

namespace {

struct Entry
{
    const char* section;
    const char* key;
    // Gives a reference into the passed Settings, so the same function serves for reading and for
    // assigning; a lambda without captures converts to this pointer type.
    QString& (*value)(Settings&);
    bool folder;
};

#define MORVADEL_SETTING(member) [](Settings& s) -> QString& { return s.member; }

// In the order the entries are read and written.
const Entry kEntries[] = {
    {"Paths", "DataPath", MORVADEL_SETTING(paths.cdatapath), true},
    {"Paths", "ReportPath", MORVADEL_SETTING(paths.creportpath), true},
    {"Paths", "UserReportPath", MORVADEL_SETTING(paths.cuserreportpath), true},
    {"Paths", "ZalohaPath", MORVADEL_SETTING(paths.czalohapath), true},
    {"Environment", "Statusbar", MORVADEL_SETTING(environment.cstatusbar), false},
    {"Environment", "Clock", MORVADEL_SETTING(environment.cclock), false},
    {"Environment", "Confirm", MORVADEL_SETTING(environment.cconfirm), false},
    {"Environment", "Bell", MORVADEL_SETTING(environment.cbell), false},
    {"Environment", "BellWav", MORVADEL_SETTING(environment.cbellwav), false},
    {"Environment", "TiskDialog", MORVADEL_SETTING(environment.ctiskdialog), false},
    {"Zálohování", "Program", MORVADEL_SETTING(zalohovani.czalprog), false},
    {"Zálohování", "Parametry", MORVADEL_SETTING(zalohovani.czalparam), false},
    {"Odesilatel", "Adresa", MORVADEL_SETTING(odesilatel), false},
};

#undef MORVADEL_SETTING

// The string_view compares the characters; == on two const char pointers would compare addresses.
bool isAddress(const Entry& e) { return std::string_view(e.section) == "Odesilatel"; }

} // namespace

void Environment::ReadAllConfig()
{
    for (const Entry& e : kEntries) {
        QString& p = e.value(m_app.settings);
        // The default has to look like stored text, because the result is converted back from '#'
        // after the loop.
        const QString def = isAddress(e) ? QString(p).replace(QLatin1Char('\r'), QLatin1Char('#')) : p;
        QString v = m_app.ReadFromIni(def, QString::fromUtf8(e.key), QString::fromUtf8(e.section), true);
        if (e.folder)
            v = withTrailingSlash(v);
        p = v;
    }
    m_app.settings.odesilatel = m_app.settings.odesilatel.trimmed().replace(QLatin1Char('#'), QLatin1Char('\r'));
}

void Environment::SaveAllConfig()
{
    for (const Entry& e : kEntries) {
        QString v = e.value(m_app.settings).trimmed();
        // "A\r\nB" is saved as "A#B". The trim above comes first, so a line break at the end
        // leaves no '#'.
        if (isAddress(e))
            v = v.replace(QLatin1Char('\r'), QLatin1Char('#')).remove(QLatin1Char('\n'));
        m_app.SaveToIni(v, QString::fromUtf8(e.key), QString::fromUtf8(e.section), true);
    }
}

} // namespace frame
