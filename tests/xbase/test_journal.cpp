// The rollback journal: a commit that fails while its files are written is put back, a commit
// that cannot even be put back leaves the tables damaged and its journal for the next open, and
// the next open rolls back every folder of it. Failures are injected into the file writes.
#include "test_session_util.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/decimal.h"
#include "xbase/os/os.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/journal.h"
#include "xbase/session/transaction.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

// Two tables with tags and memos in two folders, as the export to Kaverin's folder writes them.
class JournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("kaverin"));
        for (const QString& path : {dataTable(), kaverinTable()}) {
            std::vector<std::vector<Value>> rows;
            for (int i = 1; i <= 20; ++i)
                rows.push_back({Value(QStringLiteral("klíč %1").arg(i)), Value(Decimal(i)),
                                Value(QStringLiteral("poznámka %1").arg(i))});
            makeTable(path,
                      {FieldDef::make(QStringLiteral("KLIC"), 'C', 12),
                       FieldDef::make(QStringLiteral("HODNOTA"), 'N', 8), FieldDef::make(QStringLiteral("POZN"), 'M')},
                      rows,
                      {tag(QStringLiteral("KLIC"), QStringLiteral("klic"), QStringLiteral("CZECH")),
                       tag(QStringLiteral("HODNOTA"), QStringLiteral("hodnota"))});
        }
    }
    void TearDown() override { os::failWritesAfter(-1); }

    QString dataTable() const { return dir.filePath(QStringLiteral("data/byty.dbf")); }
    QString kaverinTable() const { return dir.filePath(QStringLiteral("kaverin/export.dbf")); }
    std::map<QString, QByteArray> bytes() const
    {
        auto all = folderBytes(dir.filePath(QStringLiteral("data")));
        std::erase_if(all, [](const auto& e) { return e.first.startsWith(QLatin1String("~mvj")); });
        for (const auto& [name, b] : folderBytes(dir.filePath(QStringLiteral("kaverin"))))
            all[QStringLiteral("kaverin/") + name] = b;
        return all;
    }

    // A transaction over both tables: rows changed and appended, memos grown, keys moved.
    void change(DataSession& s)
    {
        for (const char* alias : {"BYTY", "EXPORT"}) {
            Cursor& c = s.at(QString::fromLatin1(alias));
            for (int r = 1; r <= 20; r += 3) {
                c.go(r);
                c.replace({{QStringLiteral("KLIC"), Value(QStringLiteral("nový %1").arg(r))},
                           {QStringLiteral("POZN"), Value(QString(500, QLatin1Char('x')))}});
            }
            for (int i = 0; i < 30; ++i) {
                c.append();
                c.replace(QStringLiteral("HODNOTA"), Value(Decimal(100 + i)));
            }
        }
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(JournalTest, AWriteThatFailsWhileTheFilesAreWrittenIsPutBack)
{
    const auto before = bytes();
    {
        DataSession s;
        s.use(dataTable());
        s.use(kaverinTable());
        s.transaction().begin();
        change(s);
        // The journal goes out (one write), then the second write to a table fails once.
        os::failWritesAfter(2, 1);
        EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::WriteFailed);
        os::failWritesAfter(-1);
        EXPECT_FALSE(s.at(QStringLiteral("BYTY")).table().isDamaged());
        EXPECT_EQ(bytes(), before);
        // The tables go on as they were.
        Cursor& c = s.at(QStringLiteral("BYTY"));
        c.go(2);
        c.replace(QStringLiteral("KLIC"), Value(QStringLiteral("po chybě")));
        EXPECT_EQ(tagsMismatch(c.table()), QString());
    }
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).entryList({Journal::filePattern()}).isEmpty());
}

// When even putting the files back fails, the tables refuse every write until they are opened
// again, and the open rolls the journal back in both folders.
TEST_F(JournalTest, AFailedUndoDamagesTheTablesAndTheNextOpenRollsBackEveryFolder)
{
    const auto before = bytes();
    {
        DataSession s;
        Cursor& data = s.use(dataTable());
        s.use(kaverinTable());
        s.transaction().begin();
        change(s);
        os::failWritesAfter(3); // the journal and two writes reach the files; nothing after
        const int error = errorOf([&] { s.transaction().end(); });
        os::failWritesAfter(-1);
        EXPECT_EQ(error, err::TableCorrupt);
        EXPECT_NE(bytes(), before); // half written
        for (const char* alias : {"BYTY", "EXPORT"}) {
            Table& t = s.at(QString::fromLatin1(alias)).table();
            EXPECT_TRUE(t.isDamaged()) << alias;
            QString message;
            try {
                t.write(1, t.blankRow()); // (reads may fail too: the files are half written)
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), err::TableCorrupt);
                message = e.message();
            }
            EXPECT_TRUE(message.contains(QStringLiteral("otevřete znovu"))) << message.toStdString();
        }
        EXPECT_EQ(errorOf([&] { data.table().append(data.table().blankRow()); }), err::TableCorrupt);
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data"))).entryList({Journal::filePattern()}).size(), 1);
    }
    // The session is gone (as after a crash); whoever opens a table of the data folder next
    // rolls back the files of both folders.
    auto again = Table::open(dataTable(), OpenMode::Shared);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).entryList({Journal::filePattern()}).isEmpty());
    Row r = again->read(1);
    r.values[0] = Value(QStringLiteral("znovu"));
    again->write(1, r);
    EXPECT_EQ(tagsMismatch(*again), QString());
}

// A commit that writes the foreign folder first (as the export to Kaverin orders it) still leaves
// its journal in the data folder of the session's database: opening the data folder after a
// crash finds it and rolls both folders back.
TEST_F(JournalTest, AForeignFolderWrittenFirstLeavesTheJournalInTheDataFolder)
{
    const auto before = bytes();
    {
        DataSession s;
        s.setDatabase(std::shared_ptr<Database>(Database::create(dir.filePath(QStringLiteral("data/data.dbc")), 1250)));
        const auto withDbc = bytes();
        s.use(dataTable());
        s.use(kaverinTable());
        s.transaction().setWriteOrder([this](const Table& t) { return t.path() == dataTable() ? 1 : 0; });
        s.transaction().begin();
        change(s);
        os::failWritesAfter(3);
        EXPECT_EQ(errorOf([&] { s.transaction().end(); }), err::TableCorrupt);
        os::failWritesAfter(-1);
        EXPECT_NE(bytes(), withDbc);
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("kaverin"))).entryList({Journal::filePattern()}).isEmpty());
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data"))).entryList({Journal::filePattern()}).size(), 1);
    }
    auto again = Table::open(dataTable(), OpenMode::Shared);
    auto after = bytes();
    std::erase_if(after, [](const auto& e) { return e.first.startsWith(QLatin1String("data.")); });
    EXPECT_EQ(after, before);
}

TEST_F(JournalTest, ASingleSaveThatCannotBePutBackDamagesItsTable)
{
    const auto before = bytes();
    auto t = Table::open(dataTable(), OpenMode::Shared);
    Row r = t->read(5);
    r.values[0] = Value(QStringLiteral("jiný klíč"));
    r.values[2] = Value(QString(900, QLatin1Char('m')));
    os::failWritesAfter(2);
    EXPECT_EQ(errorOf([&] { t->write(5, r); }), err::TableCorrupt);
    os::failWritesAfter(-1);
    EXPECT_TRUE(t->isDamaged());
    EXPECT_EQ(errorOf([&] { t->append(t->newRow()); }), err::TableCorrupt);
    t.reset();
    auto again = Table::open(dataTable(), OpenMode::Shared);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(again->isDamaged());
}

// A cursor's appends write no journal; one that fails while its record, its header or its tag is
// written leaves the cursor's files as they were and the cursor usable.
TEST_F(JournalTest, AFailedAppendToACursorIsPutBack)
{
    // Without a tag an append writes the record and then the header; with one the commit writes
    // the index too.
    const struct
    {
        bool tagged;
        int writes; // made before the one that fails
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}, {true, 2}};
    for (const auto& [tagged, writes] : cases) {
        {
            SCOPED_TRACE(testing::Message() << (tagged ? "with a tag, " : "") << writes << " writes");
            DataSession s;
            Cursor& c = s.createCursor(QStringLiteral("seznam"),
                                       {{QStringLiteral("klic"), 'C', 10}, {QStringLiteral("castka"), 'N', 8, 2}});
            if (tagged)
                c.indexOn(QStringLiteral("klic"), QStringLiteral("klic"));
            auto row = [&](int i) {
                Row r = c.table().blankRow();
                r.values[0] = Value(QStringLiteral("k%1").arg(i % 7));
                r.values[1] = Value(Decimal(i));
                return r;
            };
            for (int i = 1; i <= 40; ++i)
                c.appendRow(row(i));
            const QString folder = QFileInfo(c.table().path()).absolutePath();
            const auto before = folderBytes(folder);
            os::failWritesAfter(writes, 1);
            EXPECT_EQ(errorOf([&] { c.appendRow(row(41)); }), err::WriteFailed);
            os::failWritesAfter(-1);
            EXPECT_EQ(folderBytes(folder), before);
            EXPECT_FALSE(c.table().isDamaged());
            EXPECT_EQ(c.recordCount(), 40);
            c.appendRow(row(42));
            EXPECT_EQ(c.recordCount(), 41);
            EXPECT_EQ(c.table().read(41).values[1], Value(Decimal(42)));
            EXPECT_EQ(tagsMismatch(c.table()), QString());
            c.goTop();
            int walked = 0;
            for (; !c.eof(); c.skip())
                ++walked;
            EXPECT_EQ(walked, 41);
        }
    }
}

// A journal that is not complete was never followed by a write: it goes, the files stay. A journal
// whose writer still holds its lock is not touched, nor a ".tmp" one just made.
TEST_F(JournalTest, IncompleteAndLiveJournalsAreNotRolledBack)
{
    const auto before = bytes();
    const QString folder = dir.filePath(QStringLiteral("data"));
    struct Case
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"~mvj00000001.jnl", QByteArray("MVJRNL1\n") + QByteArray(40, '\x07')},
        {"~mvj00000002.jnl", QByteArray("garbage")},
        {"~mvj00000003.tmp", QByteArray("MVJRNL1\n")},
    };
    for (const Case& c : cases) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.flush();
        // a minute old: a younger ".tmp" may be one its writer is about to lock
        f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    }
    QFile young(QDir(folder).filePath(QStringLiteral("~mvj00000005.tmp")));
    ASSERT_TRUE(young.open(QIODevice::WriteOnly));
    young.close();
    QFile live(QDir(folder).filePath(QStringLiteral("~mvj00000004.jnl")));
    ASSERT_TRUE(live.open(QIODevice::ReadWrite));
    live.write("MVJRNL1\n");
    live.flush();
    live.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    ASSERT_TRUE(os::tryLockRange(live.handle(), 0, 1, true));
    EXPECT_EQ(Journal::recover(folder), 0);
    EXPECT_EQ(QDir(folder).entryList({Journal::filePattern()}),
              (QStringList{QStringLiteral("~mvj00000004.jnl"), QStringLiteral("~mvj00000005.tmp")}));
    live.close();
    EXPECT_EQ(Journal::recover(folder), 0);
    EXPECT_EQ(QDir(folder).entryList({Journal::filePattern()}), QStringList{QStringLiteral("~mvj00000005.tmp")});
    EXPECT_EQ(bytes(), before);
}
