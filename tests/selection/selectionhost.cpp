// A test host to look at the selection forms by hand (under Xvfb for screenshots): the program's
// main window over a data folder with the selection fixture, a host form with a panel, and one of
// the forms opened as a user opens it.
//   selectionhost celky|objekty|subjekty [panel|list|pick|filtr|zrus]
//   selectionhost kaverin [panel|list|pick|units|keys|filtr|zrus|filtrcel]
#include "kaverinhost.h"

#include "selection/cntrok.h"
#include "selection/flatlists.h"
#include "selection/fp_frmfiltr.h"
#include "selection/frmvyberdleklice.h"
#include "selection/kaverinflats.h"
#include "selection/kaverinlists.h"
#include "selection/kvr_fp_frmfiltr.h"

#include "frame/workingyear.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>

using namespace selection;

namespace {

// Builds its own program and host, chooses every flat that was read, and then opens the form named
// by `what` from a timer. A word that matches no branch, such as "panel", leaves just the host on
// screen. Returns 1 if the host form could not be opened.
int kaverin(const QString& what)
{
    // Declared first and kept to the end of the function: it owns the temporary folder from which
    // the host's tables are opened.
    seltest::KaverinProgram prog;
    prog.own.program.window->resize(1100, 700);
    prog.own.program.window->show();
    auto* host = formbase::openForm(new seltest::KaverinHost(prog.folder));
    if (!host)
        return 1;
    host->move(200, 150);
    host->show();
    const KaverinData kvr = KaverinData::read(host->session(), true, false, false);
    QStringList keys;
    for (const KaverinFlat& f : kvr.flats())
        keys << f.key;
    // The keys must be in S_VYBRANO before the two panel calls below. The panel was initialised
    // once already in the host's Init, when this choice had not been written, so it is initialised
    // again afterwards.
    writeKeys(host->session(), QStringLiteral("S_VYBRANO"), KaverinFlatKey, keys);
    host->panel->upravvyber();
    host->panel->inicializace(host->session(), host);
    // The timer fires only once exec() runs, when the host is already shown. Capturing by
    // reference works because exec() blocks in this function and keeps the locals alive, also
    // while a modal form runs inside the callback.
    QTimer::singleShot(200, [&] {
        if (what == QLatin1String("list"))
            frmtiskvyber::edit(tv_objs(), host->session(), {}, host);
        else if (what == QLatin1String("pick"))
            frmvyber_cosp::pick(vybobjek(), host);
        else if (what == QLatin1String("units"))
            frmvyber_cosp::pick(vybcelku(), host);
        else if (what == QLatin1String("keys")) {
            // Two flats are added and a third number is typed but not added, so the form opens
            // with a filled list and an entry still pending. Between the additions only txtCb is
            // typed anew.
            auto* form = formbase::openForm(new frmvyberdleklice(host));
            if (!form)
                return;
            form->txtKo->setText(QStringLiteral("01"));
            form->txtKc->setText(QStringLiteral("01"));
            form->txtCp->setText(QStringLiteral("0012 "));
            form->txtCb->setText(QStringLiteral("001"));
            form->pridat();
            form->txtCb->setText(QStringLiteral("1-A"));
            form->pridat();
            form->txtCb->setText(QStringLiteral("2"));
            form->runModal();
        } else if (what.startsWith(QLatin1String("filtr")) || what == QLatin1String("zrus")) {
            // the key and street panels ticked, the street's value kept behind an unticked tick
            const bool cel = what == QLatin1String("filtrcel");
            // "filtr", "filtrcel" and "zrus" share this form. Only "filtrcel" asks for the Celky
            // kind; "zrus" differs from "filtr" just in the second argument.
            auto* form = formbase::openForm(
                new kvr::fp_frmfiltr(cel ? kvr::fp_frmfiltr::Kind::Celky : kvr::fp_frmfiltr::Kind::Objekty,
                                     what == QLatin1String("zrus"), host));
            if (!form)
                return;
            form->keyPlati->setChecked(true);
            form->txtKO->setText(QStringLiteral("01"));
            form->txtKC->setText(QStringLiteral("02"));
            form->txtCp->setText(QStringLiteral("0200 "));
            form->txtHodnota->setText(QStringLiteral("Nová"));
            form->typPlati->setChecked(true);
            // This tick can be null, so it is tested before use.
            if (form->predPlati)
                form->predPlati->setChecked(true);
            form->runModal();
        }
    });
    return qApp->exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const QString kindName = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("objekty");
    const QString what = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("panel");
    // An unknown first word falls back to Objekty. "kaverin" does too, but it leaves for its own
    // function before the value is used.
    const PanelKind kind = kindName == QLatin1String("celky")      ? PanelKind::Celky
                           : kindName == QLatin1String("subjekty") ? PanelKind::Subjekty
                                                                   : PanelKind::Objekty;
    // Has to come before the program below is built, since kaverin() sets up a program of its own.
    if (kindName == QLatin1String("kaverin"))
        return kaverin(what);
    seltest::SelectionProgram prog;
    prog.program.window->resize(1100, 700);
    cntrok::attach(prog.program.window->mdiArea()->viewport());
    // The same year as the fixture's default, for which CONFIG and most of the flats are written.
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
    // Each kind of panel has its own key: house, first addressee or flat. The three flats of
    // Dlouhá 12 thus give the same house key three times.
    for (const YearFlat& f : flats.flats())
        keys << (kind == PanelKind::Celky ? f.houseKey() : kind == PanelKind::Subjekty ? f.tenantKey(1) : f.idc);
    writeKeys(host->session(), QStringLiteral("S_VYBRANO"), keyKindOf(kind), keys);
    host->panel->upravvyber();
    // The count is read back from the cursor after upravvyber(), not taken from the list of keys,
    // which may hold repeats.
    host->panel->setCount(int(host->session().at(QStringLiteral("S_VYBRANO")).visibleCount()));

    QTimer::singleShot(200, [&] {
        if (what == QLatin1String("list")) {
            frmtiskvyber::edit(selectionListOf(kind), host->session(), {}, host);
        } else if (what == QLatin1String("filtr") || what == QLatin1String("zrus")) {
            const FilterKind fk = kind == PanelKind::Celky      ? FilterKind::Celky
                                  : kind == PanelKind::Subjekty ? FilterKind::Najemci
                                                                : FilterKind::Objekty;
            // The form is opened first and filled before runModal(), which would block until it is
            // closed. The indexes below need at least four panels in each of the three kinds.
            auto* form = formbase::openForm(new fp_frmfiltr(fk, what == QLatin1String("zrus"), host));
            if (!form)
                return;
            // one panel ticked with a value, one unticked that keeps its value unreadable
            form->panels()[0].chkPlati->setChecked(true);
            form->panels()[0].text->setText(QStringLiteral("Nov"));
            form->panels()[3].text->setText(QStringLiteral("Brno"));
            form->runModal();
        } else if (what == QLatin1String("pick")) {
            // The pick list follows the panel's kind in the same way as the keys and the filter
            // above; a new kind has to be added to each of these choices.
            const PickListDef def = kind == PanelKind::Celky      ? tf_celky()
                                    : kind == PanelKind::Subjekty ? tf_najem()
                                                                  : tf_obj();
            frmvyber_cosp::pick(def, host);
        }
    });
    return qapp.exec();
}
