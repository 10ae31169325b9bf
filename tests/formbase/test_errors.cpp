// The error answers of the forms and of the application object, Retry and Ignore, and the
// fatal-error exit.
#include "formtest.h"

#include "../frame/fakeopener.h"
#include "frame/messages.h"
#include "xbase/session/transaction.h"

#include <QMdiArea>
#include <QTimer>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace formtest;
using frame::Answer;
using frame::Icon;
using frame::ScriptedResponder;

namespace {

// One error and its expected answer. With text null no box is expected, and title and beep are not
// looked at.
struct ErrorCase
{
    int number;
    const char* method;
    bool openerror;   // the form's openerror before the error
    const char* text; // nullptr: nothing shown
    const char* title;
    bool beep;
};

// Sends one error to the form and compares the single warning box, or the silence, with the row.
// The line is always 12 and the engine's text is always the same; a row that expects that text
// back shows that the handler passed it through.
void expectAnswer(formbase::baseform& form, const ErrorCase& c)
{
    // A responder for each call, so the boxes counted below come from this error alone.
    ScriptedResponder r;
    form.openerror = c.openerror;
    // Cleared first, so the check below proves that this call set it. The silent answers must set
    // it too.
    form.iserror = false;
    const auto result = form.Error(c.number, QString::fromLatin1(c.method), 12, u("Zpráva stroje."));
    const std::string what = std::to_string(c.number) + " " + c.method;
    EXPECT_TRUE(form.iserror) << what;
    EXPECT_EQ(result, formbase::ErrorResult::Continue) << what;
    if (!c.text) {
        EXPECT_TRUE(r.shown().isEmpty()) << what;
        return;
    }
    // A failed ASSERT leaves this helper only, so the caller's loop goes on with its next row. It
    // also guards the indexing below.
    ASSERT_EQ(r.boxes().size(), 1) << what;
    EXPECT_EQ(r.boxes()[0].text, u(c.text)) << what;
    EXPECT_EQ(r.boxes()[0].title, u(c.title)) << what;
    EXPECT_EQ(r.boxes()[0].icon, Icon::Warning) << what;
    EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::Ok) << what;
    EXPECT_EQ(r.boxes()[0].beeped, c.beep) << what;
}

class Errors : public ::testing::Test
{
protected:
    Program program;
};

// The number alone does not choose the answer: the method counts as well, whatever its letter
// case. Error 1539 gives a box for DELETE and silence for knihy.prepocti.
TEST_F(Errors, AnswersOfTheRecordEditForm)
{
    std::unique_ptr<KnihyForm> f(formbase::openForm(new KnihyForm));
    ASSERT_TRUE(f);
    // Error 1967 on closing tables is silent while openerror is set, as after denied tables. Error
    // 1582 shows the engine's own text, without a beep.
    const ErrorCase cases[] = {
        {109, "knihy.cmdok.click", false, "Se záznamem právě pracuje jiný uživatel v síti.", "Výstraha", true},
        {1705, "knihy.DataEnvironment.opentables", false, "K některé z tabulek byl odepřen přístup.", "Výstraha", true},
        {1967, "knihy.dataenvironment.CLOSETABLES", true, nullptr, nullptr, false},
        {108, "knihy.refresh", false, "Tabulka nebo záznam je uzamčen jiným uživatelem v síti.", "Výstraha", true},
        {1884, "SAVE", false, "Porušena jedinečnost primárního indexu!", "Chyba při vstupu dat", true},
        {1539, "DELETE", false, "Selhání spouště pro mazání!", "Chyba při vstupu dat", true},
        {1539, "knihy.prepocti", false, nullptr, nullptr, false},
        {1583, "SAVE", false, nullptr, nullptr, false},
        {1582, "SAVE", false, "Zpráva stroje.", "Chyba při vstupu dat", false},
    };
    for (const ErrorCase& c : cases)
        expectAnswer(*f, c);
    EXPECT_TRUE(program.app->openerror); // set by the 1705 answer
    f->openerror = false;
}

// Both errors have the same number and the same method, so the wording can only depend on what the
// form wrote last: a change of a stored record or an appended one.
TEST_F(Errors, AFailedTriggerNamesTheTriggerOfTheWrite)
{
    std::unique_ptr<KnihyForm> f(formbase::openForm(new KnihyForm));
    ScriptedResponder r({Answer::No});
    // An update of a stored record, then the insert of an appended one.
    f->writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("Změna")));
    // The save comes before the error is reported, so the handler must still know the kind of
    // write after the save has finished.
    f->save();
    f->Error(1539, QStringLiteral("save"), 0, QString());
    f->writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("Ještě")));
    // The unsaved change makes addnew ask first, and the scripted No lets it go on. A result other
    // than 0 means that the record was appended.
    ASSERT_NE(f->addnew(), 0);
    f->writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("Nová")));
    f->save();
    f->Error(1539, QStringLiteral("SAVE"), 0, QString());
    // The three texts in order: the first trigger, the question asked by addnew, the second
    // trigger.
    EXPECT_EQ(r.texts(), (QStringList{u("Selhání spouště pro aktualizaci!"), u("Chcete nejdříve uložit změny?"),
                                      u("Selhání spouště pro vkládání!")}));
}

// The plain form gives named answers to errors of access and of closing tables; the other numbers
// tried here go to the box with three buttons.
TEST_F(Errors, GeneralBoxOfTheBaseForm)
{
    formbase::baseform form;
    const ErrorCase cases[] = {
        {109, "x", false, "Se záznamem právě pracuje jiný uživatel v síti.", "Výstraha", true},
        {1705, "x.dataenvironment.OpenTables", false, "K některé z tabulek byl odepřen přístup.", "Výstraha", true},
        {1967, "x.closetables", true, nullptr, nullptr, false},
    };
    for (const ErrorCase& c : cases)
        expectAnswer(form, c);
    // The 1705 row has set this flag. With the form's own flag cleared in the loop, the next cases
    // start with both off.
    program.app->openerror = false;

    // Not a known number (1967 without openerror among them): the three-button box.
    for (int number : {1967, 12, 1884}) {
        ScriptedResponder r({Answer::Ignore});
        form.openerror = false;
        EXPECT_EQ(form.Error(number, QStringLiteral("baseform.refreshform"), 7, u("Proměnná nenalezena.")),
                  formbase::ErrorResult::Continue);
        ASSERT_EQ(r.boxes().size(), 1);
        // The number is padded on the left to four places: 12 is shown after two extra spaces,
        // 1967 fills the width.
        EXPECT_EQ(r.boxes()[0].text, QStringLiteral("Chyba: %1 ").arg(number, 4) +
                                         u("Proměnná nenalezena.\nMetoda: baseform.refreshform\nŘádek: 7"));
        EXPECT_EQ(r.boxes()[0].title, u("Objevila se chyba"));
        EXPECT_EQ(r.boxes()[0].icon, Icon::Stop);
        EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::AbortRetryIgnore);
        EXPECT_TRUE(r.boxes()[0].beeped);
    }
}

// The result of guard tells whether the command got through in the end: true after a Retry that
// succeeds, false when Ignore skips it.
TEST_F(Errors, RetryRunsTheCommandAgainAndIgnoreGoesOn)
{
    formbase::baseform form;
    // Answers are used up in order: Retry goes to the first guard, Ignore to the second.
    ScriptedResponder r({Answer::Retry, Answer::Ignore});
    int runs = 0;
    // Retry runs the whole lambda again. The first run counts 1 and throws, the second counts 2
    // and returns, so runs ends at 2 with one box shown.
    const bool ok = form.guard([&] {
        if (++runs == 1)
            throw xb::Error(12, u("Proměnná X nenalezena."));
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(runs, 2);
    // The guarded command must stay on the very next line and on one line, because the number in
    // the box is compared with this one. Do not put anything between the two.
    const int line = __LINE__ + 1;
    const bool failed = form.guard([&] { throw xb::Error(12, u("Proměnná Y nenalezena.")); });
    EXPECT_FALSE(failed);
    ASSERT_EQ(r.boxes().size(), 2);
    // The method and line are where the guarded command was issued.
    EXPECT_TRUE(r.boxes()[1].text.endsWith(QStringLiteral("\nŘádek: %1").arg(line))) << r.boxes()[1].text.toStdString();
    // TEST_F builds the class name from the fixture and the test name, so renaming either one
    // changes the expected text.
    EXPECT_TRUE(r.boxes()[1].text.contains(u("Metoda: Errors_RetryRunsTheCommandAgainAndIgnoreGoesOn_Test.TestBody")))
        << r.boxes()[1].text.toStdString();
}

// An exception that is not the engine's, from a form's command, a slot or the application's own
// command, is answered as an internal error with its text and never leaves the guard.
TEST_F(Errors, AForeignExceptionIsAnInternalError)
{
    formbase::baseform form;
    // The start that the internal errors share, with the number padded to four places as in the
    // general box.
    const QString internal = QStringLiteral("Chyba: %1 ").arg(frame::kInternalError, 4);
    {
        ScriptedResponder r({Answer::Ignore});
        EXPECT_FALSE(form.guard([] { throw std::out_of_range("vector::_M_range_check: 7 >= 3"); }));
        ASSERT_EQ(r.boxes().size(), 1);
        // The text of what() follows the internal error's own words after a colon.
        EXPECT_TRUE(
            r.boxes()[0].text.startsWith(internal + u("Vnitřní chyba programu: vector::_M_range_check: 7 >= 3")))
            << r.boxes()[0].text.toStdString();
        EXPECT_EQ(r.boxes()[0].title, u("Objevila se chyba"));
        EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::AbortRetryIgnore);
    }
    {
        // Retry runs it again, as for the engine's errors; a thrown non-exception is caught too.
        ScriptedResponder r({Answer::Retry});
        int runs = 0;
        EXPECT_TRUE(form.guard([&] {
            if (++runs == 1)
                throw 42;
        }));
        EXPECT_EQ(runs, 2);
        ASSERT_EQ(r.boxes().size(), 1);
        // A thrown int has no text to add, so the line break follows directly, without the colon.
        EXPECT_TRUE(r.boxes()[0].text.startsWith(internal + u("Vnitřní chyba programu\n")));
    }
    {
        // A slot of a form: the exception stops in the slot's guard, not in Qt's event dispatch.
        ScriptedResponder r({Answer::Ignore});
        // A zero timer does not fire here but at the next processing of events, so the throw
        // happens inside Qt's dispatch, as it would for a real signal.
        QTimer::singleShot(0, &form, form.slot([] { throw std::runtime_error("model"); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_TRUE(r.boxes()[0].text.contains(u("Vnitřní chyba programu: model")));
    }
    {
        // The application object's guard: Ignore goes on after the command.
        ScriptedResponder r({Answer::Ignore});
        // The application's guard is given the method name by its caller, while the form's guard
        // finds it from the place of the call. The text expected below is what the standard
        // library returns for bad_alloc.
        EXPECT_FALSE(program.app->guard(QStringLiteral("Run_Task"), [] { throw std::bad_alloc(); }));
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_TRUE(r.boxes()[0].text.startsWith(internal + u("Vnitřní chyba programu: std::bad_alloc")));
        EXPECT_TRUE(r.boxes()[0].text.contains(u("Metoda: Run_Task")));
    }
}

// The application object's own handler.
TEST_F(Errors, AnswersOfTheApplicationObject)
{
    // A row of the application's answers. The title, the icon and the beep are the same for each
    // row with a text, so they are not kept here.
    struct AppCase
    {
        int number;
        const char* method;
        const char* text; // nullptr: nothing shown
        bool iserrorAfter;
    };
    // The method decides between the two answers to 1705. The row for overenidatovehozdroje is the
    // one that leaves iserror false. The text of 1569 ends with a space, and the comparison is
    // exact.
    const AppCase cases[] = {
        {202, "OvereniDatovehoZdroje", nullptr, true},
        {5, "VYTVORITPRAZDNEDATA", nullptr, true},
        {232, "DoInternalForm", nullptr, true},
        {1705, "overenidatovehozdroje", "K databázi byl odepřen přístup, program bude ukončen!", false},
        {1705, "Obnovit_CDX", "Indexy nelze obnovit, s databází pracuje jiný uživatel v síti!", true},
        {1, "OvereniDatovehoZdroje", nullptr, true},
        {1569, "Run_Task", "K datábazi byl odepřen přístup ", true},
    };
    for (const AppCase& c : cases) {
        ScriptedResponder r;
        program.app->iserror = false;
        // The application's handler returns the user's answer itself, not an ErrorResult as the
        // forms do. For these rows it must not ask for the command to be run again.
        EXPECT_NE(program.app->Error(c.number, QString::fromLatin1(c.method), 3, u("Text.")), Answer::Retry);
        EXPECT_EQ(program.app->iserror, c.iserrorAfter) << c.number << " " << c.method;
        if (!c.text) {
            EXPECT_TRUE(r.shown().isEmpty()) << c.number << " " << c.method;
            continue;
        }
        ASSERT_EQ(r.boxes().size(), 1) << c.number;
        EXPECT_EQ(r.boxes()[0].text, u(c.text));
        EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
        EXPECT_EQ(r.boxes()[0].icon, Icon::Warning);
        EXPECT_TRUE(r.boxes()[0].beeped);
    }
    {
        // 2005 in DoForm passes silently only while a form has reported denied tables.
        ScriptedResponder r({Answer::Ignore});
        program.app->openerror = true;
        // This call uses up the flag: it passes silently and clears openerror, so the same error
        // sent a second time gets the box and takes the scripted Ignore.
        program.app->Error(2005, QStringLiteral("DoForm"), 0, u("Text."));
        EXPECT_FALSE(program.app->openerror);
        EXPECT_TRUE(r.shown().isEmpty());
        program.app->Error(2005, QStringLiteral("DoForm"), 0, u("Text."));
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text, u("Chyba: 2005 Text.\nMetoda: DoForm\nŘádek: 0"));
        EXPECT_EQ(r.boxes()[0].title, u("Objevila se chyba"));
    }
    {
        // Abort in the application's handler closes the windows; the program keeps running.
        ScriptedResponder r({Answer::Abort, Answer::Retry});
        auto* f = formbase::openForm(new formbase::baseform);
        f->showModeless();
        // A QPointer becomes null when its object is deleted, which lets the test see the end of a
        // form it does not own.
        QPointer<formbase::baseform> open(f);
        EXPECT_EQ(program.app->Error(12, QStringLiteral("Do"), 1, u("Text.")), Answer::Abort);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
        // The second error shows that the handler still works after an Abort: it asks again and
        // returns the next scripted answer.
        EXPECT_EQ(program.app->Error(12, QStringLiteral("Do"), 1, u("Text.")), Answer::Retry);
    }
}

// A form with a transaction and a buffered change when the user answers Abort.
class AbortingForm : public KnihyForm
{
public:
    using KnihyForm::KnihyForm;
    // Record 1 written inside the transaction, record 2 changed in the buffer, then a failure.
    void failInTransaction()
    {
        // Two levels are opened, so a single rollback would leave level 1. The exit has to go on
        // until the level is 0.
        session().transaction().begin();
        session().transaction().begin();
        writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("V transakci")));
        // Sends the first change out of the buffer into the transaction before moving on. Without
        // it there would be nothing written for the rollback to undo.
        mainCursor().tableUpdate(true, true);
        mainCursor().go(2);
        writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("V bufferu")));
        // On Abort the guard does not return: the abort leaves this method, and the line below
        // must not run.
        guard([] { throw xb::Error(12, u("Proměnná Z nenalezena.")); });
        *reached = true;
    }
    // What the closing steps found.
    int* levelAtClose = nullptr;
    // The results go to variables of the test, since the form may already be deleted when they are
    // read. This pointer and the one for the level may stay null.
    bool* bufferedAtClose = nullptr;
    // Has to be set before failInTransaction is called, which writes through it without a check if
    // its guard returns.
    bool* reached = nullptr;

protected:
    // Looks at the session and the cursor before the base class closes them down, so the values
    // show what the exit itself had done by then.
    void Destroy() override
    {
        if (levelAtClose)
            *levelAtClose = session().transactionLevel();
        if (bufferedAtClose)
            *bufferedAtClose = mainCursor().hasBufferedChanges();
        KnihyForm::Destroy();
    }
};

// Replaces the program's end with a counter, so that a fatal exit can be run to its last step
// without ending the test process.
class FatalExit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formbase::baseform::setProgramEnd([this] { ++ended; });
    }
    void TearDown() override
    {
        // The counter holds a pointer to this fixture, so it must be replaced before the fixture
        // is destroyed.
        formbase::baseform::setProgramEnd([] { std::exit(1); });
    }
    // Reads the file anew at each call, so a test sees the blocks written up to that moment.
    QString log() const { return QString::fromUtf8(readFile(program.folder() + QStringLiteral("ErrorLog.Txt"))); }
    Program program;
    int ended = 0;
};

TEST_F(FatalExit, RollsBackRevertsLogsClosesAndEndsTheProgram)
{
    ScriptedResponder r({Answer::Abort});
    AbortingForm* f = formbase::openForm(new AbortingForm);
    f->setCaption(u("Knihy – detail"));
    f->showModeless();
    QPointer<AbortingForm> alive(f);
    // Level and buffered start with values other than the expected 0 and false, so the checks also
    // fail if Destroy never ran.
    int level = -1;
    bool buffered = true, reached = false;
    f->levelAtClose = &level;
    f->bufferedAtClose = &buffered;
    f->reached = &reached;

    // The slot wrapper catches the abort: nothing reaches Qt.
    formbase::runSlot(*f, QStringLiteral("knihy.cmdok.click"), 1, [&] { f->failInTransaction(); });

    EXPECT_FALSE(reached);
    // The aborting state has ended by the time the outermost slot returns.
    EXPECT_FALSE(formbase::isAborting());
    EXPECT_EQ(level, 0);
    EXPECT_FALSE(buffered);
    EXPECT_EQ(ended, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(program.window->mdiArea()->subWindowList().isEmpty());

    // Nothing of it reached the file, and no lock is left behind.
    auto t = xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), xb::OpenMode::Shared);
    // The old text in record 1 proves the rollback, the one in record 2 the revert of the buffer.
    // It is trimmed because character fields are filled up with spaces.
    EXPECT_EQ(t->read(1).values[1].toString().trimmed(), u("První"));
    EXPECT_EQ(t->read(2).values[1].toString().trimmed(), u("Druhá"));
    // A record lock succeeds only when no other open of the table still holds one.
    EXPECT_TRUE(t->tryLockRecord(1));
    EXPECT_TRUE(t->tryLockRecord(2));
    t->unlockAll();

    // Nine line ends give ten pieces: the last is the empty text after the final one.
    const QStringList lines = log().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10) << log().toStdString(); // seven lines, two empty ones, the end
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Datum a čas: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u("Net.machine: ")));
    EXPECT_EQ(lines[2], u("Číslo chyby: 12"));
    // The log names the method that issued the guarded command, not the name passed to runSlot.
    EXPECT_EQ(lines[3], u("Program....: AbortingForm.failInTransaction"));
    EXPECT_EQ(lines[4], u("Formulář...: Knihy – detail"));
    EXPECT_TRUE(lines[5].startsWith(u("Řádek......: ")));
    EXPECT_EQ(lines[6], u("Message....: Proměnná Z nenalezena."));
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[9], QString());
}

// The fatal exit asks the other open forms to close as well, and one Cancel is enough to stop the
// program's end. The failed form is closed all the same.
TEST_F(FatalExit, AnotherFormThatRefusesKeepsTheProgramRunning)
{
    // Abort answers the error box, Cancel the question of the form with unsaved work.
    ScriptedResponder r({Answer::Abort, Answer::Cancel});
    KnihyForm* keeper = formbase::openForm(new KnihyForm);
    keeper->showModeless();
    keeper->mainCursor().go(3);
    // This pending change is what makes the form ask when it is told to close.
    keeper->writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("Rozpracováno")));

    AbortingForm* f = formbase::openForm(new AbortingForm);
    bool reached = false;
    f->reached = &reached;
    f->showModeless();
    formbase::runSlot(*f, QStringLiteral("x"), 1, [&] { f->failInTransaction(); });

    EXPECT_EQ(ended, 0);
    EXPECT_EQ(r.texts().last(), u("Chcete nejdříve uložit změny?"));
    EXPECT_FALSE(keeper->isHidden());
    // The one window left is the keeper's, still with its change in the buffer.
    ASSERT_EQ(program.window->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(keeper->datachanged());
    // A second block is appended later, after the first.
    EXPECT_EQ(log().count(u("Číslo chyby: ")), 1);
    // The change is dropped before the form is closed, so there is nothing left to ask about; the
    // script has no more answers.
    keeper->restore();
    keeper->zrusitform();
}

// Inside the main loop the exit hands back to Do, which asks the forms to close and ends.
TEST_F(FatalExit, InsideTheMainLoopDoTakesOver)
{
    frametest::FakeOpener opener;
    // The opener is a local variable while the application belongs to the fixture and lives
    // longer, so the pointer is taken back at the end of the test.
    program.app->setDataSetOpener(&opener);
    ScriptedResponder r({Answer::Abort});
    QPointer<AbortingForm> alive;
    bool waited = false, reached = false;
    // Has to be queued before Do, which does not return until the program ends. The lambda may
    // hold references to the locals because Do returns while they still exist.
    QTimer::singleShot(0, [&] {
        waited = program.app->isWaitingForEvents();
        AbortingForm* f = formbase::openForm(new AbortingForm);
        f->reached = &reached;
        f->showModeless();
        alive = f;
        formbase::runSlot(*f, QStringLiteral("x"), 1, [&] { f->failInTransaction(); });
    });
    program.app->Do();
    // Proves that the lambda ran and that it ran inside the loop. Without this, the null check of
    // alive would pass even if no form had been opened.
    EXPECT_TRUE(waited);
    EXPECT_EQ(ended, 0); // Do itself ended the program
    EXPECT_TRUE(program.app->lisclean);
    // Null without sending the deferred deletes by hand, as the other tests have to do.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(log().count(u("Číslo chyby: 12")), 1);
    program.app->setDataSetOpener(nullptr);
}

// A modal form opened from a slot of another form: Abort ends both exec() and both slots.
class ModalChild : public formbase::baseform
{
public:
    ModalChild() { setName(QStringLiteral("child")); }
    // The error is queued, not raised here: the zero timer fires once events are processed, and by
    // then the form is running in runModal. Raised directly, it would stop the opening instead of
    // a running dialog.
    bool Init() override
    {
        baseform::Init();
        QTimer::singleShot(0, this, slot([this] { guard([] { throw xb::Error(12, u("Chyba v dialogu.")); }); }));
        return true;
    }
};

TEST_F(FatalExit, ModalFormsOnTheStackCloseAndTheirCallersStop)
{
    ScriptedResponder r({Answer::Abort});
    auto* parent = formbase::openForm(new formbase::baseform);
    parent->setName(QStringLiteral("parent"));
    parent->showModeless();
    QPointer<formbase::baseform> alive(parent);
    bool afterModal = false;
    // The parent's slot is still on the stack while the child runs, so the abort has to pass
    // through the child's slot, its loop and this lambda before runSlot catches it.
    formbase::runSlot(*parent, QStringLiteral("parent.cmd.click"), 1, [&] {
        auto* child = formbase::openForm(new ModalChild);
        // Does not return normally after the Abort, which is why afterModal stays false.
        child->runModal();
        afterModal = true;
    });
    EXPECT_FALSE(afterModal);
    EXPECT_FALSE(formbase::isAborting());
    // Two slots were left by the abort, yet the program's end was called once.
    EXPECT_EQ(ended, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // Cleanup closed the parent too
}

} // namespace
