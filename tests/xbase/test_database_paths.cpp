// Where a container's member tables may be: inside the container's folder only, and bound to it
// by their backlink.
#include "test_session_util.h"

#include "xbase/dbc/database.h"
#include "xbase/session/datasession.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

// A container in dir/data with one member table at `path` (relative to the container).
struct Container
{
    QTemporaryDir dir;
    QString dbc;

    explicit Container(const QString& path)
    {
        QDir(dir.path()).mkpath(QStringLiteral("data/sub"));
        dbc = dir.filePath(QStringLiteral("data/MORVADEL.DBC"));
        auto db = Database::create(dbc, 1250);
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
        s.setDatabase(std::shared_ptr<Database>(std::move(db)));
        EXPECT_EQ(errorOf([&] { s.useTable(QStringLiteral("BYTY")); }), c.error) << c.path;
        EXPECT_EQ(folderBytes(box.dir.path()), before) << c.path; // nothing outside was opened for writing
    }
}

TEST(DatabasePaths, ATableWhoseBacklinkNamesAnotherContainerAnswers1967)
{
    struct Case
    {
        const char* backlink;
        int error;
    } cases[] = {
        {"MORVADEL.DBC", 0}, {"morvadel.dbc", 0}, {"..\\data\\MORVADEL.DBC", 0}, {"JINA.DBC", 1967}, {"", 1967}};
    for (const Case& c : cases) {
        Container box{QStringLiteral("byty.dbf")};
        DbfTable::open(box.dir.filePath(QStringLiteral("data/byty.dbf")), DbfTable::Mode::Exclusive)
            ->setBacklink(QString::fromLatin1(c.backlink));
        DataSession s;
        s.setDatabase(Database::open(box.dbc));
        EXPECT_EQ(errorOf([&] { s.useTable(QStringLiteral("BYTY")); }), c.error) << c.backlink;
        EXPECT_EQ(s.isUsed(QStringLiteral("BYTY")), c.error == 0) << c.backlink;
    }
}
