// The second user of the flat tests: a process of its own that opens the flat detail of a program
// folder on one record and types into a free item, prints "editing" (or "failed"), and saves
// once its standard input closes.
//   flateditor PROGRAM_FOLDER RECORD
#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "register/frmdata_det.h"
#include "register/registerforms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: flateditor PROGRAM_FOLDER RECORD\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int code = 0;
    {
        frame::MainWindow window;
        window.resize(1280, 900);
        window.show();
        frame::Application app(&window, folder, QString());
        reg::registerForms(app);
        frame::ScriptedResponder quiet;
        formbase::DetailRequest request;
        request.recno = QByteArray(argv[2]).toLongLong();
        request.suffix = QStringLiteral("_P");
        frame::TaskForm* form = reg::frmDetail_Det::create(request);
        auto* d = form ? qobject_cast<reg::frmDetail_Det*>(form->formWidget()) : nullptr;
        if (!d) {
            std::fputs("failed\n", stdout);
            return 1;
        }
        form->showModeless();
        // Typed as the user types: key by key, then Enter.
        QLineEdit* box = d->control(QStringLiteral("udaj3"));
        box->setFocus();
        box->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("B"));
        QApplication::sendEvent(box, &press);
        QTest::keyClick(box, Qt::Key_Return);
        std::fputs(d->datachanged() ? "editing\n" : "failed\n", stdout);
        std::fflush(stdout);
        char buf[16];
        while (std::fgets(buf, sizeof buf, stdin)) {
        }
        d->cmdOK->click();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        code = d->datachanged() ? 1 : 0;
    }
    return code;
}
