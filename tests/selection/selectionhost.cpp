// A test host to look at the selection forms by hand (under Xvfb for screenshots): the program's
// main window over a data folder with the selection fixture, a host form with a panel, and one of
// the forms opened as a user opens it.
//   selectionhost celky|objekty|subjekty [panel|list|pick]
#include "hostform.h"

#include "selection/cntrok.h"
#include "selection/flatlists.h"

#include "frame/workingyear.h"

#include <QMdiArea>
#include <QTimer>

using namespace selection;

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const QString kindName = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("objekty");
    const QString what = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("panel");
    const PanelKind kind = kindName == QLatin1String("celky")      ? PanelKind::Celky
                           : kindName == QLatin1String("subjekty") ? PanelKind::Subjekty
                                                                   : PanelKind::Objekty;
    seltest::SelectionProgram prog;
    prog.program.window->resize(1100, 700);
    cntrok::attach(prog.program.window->mdiArea()->viewport());
    frame::WorkingYear::instance().setYear(2009);
    prog.program.window->show();

    auto* host = formbase::openForm(new seltest::HostForm(kind));
    if (!host)
        return 1;
    host->move(200, 150);
    host->show();
    // a few keys chosen already, as after an earlier edit
    const YearFlats flats = yearFlatsOf(host->session());
    QStringList keys;
    for (const YearFlat& f : flats.flats())
        keys << (kind == PanelKind::Celky ? f.houseKey() : kind == PanelKind::Subjekty ? f.tenantKey(1) : f.idc);
    writeKeys(host->session(), QStringLiteral("S_VYBRANO"), keyKindOf(kind), keys);
    host->panel->upravvyber();
    host->panel->setCount(int(host->session().at(QStringLiteral("S_VYBRANO")).visibleCount()));

    QTimer::singleShot(200, [&] {
        if (what == QLatin1String("list")) {
            frmtiskvyber::edit(selectionListOf(kind), host->session(), {}, host);
        } else if (what == QLatin1String("pick")) {
            const PickListDef def = kind == PanelKind::Celky      ? tf_celky()
                                    : kind == PanelKind::Subjekty ? tf_najem()
                                                                  : tf_obj();
            frmvyber_cosp::pick(def, host);
        }
    });
    return qapp.exec();
}
