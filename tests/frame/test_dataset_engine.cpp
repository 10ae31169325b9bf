// The data-folder check and the reading of CONFIG with the real engine opening a data set made
// by the same generator as the program's TABLENEW: broken containers, a container another
// process holds exclusively, access denied, and CONFIG read again at every pass of the loop.
#include "frame/application.h"
#include "frame/engineopener.h"
#include "frame/mainwindow.h"
#include "frame/workingyear.h"
#include "xbase/utf8.h"

#include "datasetbuilder.h"
#include "frametest.h"
#include "xbase/dbc/database.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QCloseEvent>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using frame::Answer;
using frame::Icon;
using frametest::slash;
using frametest::writeFile;

namespace {

using ::xb::u;
// The macro has to expand to a string literal, because the path is joined to it at compile time as
// adjacent literals.
const QString kSchema = u(MORVADEL_SOURCE_DIR "/tablenew/schema.txt");

// One expected message box. expectBoxes compares every field with the box recorded at the same
// position, so a list of these fixes the order of the boxes as well as their wording.
struct Box
{
    const char* text; // {D} the data folder; a text ending in "*" is compared as a prefix
    const char* title;
    Icon icon;
    bool beeped = true;
};

// {D} gives way to the data folder, which the tests pass with its closing slash; "{D}MORVADEL.DBC"
// further down therefore needs no separator of its own.
const Box kAskCreate{"Datový adresář: {D} nebyl nalezen. Chcete jej založit s prázdnými tabulkami?", "Dotaz",
                     Icon::Question};
const Box kAskOther{"Chcete zvolit jiný adresář?", "Dotaz", Icon::Question, false};
const Box kHeld{"K datábazi byl odepřen přístup ", "Výstraha", Icon::Warning};
const Box kNotOpened{"Nepodařilo se otevřít databázový soubor: {D}MORVADEL.DBC, program bude ukončen!", "Výstraha",
                     Icon::Stop};
const Box kDenied{"K databázi byl odepřen přístup, program bude ukončen!", "Výstraha", Icon::Warning};
// The star leaves the wording after the error number open. The number is right-aligned to four
// places, so 41 has two more blanks before it than 1552, and the prefix must keep them.
const Box kMemoMissing{"Chyba:   41 *", "Objevila se chyba", Icon::Stop};
const Box kNotADatabase{"Chyba: 1552 *", "Objevila se chyba", Icon::Stop};

// Holds a container exclusively in another process for as long as it lives.
class Holder
{
public:
    // Waits up to ten seconds for the helper's first line. If none comes the answer is empty, so a
    // test has to compare answer() before it counts on the container being held.
    explicit Holder(const QString& dbc)
    {
        m_process.start(QStringLiteral(DBCHOLDER), {dbc});
        m_process.waitForReadyRead(10000);
        m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~Holder()
    {
        // Closing the channel gives the helper an end of input. If it has not finished within five
        // seconds it is killed, so a hanging helper cannot keep the container or stall the
        // remaining tests for long.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString answer() const { return m_answer; }

private:
    QProcess m_process;
    QString m_answer;
};

// Gives each test a temporary program folder with a TABLENEW data set in it, and an application
// wired to the real engine opener instead of a substitute.
class DataSetEngineTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since Qt widgets such as the main window
    // cannot be constructed without an application object.
    static void SetUpTestSuite() { frametest::ensureApp(); }

    void SetUp() override
    {
        // Has to come first: prog is empty until restart has made the temporary folder, and the
        // next line builds its path from prog.
        restart();
        dataset::buildFromSchema(kSchema, prog + "TABLENEW");
    }
    // Takes things down from the user to the used: the application holds plain pointers to the
    // window and the opener. The variable is removed here because the environment belongs to the
    // process and would otherwise reach the next test.
    void TearDown() override
    {
        app.reset();
        window.reset();
        opener.closeAll();
        qunsetenv("MORVADEL_QUIT_WHEN_IDLE");
    }
    // Makes a new window and application, with fresh settings, while keeping a folder that already
    // exists. The old application goes before the window and the opener it points to are touched.
    void restart()
    {
        app.reset();
        window.reset();
        opener.closeAll();
        // True on the first call, when tmp is still null. Later calls find a valid folder and a
        // filled prog and skip this, so files written earlier survive.
        if (!tmp || !tmp->isValid() || prog.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            prog = slash(QDir(tmp->path()).absolutePath());
        }
        window = std::make_unique<frame::MainWindow>();
        app = std::make_unique<frame::Application>(window.get(), prog, QString());
        app->setDataSetOpener(&opener);
    }
    // A new program folder for each case of a table.
    void freshProgramFolder()
    {
        // Everything that may hold files is closed before tmp is replaced, as the assignment
        // deletes the old folder with its contents.
        app.reset();
        window.reset();
        opener.closeAll();
        tmp = std::make_unique<QTemporaryDir>();
        prog = slash(QDir(tmp->path()).absolutePath());
        // Called by hand a second time within one test. restart sees the new tmp and prog, keeps
        // them, and the TABLENEW data set is then built in the new folder.
        SetUp();
    }

    // The ASSERT on the number of boxes leaves only this helper, not the calling test. It also
    // guards the loop, which indexes the recorded boxes by the positions of the expected ones.
    void expectBoxes(const frame::ScriptedResponder& r, const std::vector<Box>& expected, const QString& data)
    {
        const auto boxes = r.boxes();
        ASSERT_EQ(size_t(boxes.size()), expected.size()) << r.texts().join("\n|").toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            QString want = u(expected[i].text).replace("{D}", data);
            const auto& b = boxes[qsizetype(i)];
            if (want.endsWith('*'))
                EXPECT_TRUE(b.text.startsWith(want.chopped(1))) << b.text.toStdString();
            else
                EXPECT_EQ(b.text, want);
            EXPECT_EQ(b.title, u(expected[i].title));
            EXPECT_EQ(b.icon, expected[i].icon);
            EXPECT_EQ(b.beeped, expected[i].beeped) << i;
        }
        EXPECT_TRUE(r.unanswered().isEmpty()) << r.unanswered().join("|").toStdString();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // application goes before the window and opener it points to, and the folder goes after all of
    // them.
    std::unique_ptr<QTemporaryDir> tmp;
    QString prog;
    frame::EngineDataSetOpener opener;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
};

TEST_F(DataSetEngineTest, OpeningTheContainer)
{
    struct Case
    {
        const char* name;
        // Runs after the new program folder exists and before the check, and receives the data
        // folder with its closing slash.
        std::function<void(const QString& data)> prepare;
        std::vector<Answer> answers;
        std::vector<Box> boxes;
        bool result;
    };
    // The first row leaves its boxes empty although one question is expected: the branch for a
    // true result checks that question itself and does not call expectBoxes.
    const Case cases[] = {
        {"fresh folder, the empty data set", [](const QString&) {}, {Answer::Yes}, {}, true},
        {"a container that is not a table",
         [](const QString& d) { writeFile(d + "MORVADEL.DBC", "poškozený"); },
         {Answer::Ignore},
         {kNotADatabase, kNotOpened},
         false},
        {"a container without its memo file",
         [](const QString& d) {
             // The full data set is built and only the memo file taken away, so that error 41
             // comes from the missing memo and not from a container that is absent or damaged.
             dataset::buildFromSchema(kSchema, d);
             QFile::remove(d + "MORVADEL.DCT");
         },
         {Answer::Ignore},
         {kMemoMissing, kNotOpened},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgramFolder();
        const QString data = prog + "DATA/";
        c.prepare(data);
        frame::ScriptedResponder r(c.answers);
        // Set only after freshProgramFolder, which replaces the application and with it any
        // settings made before.
        app->settings.paths.cdatapath = data;
        EXPECT_EQ(app->OvereniDatovehoZdroje(), c.result);
        const auto boxes = r.boxes();
        if (c.result) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, u(kAskCreate.text).replace("{D}", data));
            // An ASSERT, because the year and Kaverin's folder checked below mean nothing unless
            // CONFIG was read.
            ASSERT_TRUE(app->NactiNastaveni());
            EXPECT_EQ(frame::WorkingYear::instance().year(), 2007);
            EXPECT_EQ(app->settings.kaverin.cdatapathkvr, "");
            EXPECT_TRUE(QFileInfo::exists(data + "MMR2010.DBF"));
        } else {
            expectBoxes(r, c.boxes, data);
            EXPECT_FALSE(opener.isOpen());
        }
    }
}

TEST_F(DataSetEngineTest, ContainerHeldExclusivelyByAnotherProcess)
{
    const QString data = prog + "DATA/";
    dataset::buildFromSchema(kSchema, data);
    // The data set must be complete before the helper takes the container, and the helper must
    // stay in scope until the check has run.
    Holder other(data + "MORVADEL.DBC");
    // Waiting for this word settles the race between the two processes; without it the application
    // might open the container before the helper has it.
    ASSERT_EQ(other.answer(), "READY");
    frame::ScriptedResponder r;
    app->settings.paths.cdatapath = data;
    EXPECT_FALSE(app->OvereniDatovehoZdroje());
    expectBoxes(r, {kHeld, kNotOpened}, data);
    EXPECT_EQ(app->lasterror, xb::err::CannotOpenDatabase);
    EXPECT_FALSE(opener.isOpen());
}

TEST_F(DataSetEngineTest, AccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions; run as an ordinary user";
    struct Case
    {
        const char* name;
        const char* denied; // relative to the data folder; "" the folder itself
        std::vector<Answer> answers;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"the container", "MORVADEL.DBC", {}, {kDenied}},
        // a folder we may not enter is no data folder: offered to be made, then another one
        {"the folder", "", {Answer::No, Answer::No}, {kAskCreate, kAskOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgramFolder();
        const QString data = prog + "DATA/";
        dataset::buildFromSchema(kSchema, data);
        const QString denied = data + u(c.denied);
        // An empty set of flags takes away every right, the owner's included. For the second row
        // the denied path is the data folder itself, as the name added to it is empty.
        QFile::setPermissions(denied, QFileDevice::Permissions());
        frame::ScriptedResponder r(c.answers);
        app->settings.paths.cdatapath = data;
        EXPECT_FALSE(app->OvereniDatovehoZdroje());
        expectBoxes(r, c.boxes, data);
        EXPECT_FALSE(opener.isOpen());
        // Looks at the first character, which is the terminating zero in the folder row. That row
        // ends with two declined questions, so the error code is checked for the container alone.
        if (*c.denied) {
            EXPECT_EQ(app->lasterror, xb::err::FileAccessDenied);
            EXPECT_FALSE(app->iserror);
        }
        // Given back before the next round, because the temporary folder cannot be emptied while
        // its subfolder may not be entered. The checks above do not leave the loop when they fail,
        // so this line is still reached.
        QFile::setPermissions(denied, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Refuses to close once and meanwhile another user sets Kaverin's folder in CONFIG.
class FormThatRefusesOnce : public QWidget
{
public:
    // Must be set before the first close: closeEvent calls it without a test, and an empty
    // std::function throws.
    std::function<void()> onRefusal;
    bool refused = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refused)
            return e->accept();
        // Set before the callback, so that the next close request is accepted and the loop can
        // end.
        refused = true;
        onRefusal();
        e->ignore();
    }
};

// The first pass reads an empty folder. The form then refuses to close and CONFIG is changed
// during the refusal, so the new folder can appear in the settings only if a later pass reads
// CONFIG again.
TEST_F(DataSetEngineTest, KaverinsFolderIsReadFromConfigAtEveryPass)
{
    const QString data = prog + "DATA/";
    dataset::buildFromSchema(kSchema, data);
    qputenv("MORVADEL_QUIT_WHEN_IDLE", "1");
    auto* form = new FormThatRefusesOnce;
    QString firstPass;
    // Captures locals by reference and runs inside Do, so those locals have to live until Do
    // returns.
    form->onRefusal = [&] {
        firstPass = app->settings.kaverin.cdatapathkvr;
        // A session of its own plays the other user; the change reaches the application through
        // the table file and not through shared cursors.
        xb::DataSession other;
        other.setDatabase(xb::Database::open(data + "MORVADEL.DBC"));
        xb::Cursor& config = other.useTable("CONFIG");
        config.goTop();
        // The blanks on both sides are deliberate: the setting is expected without them at the
        // end.
        config.replace("datakvr", xb::Value(u("  /srv/kaverin/DATA  ")));
    };
    window->addForm(form)->show();
    frame::ScriptedResponder r;
    app->settings.paths.cdatapath = data;
    app->Do();
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join("|").toStdString();
    EXPECT_TRUE(form->refused);
    EXPECT_EQ(firstPass, "");
    EXPECT_EQ(app->settings.kaverin.cdatapathkvr, "/srv/kaverin/DATA");
}

TEST_F(DataSetEngineTest, ConfigThatCannotBeReadEndsTheProgram)
{
    const QString data = prog + "DATA/";
    dataset::buildFromSchema(kSchema, data);
    // Only the table's file goes and the container stays, so the data folder check can pass and
    // the failure arises while the settings are read.
    QFile::remove(data + "CONFIG.DBF");
    qputenv("MORVADEL_QUIT_WHEN_IDLE", "1");
    frame::ScriptedResponder r({Answer::Ignore});
    app->settings.paths.cdatapath = data;
    bool waited = false;
    QTimer probe;
    // A timer with interval 0 fires whenever the event loop turns. The |= keeps a single sighting,
    // so a wait that had ended before Do returned would still be noticed.
    QObject::connect(&probe, &QTimer::timeout, [&] { waited |= app->isWaitingForEvents(); });
    probe.start(0);
    app->Do();
    EXPECT_FALSE(waited);
    const auto boxes = r.boxes();
    // Two boxes in order: the error report naming the method, which takes the scripted Ignore, and
    // then the notice that the program ends.
    ASSERT_EQ(boxes.size(), 2) << r.texts().join("|").toStdString();
    EXPECT_EQ(boxes[0].title, u("Objevila se chyba"));
    EXPECT_TRUE(boxes[0].text.contains(u("Metoda: NactiNastaveni"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, u("Nepodařilo se načíst systémové nastavení, program bude ukončen!"));
    EXPECT_EQ(boxes[1].title, u("Výstraha"));
    EXPECT_EQ(boxes[1].icon, Icon::Stop);
}

} // namespace
