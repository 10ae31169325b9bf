// Task dispatch: Run_Task through ULOHY, DoForm with its list of open forms, DoInternalForm.
#include "formtest.h"

#include "frame/messages.h"
#include "frame/tasks.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

using namespace formtest;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

// ULOHY in the program folder: record n names the form of task n.
void makeTasks(const QString& programFolder, const QStringList& forms)
{
    // The two parts are joined without a separator, so programFolder has to end with one.
    const QString path = programFolder + QStringLiteral("ULOHY.DBF");
    xb::DbfTable::create(path, {field("NAZEV", 'C', 40), field("FORMULAR", 'C', 20)});
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    // The position in the list decides the task number: the first name becomes record 1, thus task
    // 1. An empty name still takes up a record.
    for (const QString& f : forms) {
        xb::Row r = t->blankRow();
        r.values[0] = xb::Value(QStringLiteral("úloha"));
        r.values[1] = xb::Value(f);
        t->append(r);
    }
}

// A modal form that gives back what it was given.
class EchoForm : public formbase::baseform
{
public:
    explicit EchoForm(QVariantList args) : m_args(std::move(args)) { setName(QStringLiteral("echo")); }
    bool Init() override
    {
        baseform::Init();
        // The zero timer fires only when the event loop runs, after Init() has returned, so the
        // form does not close itself in the middle of its own start. The return value is set
        // before closing.
        QTimer::singleShot(0, this, [this] {
            // Without arguments an invalid QVariant is returned, which lets a test see what
            // DoInternalForm makes of a form that gives no result.
            setReturnValue(m_args.isEmpty() ? QVariant() : QVariant(m_args));
            zrusitform();
        });
        return true;
    }

private:
    QVariantList m_args;
};

// Registers two forms and writes a task table of three records, so tests can run tasks by number
// or open the forms by module name.
class Tasks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::FormRegistry::add(QStringLiteral("knihy"),
                                 [](const QVariantList&) { return formbase::openForm(new KnihyForm); });
        frame::FormRegistry::add(QStringLiteral("echo"),
                                 [](const QVariantList& a) { return formbase::openForm(new EchoForm(a)); });
        // Task 1 is a plain name, task 2 has no form, and task 3 is the same module surrounded by
        // blanks, which must be ignored in the lookup.
        makeTasks(program.folder(), {QStringLiteral("knihy"), QString(), QStringLiteral("  knihy ")});
    }
    void TearDown() override
    {
        // The registry is static and outlives the fixture, so what SetUp() added is taken out
        // again.
        frame::FormRegistry::remove(QStringLiteral("knihy"));
        frame::FormRegistry::remove(QStringLiteral("echo"));
    }
    // Qt lists the subwindows in creation order by default, so first() is the oldest window and
    // last() the newest, whichever is active.
    QList<QMdiSubWindow*> subs() const { return program.window->mdiArea()->subWindowList(); }
    Program program;
};

TEST_F(Tasks, NumberOutOfRangeAndTaskWithoutForm)
{
    struct Case
    {
        int n;
        const char* text;
        const char* title;
    };
    // With three records the valid numbers are 1 to 3; 0 and 4 lie just outside on either side,
    // and 2 exists but names no form.
    const Case cases[] = {
        {4, "Číslo úlohy je mimo rozsah tabulky úloh.\nObjekt: [Application], Metoda: [Run_Task]", "Chyba programu"},
        {0, "Číslo úlohy je mimo rozsah tabulky úloh.\nObjekt: [Application], Metoda: [Run_Task]", "Chyba programu"},
        {2, "Úlohu nelze spustit, nemá přiřazený formulář.", "Upozornění"},
    };
    for (const Case& c : cases) {
        ScriptedResponder r;
        program.app->iserror = true; // left over from an earlier failure
        frame::Run_Task(c.n);
        // Fatal on purpose, since the lines below index the first box.
        ASSERT_EQ(r.boxes().size(), 1) << c.n;
        EXPECT_EQ(r.boxes()[0].text, u(c.text));
        EXPECT_EQ(r.boxes()[0].title, u(c.title));
        EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
        EXPECT_TRUE(r.boxes()[0].beeped);
        EXPECT_TRUE(subs().isEmpty());
        // The task table must be closed again on the failing paths too.
        EXPECT_FALSE(xb::DataSession::global().isUsed(QStringLiteral("ULOHY")));
    }
}

TEST_F(Tasks, TaskTableMissingGoesToTheGeneralBox)
{
    QFile::remove(program.folder() + QStringLiteral("ULOHY.DBF"));
    ScriptedResponder r({Answer::Ignore});
    frame::Run_Task(1);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_TRUE(r.boxes()[0].text.startsWith(u("Chyba:    1 "))) << r.boxes()[0].text.toStdString();
    EXPECT_TRUE(r.boxes()[0].text.endsWith(u("\nMetoda: Run_Task\nŘádek: 0")));
    EXPECT_TRUE(subs().isEmpty());
}

TEST_F(Tasks, DoFormOfAnOpenFormBringsItToTheFront)
{
    ScriptedResponder r;
    frame::Run_Task(1);
    ASSERT_EQ(subs().size(), 1);
    EXPECT_EQ(r.shown().first().text, u("Čekejte prosím, pracuji..."));
    // A reference, so the later size checks see the list as it changes.
    const auto& rows = program.app->seznamscreen;
    // One open form gives two rows, and closing it leaves one: the list keeps a row even when no
    // form is open.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].module, QStringLiteral("knihy"));
    EXPECT_EQ(rows[0].form, QStringLiteral("knihy"));

    // Another window in front; task 3 names the same module (with blanks) and brings it back.
    auto* other = formbase::openForm(new formbase::baseform);
    other->setName(QStringLiteral("jiny"));
    other->showModeless();
    program.window->mdiArea()->setActiveSubWindow(subs().last());
    EXPECT_TRUE(frame::DoForm(QStringLiteral(" knihy")));
    EXPECT_EQ(subs().size(), 2);
    EXPECT_EQ(program.window->mdiArea()->activeSubWindow(), subs().first());
    // The other window was opened directly, not through DoForm, so it has no row here.
    EXPECT_EQ(rows.size(), 2);

    // Closed, the next call opens a new one in the same row.
    auto* knihy = qobject_cast<formbase::baseform*>(subs().first()->widget());
    knihy->zrusitform();
    // The closed form is destroyed by a deferred delete, and no event loop is running here to
    // deliver it; without this call the old window could still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows.size(), 1);
    frame::Run_Task(3);
    EXPECT_EQ(subs().size(), 2);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].module, QStringLiteral("knihy"));
    other->zrusitform();
}

TEST_F(Tasks, DeniedTablesGiveOneWarningAndNoForm)
{
    // Holding KNIHY.DBF exclusively makes the form's own attempt to open it fail.
    auto holder =
        xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), xb::OpenMode::Exclusive);
    ScriptedResponder r;
    EXPECT_FALSE(frame::DoForm(QStringLiteral("knihy")));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("K některé z tabulek byl odepřen přístup."));
    // The flag must not stay set after the warning, nor may the failed attempt leave an extra row
    // in the list.
    EXPECT_FALSE(program.app->openerror);
    EXPECT_TRUE(subs().isEmpty());
    EXPECT_EQ(program.app->seznamscreen.size(), 1);

    // With the lock released the same call succeeds, which shows that the refusal left nothing
    // behind to block the form.
    holder.reset();
    EXPECT_TRUE(frame::DoForm(QStringLiteral("knihy")));
    EXPECT_EQ(subs().size(), 1);
}

TEST_F(Tasks, DoInternalFormGivesTheModalResult)
{
    // The single answer is for the one box expected here, that of the unknown module.
    ScriptedResponder r({Answer::Ignore});
    // Echo was given no arguments and returns an invalid QVariant, which comes back to the caller
    // as false.
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("echo")), QVariant(false));
    const QVariantList args{1, QStringLiteral("b")};
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("echo"), args), QVariant(args));
    // A module that does not exist: the application's general box.
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("nic")), QVariant(false));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_TRUE(r.boxes()[0].text.contains(u("Metoda: DoInternalForm")));
    // Error 232 while the form runs passes silently.
    frame::FormRegistry::add(QStringLiteral("e232"), [](const QVariantList&) -> frame::TaskForm* {
        // Thrown while the form is being created, so there is no form to close; the call just
        // yields false.
        throw xb::Error(232, QStringLiteral("x"));
    });
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("e232")), QVariant(false));
    // Still only the box from the unknown module; error 232 added none.
    EXPECT_EQ(r.boxes().size(), 1);
    // TearDown() does not know this name, so it is removed here.
    frame::FormRegistry::remove(QStringLiteral("e232"));
}

} // namespace
