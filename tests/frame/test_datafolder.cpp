/*
 * Checks how the Application tests its data folder, creates an empty data set from TABLENEW and
 * reads the settings, using real files in a temporary program folder. Most tests are tables of
 * cases: each case calls SetUp() again, prepares the disk, scripts the answers and the opener's
 * errors, sets cdatapath and calls OvereniDatovehoZdroje(). The result is then compared with the
 * exact sequence of message boxes, the INI file, the files on the disk, the window's caption and
 * the paths handed to FakeOpener.
 */
#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/inifile.h"
#include "frame/mainwindow.h"
#include "frame/workingyear.h"
#include "xbase/utf8.h"

#include "fakeopener.h"
#include "frametest.h"

#include <gtest/gtest.h>

#include <functional>

using frame::Answer;
using frame::Buttons;
using frame::Icon;
using frametest::readFile;
using frametest::slash;
using frametest::writeFile;

namespace {

using ::xb::u;

// One message box as it must appear, compared whole: text, title, icon, buttons and beep. The
// texts are templates, because the temporary folder differs in each case; fill() completes them.
struct Expected
{
    // {C} is the first component of the path, and only kAskDrive uses it.
    const char* text; // {P} program folder, {D} data folder as tested
    const char* title;
    Icon icon;
    Buttons buttons;
    bool beeped;
};

const Expected kAskDrive{"Nebyl nalezen disk [{C}], chcete zvolit jiný adresář s daty?", "Dotaz", Icon::Question,
                         Buttons::YesNo, false};
const Expected kAskCreate{"Datový adresář: {D} nebyl nalezen. Chcete jej založit s prázdnými tabulkami?", "Dotaz",
                          Icon::Question, Buttons::YesNo, true};
// Follows a No to kAskCreate or kAskEmpty; a second No, or a cancelled folder choice, ends the
// check with false.
const Expected kAskOther{"Chcete zvolit jiný adresář?", "Dotaz", Icon::Question, Buttons::YesNo, false};
const Expected kAskEmpty{"Datový adresář: {D} je prázdný. Chcete v něm vytvořit prázdné datové tabulky?", "Dotaz",
                         Icon::Question, Buttons::YesNo, false};
const Expected kAskHidden{"Adresář s daty: {D} je označen jako \"skrytý\"! Aby program mohl přistupovat k datům, je "
                          "nutné tento atribut zrušit!.  Chcete zvolit jiný adresář?",
                          "Dotaz", Icon::Question, Buttons::YesNo, true};
const Expected kNoContainer{"Nenalezen databázový soubor: {D}MORVADEL.DBC, program bude ukončen!", "Výstraha",
                            Icon::Stop, Buttons::Ok, true};
const Expected kNotOpened{"Nepodařilo se otevřít databázový soubor: {D}MORVADEL.DBC, program bude ukončen!", "Výstraha",
                          Icon::Stop, Buttons::Ok, true};
// Does not itself announce the end of the program, so kNotOpened comes after it. kDenied says so
// in its own text and stands alone.
const Expected kHeldExclusively{"K datábazi byl odepřen přístup ", "Výstraha", Icon::Warning, Buttons::Ok, true};
const Expected kDenied{"K databázi byl odepřen přístup, program bude ukončen!", "Výstraha", Icon::Warning, Buttons::Ok,
                       true};
// The number is right-aligned: 15 comes after three blanks here, while error 1 in ReadingConfig
// comes after four. The error's text is the one FakeOpener throws for 15.
const Expected kBroken{"Chyba:   15 Soubor není tabulka.\nMetoda: OvereniDatovehoZdroje\nŘádek: 0", "Objevila se chyba",
                       Icon::Stop, Buttons::AbortRetryIgnore, true};
const Expected kNoTableNew{"Nebyl nalezen adresář: {P}TABLENEW/!\nProveďte novou instalaci programu.", "Výstraha",
                           Icon::Stop, Buttons::Ok, true};
const Expected kEmptyTableNew{"V adresáři: {P}TABLENEW/nejsou žádné soubory!\nProveďte novou instalaci programu.",
                              "Výstraha", Icon::Stop, Buttons::Ok, true};
const Expected kCannotCreate{"Nepodařilo se vytvořit datový adresář: {D}. Program bude ukončen.", "Výstraha",
                             Icon::Stop, Buttons::Ok, true};

// The visible files of TABLENEW. SetUp() writes them, expectCopied() looks for them under the same
// names, and the failure tests remove them or make them read-only, so a name added here takes part
// in all of that.
const QStringList kTableNewFiles{"MORVADEL.DBC", "MORVADEL.DCT", "MORVADEL.DCX", "DATA.DBF", "DATA.CDX", "MMR2010.DBF"};

class DataFolderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { frametest::ensureApp(); }

    // Also called by each case of a table: everything starts afresh.
    void SetUp() override
    {
        // The old application and window go first, while the opener and the folder they were set
        // up with are still there. On the first call both pointers are empty and nothing happens.
        app.reset();
        window.reset();
        // Assigned in place, so the object's address stays the same and only the errors, records
        // and open state are cleared.
        opener = frametest::FakeOpener();
        // Replacing the pointer deletes the previous case's folder with its files, so prog has to
        // be worked out again after it.
        tmp = std::make_unique<QTemporaryDir>();
        prog = slash(QDir(tmp->path()).absolutePath());
        // Each file holds its own name, so a copy with the content of another file is noticed too.
        for (const QString& f : kTableNewFiles)
            writeFile(prog + "TABLENEW/" + f, "tablenew:" + f.toUtf8());
        // The hidden file and the subfolder are there to be left out; expectCopied() checks that
        // neither arrives.
        writeFile(prog + "TABLENEW/.hidden", "not copied");
        QDir().mkpath(prog + "TABLENEW/sub");
        // The folder that scripted choices switch to; it holds a container, so it passes without
        // further questions.
        writeFile(prog + "GOOD/MORVADEL.DBC", "good");
        window = std::make_unique<frame::MainWindow>();
        window->setWindowTitle("before");
        app = std::make_unique<frame::Application>(window.get(), prog, QString());
        app->setDataSetOpener(&opener);
    }

    // Turns a template into the final text: with data = prog + "D/", "{D}MORVADEL.DBC" becomes the
    // full path of the container. Folders are passed with their trailing slash, because the
    // templates add none.
    QString fill(const char* text, const QString& data, const QString& component = QString()) const
    {
        return u(text).replace("{P}", prog).replace("{D}", data).replace("{C}", component);
    }

    void expectBoxes(const frame::ScriptedResponder& r, const std::vector<Expected>& expected, const QString& data,
                     const QString& component = QString())
    {
        const QList<frame::ShownMessage> boxes = r.boxes();
        // The count comes first because the loop indexes boxes by the expected list. A failed
        // ASSERT leaves only this helper, and the calling test goes on with its own checks.
        ASSERT_EQ(size_t(boxes.size()), expected.size()) << r.texts().join("\n|").toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& b = boxes[qsizetype(i)];
            EXPECT_EQ(b.text, fill(expected[i].text, data, component)) << i;
            EXPECT_EQ(b.title, u(expected[i].title)) << i;
            EXPECT_EQ(b.icon, expected[i].icon) << i;
            EXPECT_EQ(b.buttons, expected[i].buttons) << i;
            EXPECT_EQ(b.beeped, expected[i].beeped) << i << " " << b.text.toStdString();
        }
        // Both directions count: no question may go without a scripted answer, and no scripted
        // answer may be left over.
        EXPECT_TRUE(r.unanswered().isEmpty()) << r.unanswered().join("|").toStdString();
        EXPECT_TRUE(r.allAnswersUsed());
    }

    QString iniDataPath() const
    {
        QString v;
        return frame::IniFile::read(v, "Paths", "DataPath", app->settings.program.cinifile) == 0 ? v
                                                                                                 : QString("<none>");
    }

    // Expects the folder with its trailing slash, as the names are simply appended.
    void expectCopied(const QString& folder)
    {
        for (const QString& f : kTableNewFiles)
            EXPECT_EQ(readFile(folder + f), "tablenew:" + f.toUtf8()) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + ".hidden"));
        EXPECT_FALSE(QFileInfo::exists(folder + "sub"));
    }

    std::unique_ptr<QTemporaryDir> tmp;
    QString prog;
    // Declared before app, which keeps a pointer to it, so it is destroyed later.
    frametest::FakeOpener opener;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;

    void TearDown() override
    {
        app.reset();
        window.reset();
    }
};

// A path whose beginning cannot be found leads to a single question about that first part,
// whatever the rest says. Choosing another folder saves and opens it; anything else leaves the INI
// file and the opener untouched.
TEST_F(DataFolderTest, MissingFirstComponent)
{
    struct Case
    {
        const char* name;
        const char* path;
        // The part named in the question: "/morvadel-no-such-mount" for a Unix path, "C:" for a
        // drive, "\\\\server" for a share. "DATA/" gives "DATA", as a relative path is not
        // resolved against the program folder.
        const char* component;
        std::vector<Answer> answers;
        // What the folder dialog returns, in order; an empty string is a cancelled dialog.
        QStringList folders;
        bool result;
    };
    const Case cases[] = {
        {"no", "/morvadel-no-such-mount/data/", "/morvadel-no-such-mount", {Answer::No}, {}, false},
        {"yes, cancelled", "/morvadel-no-such-mount/data/", "/morvadel-no-such-mount", {Answer::Yes}, {""}, false},
        {"yes, chosen", "/morvadel-no-such-mount/data/", "/morvadel-no-such-mount", {Answer::Yes}, {"{P}GOOD"}, true},
        // settings copied from Windows are not guessed at
        {"drive letter", "D:\\DATA\\", "D:", {Answer::No}, {}, false},
        {"drive letter, another folder", "C:/Morvadel/DATA/", "C:", {Answer::Yes}, {"{P}GOOD"}, true},
        {"network share", "\\\\server\\share\\DATA\\", "\\\\server", {Answer::No}, {}, false},
        {"backslashes under a folder that exists", "/tmp\\DATA\\", "/tmp", {Answer::No}, {}, false},
        {"relative", "DATA/", "DATA", {Answer::No}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before {P} is replaced below, because it gives prog a new value.
        SetUp();
        QStringList folders;
        for (const QString& f : c.folders)
            folders.append(QString(f).replace("{P}", prog));
        frame::ScriptedResponder r(c.answers, folders);
        app->settings.paths.cdatapath = u(c.path);
        EXPECT_EQ(app->OvereniDatovehoZdroje(), c.result);
        expectBoxes(r, {kAskDrive}, QString(), u(c.component));
        if (c.result) {
            // The folder was chosen as "GOOD" without a slash; the setting and the INI file both
            // get it with one.
            EXPECT_EQ(app->settings.paths.cdatapath, prog + "GOOD/");
            EXPECT_EQ(iniDataPath(), prog + "GOOD/");
            EXPECT_EQ(opener.opened, QStringList{prog + "GOOD/MORVADEL.DBC"});
            // The caption shows the folder in upper case, whatever its case on the disk.
            EXPECT_EQ(window->windowTitle(), "Morvadel (data: " + (prog + "GOOD/").toUpper() + ")");
        } else {
            EXPECT_EQ(iniDataPath(), "<none>");
            EXPECT_TRUE(opener.opened.isEmpty());
        }
    }
}

TEST_F(DataFolderTest, MissingFolder)
{
    struct Case
    {
        const char* name;
        std::vector<Answer> answers;
        // Given relative to the program folder, which the loop puts in front.
        QStringList folders;
        std::vector<Expected> boxes;
        bool result;
        bool created;
    };
    const Case cases[] = {
        {"yes creates it", {Answer::Yes}, {}, {kAskCreate}, true, true},
        {"no, no", {Answer::No, Answer::No}, {}, {kAskCreate, kAskOther}, false, false},
        {"no, yes, cancelled", {Answer::No, Answer::Yes}, {""}, {kAskCreate, kAskOther}, false, false},
        {"no, yes, another folder", {Answer::No, Answer::Yes}, {"GOOD"}, {kAskCreate, kAskOther}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QStringList folders;
        // An empty name stays empty; with prog added, the cancelled dialog would turn into a
        // choice of the program folder.
        for (const QString& f : c.folders)
            folders.append(f.isEmpty() ? f : prog + f);
        frame::ScriptedResponder r(c.answers, folders);
        const QString data = prog + "DATA/";
        app->settings.paths.cdatapath = data;
        EXPECT_EQ(app->OvereniDatovehoZdroje(), c.result);
        expectBoxes(r, c.boxes, data);
        // Also covers the case that ends with another folder: the refused one must not have been
        // created on the way.
        EXPECT_EQ(QFileInfo(data).isDir(), c.created);
        if (c.created) {
            expectCopied(data);
            EXPECT_EQ(window->windowTitle(), "Morvadel (data: " + data.toUpper() + ")");
            EXPECT_EQ(opener.opened, QStringList{data + "MORVADEL.DBC"});
            bool waited = false;
            // The wait notice is searched for in shown(), as boxes() leaves it out: expectBoxes()
            // above counted just the one question.
            for (const auto& m : r.shown())
                waited |= m.kind == frame::ShownMessage::Kind::Wait &&
                          m.text == u("Probíhá vytváření nových datových souborů...");
            EXPECT_TRUE(waited);
            EXPECT_FALSE(r.waitShown()); // cleared again
        }
        // Whether a successful run saves the folder is not checked here; only a failed one must
        // leave the INI file without it.
        if (!c.result) {
            EXPECT_EQ(iniDataPath(), "<none>");
        }
    }
}

TEST_F(DataFolderTest, HiddenFolder)
{
    // The leading dot is what makes a folder hidden on Unix. It does hold a container, so nothing
    // but the hidden state can be the reason for refusing it.
    const QString data = prog + ".data/";
    QDir().mkpath(data);
    writeFile(data + "MORVADEL.DBC", "x");
    frame::ScriptedResponder r({Answer::No});
    app->settings.paths.cdatapath = data;
    EXPECT_FALSE(app->OvereniDatovehoZdroje());
    expectBoxes(r, {kAskHidden}, data);
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(DataFolderTest, EmptyFolder)
{
    struct Case
    {
        const char* name;
        const char* hiddenFile; // "" for a folder with nothing at all
        std::vector<Answer> answers;
        std::vector<Expected> boxes;
        bool result;
    };
    // A folder with only hidden files counts as empty and gets the same question. After a Yes the
    // user's hidden file must still be there with its content.
    const Case cases[] = {
        {"yes", "", {Answer::Yes}, {kAskEmpty}, true},
        {"only hidden files, yes", ".settings", {Answer::Yes}, {kAskEmpty}, true},
        {"no, no", "", {Answer::No, Answer::No}, {kAskEmpty, kAskOther}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString data = prog + "EMPTY/";
        QDir().mkpath(data);
        // True when the name has at least one character; the cases with "" leave the folder bare.
        if (*c.hiddenFile)
            writeFile(data + c.hiddenFile, "mine");
        frame::ScriptedResponder r(c.answers);
        app->settings.paths.cdatapath = data;
        EXPECT_EQ(app->OvereniDatovehoZdroje(), c.result);
        expectBoxes(r, c.boxes, data);
        if (c.result)
            expectCopied(data);
        else
            EXPECT_FALSE(QFileInfo::exists(data + "MORVADEL.DBC"));
        if (*c.hiddenFile) {
            EXPECT_EQ(readFile(data + c.hiddenFile), "mine");
        }
    }
}

// The folder exists and is not empty, so what is left is finding the container and opening it.
// Errors 1569 and 1705 get their own messages; another number, such as 15, gets the general error
// box with Abort, Retry and Ignore.
TEST_F(DataFolderTest, OpeningTheContainer)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> prepare;
        // Taken one per call of open, 0 meaning success. {15, 0} with Retry therefore fails once,
        // opens on the second call and gives opens = 2.
        std::deque<int> openErrors;
        std::vector<Answer> answers;
        std::vector<Expected> boxes;
        bool result;
        // Failed attempts count as well, because FakeOpener records the path before it throws.
        int opens;
        // The name as it is on the disk: a container stored as "morvadel.dbc" must be opened under
        // that name, which matters where file names are case-sensitive.
        const char* openedName;
    };
    auto container = [](const QString& d) { writeFile(d + "MORVADEL.DBC", "x"); };
    // In the first case the subfolder alone keeps the folder from counting as empty, so the
    // missing container is reported instead of an offer to create tables. Of the three answers to
    // error 15 only Retry opens again; Ignore and Abort both end in kNotOpened.
    const Case cases[] = {
        {"only an empty subfolder",
         [](const QString& d) { QDir().mkpath(d + "sub"); },
         {},
         {},
         {kNoContainer},
         false,
         0,
         ""},
        {"container in lower case",
         [](const QString& d) { writeFile(d + "morvadel.dbc", "x"); },
         {},
         {},
         {},
         true,
         1,
         "morvadel.dbc"},
        {"opens", container, {}, {}, {}, true, 1, "MORVADEL.DBC"},
        {"held exclusively", container, {1569}, {}, {kHeldExclusively, kNotOpened}, false, 1, "MORVADEL.DBC"},
        {"access denied", container, {1705}, {}, {kDenied}, false, 1, "MORVADEL.DBC"},
        {"broken, ignore", container, {15}, {Answer::Ignore}, {kBroken, kNotOpened}, false, 1, "MORVADEL.DBC"},
        {"broken, retry", container, {15, 0}, {Answer::Retry}, {kBroken}, true, 2, "MORVADEL.DBC"},
        {"broken, abort", container, {15}, {Answer::Abort}, {kBroken, kNotOpened}, false, 1, "MORVADEL.DBC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString data = prog + "D/";
        QDir().mkpath(data);
        c.prepare(data);
        opener.openErrors = c.openErrors;
        frame::ScriptedResponder r(c.answers);
        app->settings.paths.cdatapath = data;
        EXPECT_EQ(app->OvereniDatovehoZdroje(), c.result);
        expectBoxes(r, c.boxes, data);
        EXPECT_EQ(opener.opened.size(), c.opens);
        // last() must not be called on an empty list, which is what a case without any opening
        // leaves.
        if (c.opens) {
            EXPECT_EQ(opener.opened.last(), data + c.openedName);
        }
        EXPECT_EQ(opener.isOpen(), c.result);
        // The caption names the tested folder even when the container could not be opened.
        EXPECT_EQ(window->windowTitle(), "Morvadel (data: " + data.toUpper() + ")");
    }
}

TEST_F(DataFolderTest, AccessDeniedIsRememberedAfterItsMessage)
{
    const QString data = prog + "D/";
    writeFile(data + "MORVADEL.DBC", "x");
    opener.openErrors = {1705};
    frame::ScriptedResponder r;
    app->settings.paths.cdatapath = data;
    EXPECT_FALSE(app->OvereniDatovehoZdroje());
    // The error flag is down again once the message has been shown, while the number stays
    // readable for later code.
    EXPECT_FALSE(app->iserror);
    EXPECT_EQ(app->lasterror, 1705);
}

// The user agrees to create the data, but it cannot be done. Each case must show the question,
// then exactly one message with the reason, and never reach the opener.
TEST_F(DataFolderTest, EmptyDataSetFailures)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* data;
        Expected failure;
    };
    // The lambdas capture this and not a copy of prog. The table is built once, while SetUp()
    // changes the folder for each case, so prog has to be read when prepare() runs.
    const Case cases[] = {
        {"no TABLENEW", [this] { QDir(prog + "TABLENEW").removeRecursively(); }, "DATA/", kNoTableNew},
        {"TABLENEW without files",
         [this] {
             // Only the visible files go; ".hidden" and "sub" remain and must not count as files
             // to copy.
             for (const QString& f : kTableNewFiles)
                 QFile::remove(prog + "TABLENEW/" + f);
         },
         "DATA/", kEmptyTableNew},
        {"folder cannot be made", [this] { writeFile(prog + "afile", "x"); }, "afile/DATA/", kCannotCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Runs after SetUp(), which has just written a complete TABLENEW for it to damage.
        c.prepare();
        frame::ScriptedResponder r({Answer::Yes});
        const QString data = prog + c.data;
        app->settings.paths.cdatapath = data;
        EXPECT_FALSE(app->OvereniDatovehoZdroje());
        expectBoxes(r, {kAskCreate, c.failure}, data);
        EXPECT_TRUE(opener.opened.isEmpty());
    }
}

TEST_F(DataFolderTest, TableNewFoundInAnotherLetterCase)
{
    // Only the folder is renamed; the files keep their names, so expectCopied() can be used
    // unchanged.
    QDir(prog).rename("TABLENEW", "tablenew");
    frame::ScriptedResponder r({Answer::Yes});
    app->settings.paths.cdatapath = prog + "DATA/";
    EXPECT_TRUE(app->OvereniDatovehoZdroje());
    expectCopied(prog + "DATA/");
}

TEST_F(DataFolderTest, EmptyDataSetNeverOverwrites)
{
    const QString data = prog + "D/";
    // TABLENEW has "DATA.DBF". The clash must be found in spite of the letter case, or a
    // case-sensitive file system would end up with two tables of one name.
    writeFile(data + "data.dbf", "the user's own table");
    frame::ScriptedResponder r;
    // Called directly, because the folder check offers empty tables only for a missing or empty
    // folder and would not get this far.
    EXPECT_FALSE(app->VytvoritPrazdneData(data));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("V datovém adresáři již existují soubory, které by byly přepsány:\n") + data +
                                     u("data.dbf\nProgram bude ukončen."));
    EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
    EXPECT_TRUE(r.boxes()[0].beeped);
    EXPECT_EQ(readFile(data + "data.dbf"), "the user's own table");
    // All names have to be compared before the first file is copied; otherwise a refusal would
    // leave part of a new data set behind.
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{"data.dbf"}); // nothing copied beside it
}

TEST_F(DataFolderTest, CopiedFilesAreWritable)
{
    // QFile::copy takes the permissions of the source along, so a read-only TABLENEW would give
    // tables the program cannot write to.
    for (const QString& f : kTableNewFiles)
        QFile::setPermissions(prog + "TABLENEW/" + f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    frame::ScriptedResponder r;
    // The target folder does not exist yet; the method creates it. Without a successful copy the
    // permissions below would mean nothing.
    ASSERT_TRUE(app->VytvoritPrazdneData(prog + "NEW/"));
    for (const QString& f : kTableNewFiles)
        EXPECT_TRUE(QFile::permissions(prog + "NEW/" + f) & QFile::WriteOwner) << f.toStdString();
}

TEST_F(DataFolderTest, ReadingConfig)
{
    writeFile(prog + "D/MORVADEL.DBC", "x");
    frame::ScriptedResponder r({Answer::Ignore});
    app->settings.paths.cdatapath = prog + "D/";
    // Fails without a message: the only scripted answer is still there for the error further down,
    // and one box is all that is counted at the end.
    EXPECT_FALSE(app->NactiNastaveni()); // nothing open yet
    // Leaves the opener open, which the next call depends on, so the test stops here if it fails.
    ASSERT_TRUE(app->OvereniDatovehoZdroje());
    EXPECT_TRUE(app->NactiNastaveni());
    EXPECT_EQ(app->settings.kaverin.cdatapathkvr, "/srv/kvr/DATA/");
    EXPECT_EQ(frame::WorkingYear::instance().year(), 2009);
    // Scripted only after a successful read, so the container is open and the failure comes from
    // readConfig() itself.
    opener.configErrors = {1};
    EXPECT_FALSE(app->NactiNastaveni());
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Chyba:    1 Soubor neexistuje.\nMetoda: NactiNastaveni\nŘádek: 0"));
}

} // namespace
