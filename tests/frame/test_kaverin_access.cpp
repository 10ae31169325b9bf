// Kaverin's folder as the import and the export open it: the test folder of Kaverin's tables
// (names in upper case), folders with and without their separator, and what is refused.
#include "frame/kaverin.h"
#include "frame/messages.h"
#include "xbase/utf8.h"

#include "kaverinfolder.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ::xb::u;

// The bare reason, as openKaverinTables returns it; openKaverinTablesOrWarn sets it into a longer
// sentence for the user.
const char* const kNoFolder =
    "není nastavena cesta k datům Kaverin, prosím spusťte úlohu Konfigurace pro import dat ze Kaverin";

class KaverinAccess : public ::testing::Test
{
protected:
    // Built anew for each test, so a test may delete a table without harm to the others.
    void SetUp() override { folder = fixtures::buildKaverinFolder(dir.filePath("kvr")); }
    QTemporaryDir dir;
    QString folder; // ends with "/"
};

TEST_F(KaverinAccess, FilesAreFoundWhateverTheirCaseAndTheFoldersSeparator)
{
    const QString bare = folder.chopped(1);
    EXPECT_EQ(frame::kaverinDatabaseFile(bare, "KVR"), folder + "KVR.DBC");
    // The blank after the name is dropped before the file is looked up, and the result carries the
    // spelling found on disk.
    EXPECT_EQ(frame::kaverinDatabaseFile(folder, "kvr "), folder + "KVR.DBC");
    EXPECT_EQ(frame::kaverinTableFile(bare, "uzivatel"), folder + "UZIVATEL.DBF");
    // With no match on disk the name comes back as it was given, with a lower-case extension, so a
    // later message can still name the file.
    EXPECT_EQ(frame::kaverinTableFile(folder, "nic"), folder + "nic.dbf");
    // Windows' own spelling is joined as it stands and never looked up here.
    EXPECT_EQ(frame::kaverinTableFile("D:\\KVR\\DATA", "celky"), "D:\\KVR\\DATA\\celky.dbf");
    EXPECT_EQ(frame::kaverinDatabaseFile("D:\\KVR\\DATA\\", "KVR"), "D:\\KVR\\DATA\\KVR.DBC");
}

TEST_F(KaverinAccess, OpeningTheListsOfTheImportAndTheExport)
{
    struct Case
    {
        const char* name;
        QString folder;
        // A pointer to the list the function returns by reference; that list has to outlive the
        // table of cases.
        const QStringList* tables;
        QString problem; // "" when every table opens
    };
    const QString bare = folder.chopped(1);
    // A folder of blanks counts as not set. In the other two failing rows the message names
    // uzivatel, the first table of the import, since opening stops at the first failure.
    const Case cases[] = {
        {"import, folder with its separator", folder, &frame::kaverinImportTables(), ""},
        {"export, folder without it", bare, &frame::kaverinExportTables(), ""},
        {"no folder set", "   ", &frame::kaverinImportTables(), u(kNoFolder)},
        {"folder copied from Windows", "D:\\KVR\\DATA\\", &frame::kaverinImportTables(),
         u("nepodařilo se otevřít tabulku D:\\KVR\\DATA\\uzivatel.dbf")},
        {"relative folder", "kvr", &frame::kaverinImportTables(), u("nepodařilo se otevřít tabulku kvr/uzivatel.dbf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xb::DataSession session;
        EXPECT_EQ(frame::openKaverinTables(session, c.folder, *c.tables), c.problem);
        if (c.problem.isEmpty()) {
            QStringList aliases;
            for (const QString& t : *c.tables)
                aliases << t.toUpper();
            // Aliases are in upper case and in the order of the list, whatever the spelling of the
            // names in it.
            EXPECT_EQ(session.aliases(), aliases);
            EXPECT_GT(session.at("UZIVATEL").visibleCount(), 0);
        } else {
            EXPECT_TRUE(session.aliases().isEmpty());
        }
    }
}

TEST_F(KaverinAccess, MissingTableIsNamedAndAnOpenAliasStaysInUse)
{
    // CELKY stands between K_OBCE and BLOKY_D in the import list, so its absence shows where
    // opening stops: the tables before it stay open and those after it are not tried.
    QFile::remove(folder + "CELKY.DBF");
    xb::DataSession session;
    // An alias the form opened already is used as it is, even over another file.
    session.use(folder + "OBJEKTY.DBF", "plochy");
    EXPECT_EQ(frame::openKaverinTables(session, folder, frame::kaverinImportTables()),
              u("nepodařilo se otevřít tabulku ") + folder + "celky.dbf");
    EXPECT_TRUE(session.at("PLOCHY").table().path().endsWith("OBJEKTY.DBF"));
    EXPECT_TRUE(session.isUsed("K_OBCE"));
    EXPECT_FALSE(session.isUsed("BLOKY_D"));

    frame::ScriptedResponder r;
    xb::DataSession other;
    // An empty folder fails before any table is opened, with one warning, and leaves the session
    // fit for the second attempt below.
    EXPECT_FALSE(frame::openKaverinTablesOrWarn(other, "", frame::kaverinExportTables()));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text,
              u("Nastala chyba: ") + u(kNoFolder) + u(", zkontrolujte konfiguraci pro import dat ze Kaverin!"));
    EXPECT_EQ(r.boxes()[0].title, u("Upozornění"));
    EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
    EXPECT_TRUE(frame::openKaverinTablesOrWarn(other, folder, frame::kaverinExportTables()));
    // Still one box: success shows nothing.
    EXPECT_EQ(r.boxes().size(), 1);
}

} // namespace
