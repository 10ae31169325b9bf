/*
 * Opens forms by module name: modeless through DoForm, modal through DoInternalForm, both taking
 * the form from a factory in FormRegistry. Run_Task turns a task number into a form name by
 * reading that record of the task table, then hands over to DoForm. DoForm keeps the list
 * app->seznamscreen, which lets it bring a form that is already open to the front instead of
 * making a second one.
 */
#include "tasks.h"
#include "xbase/utf8.h"

#include "application.h"
#include "datafolder.h"
#include "mainwindow.h"
#include "messages.h"

#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QWidget>
#include <map>

namespace frame {

namespace {

using ::xb::u;

// A static inside the function is built on first use, so factories can be registered during static
// initialisation, whatever the order of the source files.
std::map<QString, FormFactory>& registry()
{
    static std::map<QString, FormFactory> r;
    return r;
}

} // namespace

// Keys are trimmed and in lower case, here and in every lookup. Adding the same module again
// replaces its factory.
void FormRegistry::add(const QString& module, FormFactory factory)
{
    registry()[module.trimmed().toLower()] = std::move(factory);
}

void FormRegistry::remove(const QString& module) { registry().erase(module.trimmed().toLower()); }

bool FormRegistry::contains(const QString& module) { return registry().count(module.trimmed().toLower()) > 0; }

TaskForm* FormRegistry::create(const QString& module, const QVariantList& args)
{
    auto it = registry().find(module.trimmed().toLower());
    if (it == registry().end())
        throw xb::Error(xb::err::FileNotFound, u("Formulář %1 neexistuje.").arg(module.trimmed()));
    return it->second(args);
}

// Task numbers are record numbers starting at 1. With an empty task table every number is out of
// range.
void Run_Task(int n)
{
    Application* app = oApp;
    if (!app)
        return;
    xb::DataSession& global = xb::DataSession::global();
    const QString alias = app->settings.program.task_file.trimmed();
    // Set only after the open succeeded, so a task table that was already in use stays open
    // afterwards.
    bool openedHere = false;
    app->guard(QStringLiteral("Run_Task"), [&] {
        if (!global.isUsed(alias)) {
            global.use(existingPath(app->settings.program.capplicationpath, alias + QStringLiteral(".DBF")), alias,
                       xb::OpenMode::NoUpdate);
            openedHere = true;
        }
    });
    if (!global.isUsed(alias))
        return;
    QString form;
    bool inRange = false;
    const bool read = app->guard(QStringLiteral("Run_Task"), [&] {
        xb::Cursor& tasks = global.at(alias);
        inRange = n >= 1 && n <= tasks.recordCount();
        if (inRange) {
            tasks.go(n);
            form = tasks.value(QString::fromLatin1(kTaskFormField)).toString().trimmed();
        }
    });
    // Closed before the read result is checked, so a failed read does not leave the table open.
    // The form name has been copied out by then.
    if (openedHere)
        global.close(alias);
    if (!read)
        return;
    if (!inRange) {
        Messages::beep();
        Messages::box(u("Číslo úlohy je mimo rozsah tabulky úloh.\nObjekt: [Application], Metoda: [Run_Task]"),
                      Buttons::Ok, Icon::Warning, u("Chyba programu"));
        return;
    }
    if (form.isEmpty()) {
        Messages::beep();
        Messages::box(u("Úlohu nelze spustit, nemá přiřazený formulář."), Buttons::Ok, Icon::Warning, u("Upozornění"));
        return;
    }
    DoForm(form);
}

// Returns true both for a newly shown form and for one brought to the front.
bool DoForm(const QString& module, const QVariantList& args)
{
    Application* app = oApp;
    if (!app)
        return false;
    const QString name = module.trimmed();
    auto& rows = app->seznamscreen;
    if (rows.isEmpty())
        rows.append(ScreenRow{});
    qsizetype found = -1;
    // The last row is a blank kept for the next form, so the search stops before it.
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].module == name) {
            found = i;
            break;
        }
    }
    if (found >= 0 && app->mainWindow()) {
        for (QWidget* w : app->mainWindow()->openWindows()) {
            // A row alone does not prove that its form is still open, so a live window must carry
            // the same name. The test for an empty name keeps unnamed windows from matching.
            if (MainWindow::isForm(w) && !rows[found].form.isEmpty() && w->objectName() == rows[found].form) {
                MainWindow::activateForm(w);
                return true;
            }
        }
    }
    Messages::wait(u("Čekejte prosím, pracuji..."));
    TaskForm* form = nullptr;
    app->guard(QStringLiteral("DoForm"), [&] { form = FormRegistry::create(name, args); });
    Messages::clearWait();
    if (!form) {
        // The form has said why it did not open (denied tables); nothing more is shown.
        if (app->openerror)
            app->Error(2005, QStringLiteral("DoForm"), 0, u("Formulář se neotevřel."));
        return false;
    }
    form->showModeless();
    // Rows are looked up again: opening the form may have changed the list.
    found = -1;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].module == name) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        rows[found].form = form->formName();
    } else {
        // The blank row is filled and a new blank added: a list of one blank becomes the form's
        // row plus a blank.
        rows.last() = ScreenRow{name, form->formName()};
        rows.append(ScreenRow{});
    }
    return true;
}

QVariant DoInternalForm(const QString& module, const QVariantList& args)
{
    Application* app = oApp;
    QVariant result(false);
    auto run = [&] {
        // Ten arguments pass; eleven throw before the factory is called.
        if (args.size() > 10)
            throw xb::Error(xb::err::FunctionArgument, u("Příliš mnoho parametrů formuláře."));
        if (TaskForm* form = FormRegistry::create(module, args))
            result = form->runModal();
    };
    if (app)
        app->guard(QStringLiteral("DoInternalForm"), run);
    else
        run();
    // A form that hands back no value counts as false, as does one that failed to open.
    return result.isValid() ? result : QVariant(false);
}

} // namespace frame
