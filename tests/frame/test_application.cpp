/*
 * Runs the frame's Application without a user and checks what it leaves behind. The first tests
 * take single helpers and the settings a new Application starts with; the MainLoopTest ones run
 * whole passes of Do(). There FakeOpener stands for the database engine and ScriptedResponder
 * gives the answers to message boxes, so a test scripts errors and answers first, calls Do(), then
 * looks at the window, the opener's records and the boxes shown. Bell, working year and
 * environment outlive a single Application, so tests put back what they change where others depend
 * on it.
 */
#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/workingyear.h"
#include "xbase/utf8.h"

#include "fakeopener.h"
#include "frametest.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using frame::Answer;

namespace {

using ::xb::u;

// Letters outside ASCII count as letters, so "Účetní" passes, while separators, dots and blanks
// fail because the name becomes part of a file name. "PC\n" is there because a regular expression
// ending in $ also matches before a final newline.
TEST(MachineName, OnlyLettersDigitsDashAndUnderscore)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"PC1", true},    {"pc-2_b", true}, {"Účetní", true}, {"7", true},     {"", false},
        {"PC 1", false},  {"../PC", false}, {"PC/1", false},  {"PC.1", false}, {"C:", false},
        {"PC\\1", false}, {"PC*", false},   {"-", true},      {"PC\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame::isValidMachineName(u(c.name)), c.valid) << c.name;
}

TEST(MachineName, NamesTheIniFile)
{
    QTemporaryDir dir;
    const QString prog = frametest::slash(dir.path());
    EXPECT_EQ(frame::iniFileName(prog, "PC1"), prog + "MORVADELPC1.INI");
    EXPECT_EQ(frame::iniFileName(prog, ""), prog + "MORVADEL.INI");
    // An INI copied from Windows in another letter case is the one used, not a second beside it.
    frametest::writeFile(prog + "Morvadelpc1.ini", "[Paths]\n");
    EXPECT_EQ(frame::iniFileName(prog, "PC1"), prog + "Morvadelpc1.ini");

    // dir.path() has no slash at its end, yet every path below starts with prog, which has one:
    // the constructor must add it. No main window is needed for the default settings.
    frame::Application app(nullptr, dir.path(), "PC1");
    EXPECT_EQ(app.settings.program.cinifile, prog + "Morvadelpc1.ini");
    EXPECT_EQ(app.settings.program.capplicationpath, prog);
    EXPECT_EQ(app.settings.paths.cdatapath, prog + "DATA/");
    EXPECT_EQ(app.settings.paths.creportpath, prog + "MATRICE/");
    EXPECT_EQ(app.settings.paths.cuserreportpath, prog + "VLASTNIMATRICE/");
    // Stays relative, unlike the folders above, which have the program folder in front.
    EXPECT_EQ(app.settings.paths.czalohapath, "ZALOHY/");
    // Kaverin's folder until CONFIG names one: beside the data folder, not a drive of another system.
    EXPECT_EQ(app.settings.kaverin.cdatapathkvr, prog + "KVR/");
    EXPECT_EQ(frame::oApp, &app);
}

TEST(Folders, TrailingSlash)
{
    EXPECT_EQ(frame::withTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(frame::withTrailingSlash("/a/b/"), "/a/b/");
    // An empty path has to stay empty; with a slash added it would name the root of the file
    // system.
    EXPECT_EQ(frame::withTrailingSlash(""), "");
}

TEST(Translations, QtStandardButtonsAreCzech)
{
    // Message boxes are widgets, so the QApplication has to exist before the box below.
    frametest::ensureApp();
    ASSERT_TRUE(frame::installCzechTranslations());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort | QMessageBox::Retry |
                           QMessageBox::Ignore | QMessageBox::Cancel);
    // The ampersand marks the keyboard shortcut and may stand anywhere in the label, so it is
    // removed before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), u("Ano"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), u("Ne"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), u("Zrušit"));
}

// A form that refuses to close the first `refusals` times.
class StubbornForm : public QWidget
{
public:
    int refusals = 1;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        // Counts down on each request: with the default of 1 the first close is refused and the
        // second accepted. Below zero it goes on accepting.
        if (refusals-- > 0)
            e->ignore();
        else
            e->accept();
    }
};

class MainLoopTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { frametest::ensureApp(); }
    void SetUp() override
    {
        prog = frametest::slash(QDir(tmp.path()).absolutePath());
        window = std::make_unique<frame::MainWindow>();
        // Set before the Application is built, because the Application puts its own caption on the
        // window and gives this one back at the end of Do().
        window->setWindowTitle("host");
        app = std::make_unique<frame::Application>(window.get(), prog, QString());
        app->setDataSetOpener(&opener);
    }
    void TearDown() override
    {
        // The variable belongs to the whole process; left set, it would also reach the tests that
        // need Do() to wait.
        qunsetenv("MORVADEL_QUIT_WHEN_IDLE");
        // The application was given a bare pointer to the window, so it goes first.
        app.reset();
        window.reset();
    }
    // The content does not matter, since FakeOpener never reads the file; it only has to be found
    // on the disk.
    void dataSet() { frametest::writeFile(prog + "DATA/MORVADEL.DBC", "x"); }

    QTemporaryDir tmp;
    QString prog;
    frametest::FakeOpener opener;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
};

TEST_F(MainLoopTest, QuitsWhenIdleAndRestoresTheCaption)
{
    dataSet();
    frametest::writeFile(prog + "MORVADEL.INI", "[Environment]\r\nStatusbar=OFF\r\nClock=OFF\r\nBell=OFF\r\n");
    qputenv("MORVADEL_QUIT_WHEN_IDLE", "1");
    frame::ScriptedResponder r;
    // The caption is replaced by the constructor already, before Do() runs.
    EXPECT_EQ(window->windowTitle(), "Morvadel");
    app->Do();
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join("|").toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    EXPECT_FALSE(window->isClockVisible());
    EXPECT_FALSE(frame::Messages::bellOn());
    // FakeOpener's folder has blanks on both sides, so this also checks that they are trimmed.
    EXPECT_EQ(app->settings.kaverin.cdatapathkvr, "/srv/kvr/DATA/");
    EXPECT_EQ(frame::WorkingYear::instance().year(), 2009);
    EXPECT_EQ(opener.opened, QStringList{prog + "DATA/MORVADEL.DBC"});
    EXPECT_EQ(opener.configReads, 1);
    EXPECT_EQ(window->windowTitle(), "host");
    EXPECT_TRUE(app->lisclean);
    // The bell switch is static and this INI turned it off; later tests compare whether a box
    // beeped.
    frame::Messages::setBellOn(true);
}

TEST_F(MainLoopTest, DeclinedDataFolderEndsWithoutWaiting)
{
    // The DATA folder does not exist here: the first No declines creating it, the second declines
    // choosing another.
    frame::ScriptedResponder r({Answer::No, Answer::No});
    bool waited = false;
    QTimer probe;
    // A zero timer fires whenever events are processed, so it would catch the application waiting
    // at any moment of Do().
    QObject::connect(&probe, &QTimer::timeout, [&] { waited |= app->isWaitingForEvents(); });
    probe.start(0);
    app->Do();
    EXPECT_FALSE(waited);
    EXPECT_TRUE(window->isVisible()); // the menu has been shown
    EXPECT_EQ(r.texts().size(), 2);
    EXPECT_TRUE(app->lisclean);
}

TEST_F(MainLoopTest, ConfigThatCannotBeRead)
{
    dataSet();
    // One failure is enough: after Ignore the settings still count as not read, and the second box
    // ends the program.
    opener.configErrors = {1};
    frame::ScriptedResponder r({Answer::Ignore});
    app->Do();
    const auto boxes = r.boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, u("Objevila se chyba"));
    EXPECT_EQ(boxes[1].text, u("Nepodařilo se načíst systémové nastavení, program bude ukončen!"));
    EXPECT_EQ(boxes[1].title, u("Výstraha"));
    EXPECT_EQ(boxes[1].icon, frame::Icon::Stop);
    EXPECT_TRUE(boxes[1].beeped);
}

TEST_F(MainLoopTest, RefusingFormSendsTheLoopRound)
{
    dataSet();
    qputenv("MORVADEL_QUIT_WHEN_IDLE", "1");
    // Refuses once, so the clean-up of the first pass fails and the loop starts again; the second
    // pass closes it.
    auto* form = new StubbornForm;
    window->addForm(form)->show();
    // A QPointer turns null when its object is deleted, which shows that the form and the toolbar
    // are destroyed and not just hidden.
    QPointer<QWidget> guarded(form);
    auto* bar = window->addToolBar("nástroje");
    QPointer<QToolBar> toolbar(bar);
    frame::ScriptedResponder r;
    app->Do();
    // Two passes: the data folder was tested and the container opened again.
    EXPECT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.configReads, 2);
    EXPECT_GE(opener.closes, 2);
    EXPECT_TRUE(guarded.isNull());
    EXPECT_TRUE(toolbar.isNull());
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
}

TEST_F(MainLoopTest, ClosingTheMainWindowEndsTheWait)
{
    dataSet();
    frame::ScriptedResponder r;
    bool waited = false;
    // Queued before Do() but run only once events are processed. Nothing else ends the wait, as
    // the quit variable is not set here.
    QTimer::singleShot(0, [&] {
        waited = app->isWaitingForEvents();
        window->close();
    });
    app->Do();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(app->lisclean);
}

TEST_F(MainLoopTest, CleanupStopsAtTheFirstRefusal)
{
    auto* stubborn = new StubbornForm;
    stubborn->refusals = 100;
    window->addForm(stubborn)->show();
    // This form would agree to close, so finding both windows still there shows that the clean-up
    // did not go on past the refusal.
    auto* willing = new StubbornForm;
    willing->refusals = 0;
    window->addForm(willing)->show();
    EXPECT_FALSE(app->Cleanup());
    EXPECT_EQ(stubborn->asked, 1);
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 2);
}

TEST_F(MainLoopTest, ErrorLogGoesToTheProgramFolder)
{
    EXPECT_EQ(app->errorLogFile(), prog + "ErrorLog.Txt");
    frametest::writeFile(prog + "errorlog.txt", "old");
    // The name is looked up at each call: the same object now returns the file that has appeared
    // in another letter case.
    EXPECT_EQ(app->errorLogFile(), prog + "errorlog.txt");
}

} // namespace
