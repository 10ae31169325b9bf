// Where a container's member tables may be: inside the container's folder only, and bound to it
// by their backlink.
#include "test_session_util.h"

#include "xbase/dbc/database.h"
#include "xbase/session/datasession.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

// A container in dir/data with one member table at `path` (relative to the container).
struct Container
{
    // Removed together with the Container object, so databases and sessions that use its files are
    // declared after it in the tests and are closed first.
    QTemporaryDir dir;
    QString dbc;

    explicit Container(const QString& path)
    {
        // The container sits one level down, so that a member at ../byty.dbf is outside its folder
        // but still inside the temporary one and is cleaned up with it.
        QDir(dir.path()).mkpath(QStringLiteral("data/sub"));
        dbc = dir.filePath(QStringLiteral("data/MORVADEL.DBC"));
        // A local variable, so the container is closed when the constructor ends; the tests and
        // the separate xbtool process can then open it.
        auto db = Database::create(dbc, 1250);
        // Gives the real place of the file: sub/../../byty.dbf is cleaned to byty.dbf directly
        // under the temporary folder. The container itself is given the path uncleaned, so that
        // the refusal is tested on it as written.
        const QString file = QDir::cleanPath(dir.filePath(QStringLiteral("data/")) + QString(path).replace('\\', '/'));
        makeTable(file, {FieldDef::make(QStringLiteral("JMENO"), 'C', 10)}, {{Value(QStringLiteral("x"))}});
        DbcTable def;
        def.name = QStringLiteral("BYTY");
        def.path = path;
        db->addTable(def);
    }
};

} // namespace

TEST(DatabasePaths, AMemberOutsideTheContainersFolderIsRefused)
{
    struct Case
    {
        const char* path;
        int error;
    } cases[] = {
        {"byty.dbf", 0},
        {"sub/byty.dbf", 0},
        {"../byty.dbf", err::InvalidPath},
        {"sub/../../byty.dbf", err::InvalidPath},
    };
    for (const Case& c : cases) {
        Container box{QString::fromLatin1(c.path)};
        const auto before = folderBytes(box.dir.path());
        auto db = Database::open(box.dbc);
        EXPECT_EQ(errorOf([&] { db->tableFile(QStringLiteral("BYTY")); }), c.error) << c.path;
        DataSession s;
        // The session takes over the database and `db` is empty from here on, so the direct
        // tableFile check has to come before this line.
        s.setDatabase(std::shared_ptr<Database>(std::move(db)));
        EXPECT_EQ(errorOf([&] { s.useTable(QStringLiteral("BYTY")); }), c.error) << c.path;
        EXPECT_EQ(folderBytes(box.dir.path()), before) << c.path; // nothing outside was opened for writing
    }
}

TEST(DatabasePaths, ATableWhoseBacklinkNamesAnotherContainerAnswers1967)
{
    // Letter case does not matter, and a path that leads back to the same container is accepted.
    // An empty backlink is refused like a foreign one: the table must name this container.
    struct Case
    {
        const char* backlink;
        int error;
    } cases[] = {
        {"MORVADEL.DBC", 0}, {"morvadel.dbc", 0}, {"..\\data\\MORVADEL.DBC", 0}, {"JINA.DBC", 1967}, {"", 1967}};
    for (const Case& c : cases) {
        Container box{QStringLiteral("byty.dbf")};
        // The table is a temporary that closes at the end of this statement, so its exclusive hold
        // is gone before the session opens the same file.
        DbfTable::open(box.dir.filePath(QStringLiteral("data/byty.dbf")), DbfTable::Mode::Exclusive)
            ->setBacklink(QString::fromLatin1(c.backlink));
        DataSession s;
        s.setDatabase(Database::open(box.dbc));
        EXPECT_EQ(errorOf([&] { s.useTable(QStringLiteral("BYTY")); }), c.error) << c.backlink;
        EXPECT_EQ(s.isUsed(QStringLiteral("BYTY")), c.error == 0) << c.backlink;
    }
}

// `xbtool check` of a container finds what makes the engine refuse it or one of its tables.
TEST(DatabasePaths, XbtoolCheckOfAContainerChecksItsObjectsAndMembers)
{
    struct Case
    {
        const char* what;
        const char* path;
        std::function<void(Container&)> damage;
        bool ok;
    } cases[] = {
        {"sound", "byty.dbf", [](Container&) {}, true},
        {"member outside its folder", "../byty.dbf", [](Container&) {}, false},
        {"member missing", "byty.dbf",
         [](Container& c) { QFile::remove(c.dir.filePath(QStringLiteral("data/byty.dbf"))); }, false},
        {"backlink to another container", "byty.dbf",
         [](Container& c) {
             DbfTable::open(c.dir.filePath(QStringLiteral("data/byty.dbf")), DbfTable::Mode::Exclusive)
                 ->setBacklink(QStringLiteral("JINA.DBC"));
         },
         false},
        {"properties damaged", "byty.dbf",
         [](Container& c) {
             QFile memo(c.dir.filePath(QStringLiteral("data/MORVADEL.DCT")));
             // ASSERT_TRUE returns only from this lambda, which must therefore return void.
             ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
             const qint64 size = memo.size();
             // Everything after the first 512 bytes is overwritten and the file keeps its size, so
             // the memo can still be opened but the properties in it cannot be read.
             memo.seek(512);
             memo.write(QByteArray(size - 512, '\xFF'));
         },
         false},
    };
    for (const Case& c : cases) {
        Container box{QString::fromLatin1(c.path)};
        c.damage(box);
        QProcess p;
        p.start(QStringLiteral(XBTOOL), {QStringLiteral("check"), box.dbc});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // Sound means both exit code 0 and OK as the entire output, with the two output streams
        // joined. Anything else counts as a finding.
        EXPECT_EQ(p.exitCode() == 0 && out.trimmed() == QLatin1String("OK"), c.ok)
            << c.what << ": " << out.toStdString();
        if (!c.ok) {
            DataSession s;
            // Depending on the damage, the refusal may come when the container is opened or only
            // when its table is used. Both steps share one call, since any error will do.
            const int refused = errorOf([&] {
                s.setDatabase(Database::open(box.dbc));
                s.useTable(QStringLiteral("BYTY"));
            });
            EXPECT_NE(refused, 0) << c.what << ": the engine refuses it too";
        }
    }
}
