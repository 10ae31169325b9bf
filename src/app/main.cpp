// The start program: takes the machine name, finds the program folder, creates oApp and hands
// control to its main loop.
#include "formbase/print/unitisk.h"
#include "formbase/toolbar/errmessscreen.h"
#include "frame/application.h"
#include "frame/dialogs/framedialogs.h"
#include "frame/engineopener.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "interchange/frmimport.h"
#include "interchange/kaverinforms.h"
#include "register/registerforms.h"
#include "selection/cntrok.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QProcess>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvadel"));
    frame::installCzechTranslations();

    // Qt has taken its own options out of the arguments already.
    const QStringList args = QApplication::arguments();
    const QString machine = args.size() > 1 ? args.at(1) : QString();
    if (!machine.isEmpty() && !frame::isValidMachineName(machine)) {
        frame::Messages::beep();
        frame::Messages::box(QString::fromUtf8("Název stanice \"%1\" není platný: smí obsahovat jen písmena, číslice, "
                                               "\"-\" a \"_\". Program bude ukončen.")
                                 .arg(machine),
                             frame::Buttons::Ok, frame::Icon::Stop, QString::fromUtf8("Výstraha"));
        return 1;
    }

    const QString programFolder = QApplication::applicationDirPath();
    QDir::setCurrent(programFolder);

    frame::MainWindow window;
    selection::cntrok::attach(window.mdiArea()->viewport());
    // The icon a user may put in bmp/ wins over the one the program ships.
    for (const char* name : {"bmp/Morvadel.ico", "bmp/Morvadel.svg"}) {
        const QString icon = QDir(programFolder).filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(icon)) {
            window.setWindowIcon(QIcon(icon));
            break;
        }
    }
    // Without a window manager nobody maximises: the window takes the screen itself.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.setWindowState(Qt::WindowMaximized);
    bool restart = false;
    {
        frame::EngineDataSetOpener data;
        frame::Application application(&window, programFolder, machine);
        application.setDataSetOpener(&data);
        formbase::installErrorMessagerWindows();
        formbase::registerPrintForms();
        framedialogs::registerDialogs(application);
        reg::registerForms(application);
        interchange::registerForms(application);
        interchange::registerKaverinForms(application);
        application.Do();
        restart = application.reload;
    }
    window.allowClose(true);
    // A new data folder is taken at the start: the new copy begins once this one has closed its
    // tables and removed its temporary folder.
    if (restart && !QProcess::startDetached(QApplication::applicationFilePath(), args.mid(1)))
        return 1;
    return 0;
}
