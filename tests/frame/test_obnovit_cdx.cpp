// The index rebuild from MA_CDX over a copy of TABLENEW: a damaged and a lost index come back with
// their tags rebuilt, a cleared header flag is set again; a second process that holds the
// container (shared or exclusively) or a table gets the message and keeps every byte of its files;
// rows of MA_CDX that name no table of the container, or another folder, are skipped.
#include "frame/application.h"
#include "frame/engineopener.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/obnovitcdx.h"
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"
#include "xbase/utf8.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using frame::ScriptedResponder;

namespace {

using ::xb::u;

// A file that cannot be opened gives an empty array, the same as an empty file, so callers that
// need to tell them apart must check for the file first.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The platform is set before the application is constructed, because Qt reads it at that point.
// The argument variables are static since QApplication keeps referring to them, and the object is
// left alive until the process ends.
void ensureApp()
{
    if (qApp)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "obnovitcdx";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A second process holding the container or a table until it is destroyed.
struct Holder
{
    QProcess p;
    Holder(const QString& program, const QStringList& args)
    {
        // Blocks for up to ten seconds until the helper prints its first line. Only READY counts,
        // so a test that asserts ready knows the files are held before the rebuild starts.
        p.start(program, args);
        p.waitForReadyRead(10000);
        ready = p.readLine().trimmed() == "READY";
    }
    ~Holder()
    {
        p.closeWriteChannel();
        p.write("quit\n");
        // Waits for the helper to end, so that its hold is gone when the next case begins; after
        // five seconds it is killed.
        if (!p.waitForFinished(5000))
            p.kill();
    }
    bool ready = false;
};

class ObnovitCdx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApp();
        window = std::make_unique<frame::MainWindow>();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        app->setDataSetOpener(&opener);
        // File names are appended to this path without a separator, so it has to end with one.
        data = app->settings.paths.cdatapath;
        QDir().mkpath(data);
        const QDir tableNew(QStringLiteral(MORVADEL_PROGRAM_DIR "/TABLENEW"));
        // The tables go to the data folder, but MA_CDX goes one place apart, to the folder given
        // to the application.
        for (const QString& f : tableNew.entryList(QDir::Files))
            copy(tableNew.filePath(f), data + f);
        for (const char* f : {"MA_CDX.DBF", "MA_CDX.FPT"})
            copy(QStringLiteral(MORVADEL_PROGRAM_DIR "/") + QLatin1String(f), dir.filePath(QLatin1String(f)));
        // Three flats, so that a rebuilt index has keys to hold.
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
        // Only two fields are filled and the rest stay blank. The keys are ID1 to ID3, all in the
        // same street.
        for (int i = 1; i <= 3; ++i) {
            xb::Row r = t->blankRow();
            r.values[size_t(t->fieldIndex(u("idc")))] = xb::Value(QStringLiteral("ID%1").arg(i));
            r.values[size_t(t->fieldIndex(u("ab_ulice")))] = xb::Value(u("Žižkova"));
            t->append(r);
        }
        // Gives up the exclusive hold on DATA before the opener opens the container.
        t.reset();
        opener.open(data + QStringLiteral("MORVADEL.DBC"));
    }
    void TearDown() override
    {
        // Closes the container while the application still exists; the opener itself is a member
        // and outlives it.
        opener.closeAll();
        app.reset();
        window.reset();
    }
    static void copy(const QString& from, const QString& to)
    {
        // QFile::copy refuses to overwrite. It also carries over the permissions of the source, so
        // they are set afterwards: a read-only source would otherwise give tables that the tests
        // cannot change.
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A snapshot by bare file name. Two of them show whether a rebuild touched a file, even where
    // the new content would be equally valid.
    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> all;
        for (const QString& f : QDir(data).entryList(QDir::Files))
            all[f] = bytesOf(data + f);
        return all;
    }
    // Every tag of DATA holds a key of each of the three flats.
    void expectDataIndexWhole()
    {
        // Opened shared, so the check also works while the opener holds the container. A count of
        // 3 in each tag means that flats with blank fields have their key as well.
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        ASSERT_NE(t->index(), nullptr);
        EXPECT_EQ(t->tagNames().size(), 9);
        for (const QString& name : t->tagNames())
            EXPECT_EQ(t->tag(name)->entries().size(), 3u) << name.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    frame::EngineDataSetOpener opener;
    QString data;
};

// The same text whether the container or a single table is held.
const QString kHeld = u("Indexy nelze obnovit, s databází pracuje jiný uživatel v síti!");

TEST_F(ObnovitCdx, DamagedAndLostIndexesComeBackRebuiltAndTheContainerIsOpenAgain)
{
    QFile cdx(data + QStringLiteral("DATA.CDX"));
    ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
    // Overwrites bytes 512 to 2559 and leaves the first 512 alone, so the file still starts as
    // before but what follows is ruined.
    cdx.seek(512);
    cdx.write(QByteArray(2048, '\x5A'));
    cdx.close();
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("R_PLOCHY.CDX")));
    {
        // Clears the flag as well, so the table no longer says that it has an index. The block
        // closes the table before the snapshot is taken.
        auto t = xb::DbfTable::open(data + QStringLiteral("R_PLOCHY.DBF"), xb::DbfTable::Mode::Exclusive);
        t->setStructuralIndex(false);
    }
    // Taken after the damage: the comparison below is against the state the rebuild started from.
    const auto before = files();
    ScriptedResponder r;
    EXPECT_TRUE(frame::Obnovit_CDX(*app));
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
    // Progress texts are not boxes, so boxes() stays empty on success and they have to be gathered
    // from shown().
    QStringList waits;
    for (const frame::ShownMessage& m : r.shown())
        waits << m.text;
    EXPECT_TRUE(waits.contains(u("Obnovuji index tabulky: DATA.DBF")));
    EXPECT_TRUE(waits.contains(u("Obnovuji index tabulky: R_PLOCHY.DBF")));
    expectDataIndexWhole();
    {
        auto t = xb::Table::open(data + QStringLiteral("R_PLOCHY.DBF"), xb::OpenMode::Shared);
        EXPECT_TRUE(t->dbf().hasStructuralIndex());
        EXPECT_EQ(t->tagNames().size(), 2);
    }
    // The tables without an image keep every byte.
    auto after = files();
    // DATA's header flag was set already: its table file is not written, only its index.
    for (const char* f : {"DATA.DBF", "CONFIG.DBF", "DEF_OTOP.DBF", "MMR2009.DBF", "MORVADEL.DBC", "DATA.FPT"})
        EXPECT_EQ(after[QLatin1String(f)], before.at(QLatin1String(f))) << f;
    // SetUp left the container open, and the rebuild must hand it back open and shared, not
    // exclusive.
    EXPECT_TRUE(opener.isOpen());
    EXPECT_EQ(xb::DataSession::global().database()->mode(), xb::Database::Mode::Shared);
}

TEST_F(ObnovitCdx, AContainerOrATableHeldByAnotherUserKeepsEveryFile)
{
    struct Case
    {
        const char* what;
        QString program;
        QStringList args;
    };
    // The arguments choose the kind of hold: with "shared" the container is held shared, without a
    // second argument exclusively. The third case leaves the container free and holds one table.
    const QString dbc = data + QStringLiteral("MORVADEL.DBC");
    const Case cases[] = {
        {"the container open shared by a running copy", QStringLiteral(DBCHOLDER), {dbc, QStringLiteral("shared")}},
        {"the container held exclusively", QStringLiteral(DBCHOLDER), {dbc}},
        {"DATA open by another user", QStringLiteral(LOCKHELPER), {data + QStringLiteral("DATA.DBF"), u("100")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile cdx(data + QStringLiteral("R_PLOCHY.CDX"));
        ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
        // Repeated for each case, because the third one does rebuild this index and the damage
        // must not depend on the order of the cases.
        cdx.resize(512); // R_PLOCHY's index lost its tags
        cdx.close();
        const bool containerHeld = c.program == QStringLiteral(DBCHOLDER);
        const bool exclusive = containerHeld && c.args.size() == 1;
        // A container held exclusively elsewhere was never open here.
        if (exclusive)
            opener.closeAll();
        const auto before = files();
        ScriptedResponder r;
        {
            Holder other(c.program, c.args);
            ASSERT_TRUE(other.ready);
            // True comes back even though the rebuild was refused, so the return value does not
            // tell success; the box does.
            EXPECT_TRUE(frame::Obnovit_CDX(*app));
            ASSERT_EQ(r.boxes().size(), 1) << r.texts().join(u("|")).toStdString();
            EXPECT_EQ(r.boxes()[0].text, kHeld);
            EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
            EXPECT_TRUE(r.boxes()[0].beeped);
            const auto after = files();
            EXPECT_EQ(after.at(u("DATA.DBF")), before.at(u("DATA.DBF")));
            EXPECT_EQ(after.at(u("DATA.CDX")), before.at(u("DATA.CDX")));
            // With the container held nothing is rebuilt, so the bytes stay equal. With only DATA
            // held the run goes on to the other tables, and this index differs from its truncated
            // state.
            EXPECT_EQ(after.at(u("R_PLOCHY.CDX")) == before.at(u("R_PLOCHY.CDX")), containerHeld);
        }
        // After a refusal the container is open again wherever it was open before; only the
        // exclusive case, which closed it beforehand, ends without it.
        EXPECT_EQ(opener.isOpen(), !exclusive);
        if (exclusive)
            opener.open(dbc);
    }
}

TEST_F(ObnovitCdx, RowsNamingNoTableOfTheContainerAreSkippedAndAMissingTableIsReported)
{
    // MA_CDX with a row for another folder, a row for no table, and DATA; R_PLOCHY.DBF is gone.
    const QString images = dir.filePath(QStringLiteral("MA_CDX.DBF"));
    QByteArray dataImage;
    {
        // The image of DATA is read before zap() empties the table, then written into all four new
        // rows. Every row thus carries a usable image, and only its name can decide whether it is
        // skipped.
        auto t = xb::DbfTable::open(images, xb::DbfTable::Mode::Exclusive);
        xb::DbfTable::Scanner scan(*t);
        while (const char* rec = scan.next())
            if (t->value(rec, 0).toString().trimmed() == u("DATA"))
                dataImage = t->value(rec, 1).toBinary();
        t->zap();
        for (const char* name : {"../DATA", "NIKDE", "R_PLOCHY", "DATA"}) {
            QByteArray rec = t->blankRecord();
            t->setValue(rec.data(), 0, xb::Value(QString::fromLatin1(name)));
            t->setValue(rec.data(), 1, xb::Value::binary(dataImage));
            t->appendRecord(rec.constData());
        }
    }
    ASSERT_FALSE(dataImage.isEmpty());
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("R_PLOCHY.DBF")));
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("DATA.CDX")));
    ScriptedResponder r;
    EXPECT_TRUE(frame::Obnovit_CDX(*app));
    // One box for four rows: "../DATA" and NIKDE pass silently, while R_PLOCHY is reported because
    // the container knows it but its file is gone.
    ASSERT_EQ(r.boxes().size(), 1) << r.texts().join(u("|")).toStdString();
    EXPECT_EQ(r.boxes()[0].text, u("Nebyla nalezena tabulka: ") + data + u("R_PLOCHY.DBF"));
    // This is where "../DATA" would have put an index, one level above the data folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/DATA.CDX")));
    // DATA comes after the missing table in MA_CDX, so its index also proves that the report does
    // not stop the run.
    expectDataIndexWhole();
}

TEST_F(ObnovitCdx, TheMenuBarAsksFirstAndRebuilds)
{
    app->mainMenu()->setTarget(frame::MenuBar::VytvoreniCdx, [this] { return frame::Obnovit_CDX(*app); });
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("DATA.CDX")));
    {
        // After No the index must still be missing, which shows that the question comes before any
        // work.
        ScriptedResponder r({frame::Answer::No});
        app->mainMenu()->trigger(frame::MenuBar::VytvoreniCdx);
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("DATA.CDX")));
    }
    ScriptedResponder r({frame::Answer::Yes});
    app->mainMenu()->trigger(frame::MenuBar::VytvoreniCdx);
    expectDataIndexWhole();
}

} // namespace
