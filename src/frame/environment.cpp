#include "environment.h"

#include "application.h"
#include "mainwindow.h"
#include "messages.h"

#include <QGuiApplication>
#include <QStatusBar>

namespace frame {

Environment::Environment(Application& app) : m_app(app) {}

void Environment::Set()
{
    const auto on = [](const QString& s) { return s.trimmed().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0; };
    if (MainWindow* w = m_app.mainWindow()) {
        w->statusBar()->setVisible(on(m_app.cstatusbar));
        w->setClockVisible(on(m_app.cclock));
    }
    // Qt Widgets has no way to play a sound file, so BellWav is kept but the system beep sounds.
    Messages::setBellOn(on(m_app.cbell));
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
    QString Application::*property;
    bool folder;
};

// In the order the entries are read and written.
const Entry kEntries[] = {
    {"Paths", "DataPath", &Application::cdatapath, true},
    {"Paths", "ReportPath", &Application::creportpath, true},
    {"Paths", "UserReportPath", &Application::cuserreportpath, true},
    {"Paths", "ZalohaPath", &Application::czalohapath, true},
    {"Environment", "Statusbar", &Application::cstatusbar, false},
    {"Environment", "Clock", &Application::cclock, false},
    {"Environment", "Confirm", &Application::cconfirm, false},
    {"Environment", "Bell", &Application::cbell, false},
    {"Environment", "BellWav", &Application::cbellwav, false},
    {"Environment", "TiskDialog", &Application::ctiskdialog, false},
    {"Zálohování", "Program", &Application::czalprog, false},
    {"Zálohování", "Parametry", &Application::czalparam, false},
    {"Odesilatel", "Adresa", &Application::odesilatel, false},
};

bool isAddress(const Entry& e) { return e.property == &Application::odesilatel; }

} // namespace

void Environment::ReadAllConfig()
{
    for (const Entry& e : kEntries) {
        QString& p = m_app.*(e.property);
        const QString def = isAddress(e) ? QString(p).replace(QLatin1Char('\r'), QLatin1Char('#')) : p;
        QString v = m_app.ReadFromIni(def, QString::fromUtf8(e.key), QString::fromUtf8(e.section), true);
        if (e.folder)
            v = withTrailingSlash(v);
        p = v;
    }
    m_app.odesilatel = m_app.odesilatel.trimmed().replace(QLatin1Char('#'), QLatin1Char('\r'));
}

void Environment::SaveAllConfig()
{
    for (const Entry& e : kEntries) {
        QString v = (m_app.*(e.property)).trimmed();
        if (isAddress(e))
            v = v.replace(QLatin1Char('\r'), QLatin1Char('#')).remove(QLatin1Char('\n'));
        m_app.SaveToIni(v, QString::fromUtf8(e.key), QString::fromUtf8(e.section), true);
    }
}

} // namespace frame
