// The list window over a real DATA table: its registry of detail windows, the limit, "Jen 1 detail"
// and its INI entry, previous and next from a detail, and closing with details that refuse.
#include "gridfixture.h"
#include "xbase/utf8.h"

#include "formbase/bnavigationform.h"
#include "frame/application.h"
#include "frame/inifile.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace formbase;

namespace {

using ::xb::u;

// Records whose detail windows refuse to close (the user cancelled the closing question).
std::set<qint64> g_refusing;
// The table the details open.
QString g_path;

class TestDetail : public bdetailform
{
public:
    explicit TestDetail(const DetailRequest& request)
    {
        setName(QStringLiteral("Test_Det"));
        savewindow = true;
        aliasform = QStringLiteral("Test_Det");
        CursorDef def;
        def.alias = "DATA";
        def.table = g_path;
        addCursor(def);
        setRequest(request);
        recno = request.recno;
    }
    bool QueryUnload() override { return !g_refusing.count(recno) && bdetailform::QueryUnload(); }
    qint64 recno = 0;
};

class TestList : public bnavigationform
{
public:
    explicit TestList(const QString& path)
    {
        setObjectName("Test_Nav");
        formdetailname = "Test_Det";
        CursorDef def;
        def.alias = "DATA";
        def.table = path;
        def.order = "ulcpcbob";
        addCursor(def);
        grdNavigace->setColumns(
            {gridtest::col("ab_ulice", "Ulice", "ulice", "ulice"), gridtest::col("rok", "Rok", "rok", "rok")});
        grdNavigace->setRecordSource("DATA");
    }
};

class NavigationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gridtest::ensureApp();
        DetailRegistry::add(
            "Test_Det", [](const DetailRequest& request) -> bdetailform* { return openForm(new TestDetail(request)); });
    }
    void SetUp() override
    {
        path = gridtest::makeData(data.path(), 60);
        ASSERT_FALSE(path.isEmpty());
        g_path = path;
        app = std::make_unique<frame::Application>(nullptr, prog.path() + "/", "PC1");
        g_refusing.clear();
    }
    void TearDown() override
    {
        g_refusing.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TestDetail*>(w))
                d->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    std::unique_ptr<TestList> openList()
    {
        auto list = std::make_unique<TestList>(path);
        EXPECT_TRUE(list->openform());
        list->show();
        return list;
    }
    // Opens the detail of a record through "Detail".
    QWidget* detailOf(TestList& list, qint64 recno)
    {
        list.mainCursor().go(recno);
        list.grdNavigace->refresh();
        list.cmdDetail->click();
        return list.odkaznadetail(recno);
    }
    std::vector<qint64> registered(const TestList& list)
    {
        std::vector<qint64> out;
        for (const auto& r : list.oarrayformdetail())
            if (r.window)
                out.push_back(r.recno);
        return out;
    }

    QTemporaryDir data, prog;
    QString path;
    std::unique_ptr<frame::Application> app;
};

TEST_F(NavigationTest, TheRegistryNamesDetailsAndBringsAnOpenOneToTheFront)
{
    auto list = openList();
    frame::ScriptedResponder r;
    ASSERT_EQ(list->oarrayformdetail().size(), 1u);
    EXPECT_TRUE(list->oarrayformdetail()[0].window.isNull());

    QWidget* a = detailOf(*list, 3);
    QWidget* b = detailOf(*list, 5);
    QWidget* c = detailOf(*list, 7);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->objectName(), "Test_Det_00001");
    EXPECT_EQ(b->objectName(), "Test_Det_00002");
    EXPECT_EQ(c->objectName(), "Test_Det_00003");
    EXPECT_EQ(registered(*list), (std::vector<qint64>{3, 5, 7}));

    // Asking again for record 5 opens no second window.
    EXPECT_EQ(detailOf(*list, 5), b);
    EXPECT_EQ(list->id_detail, 3);
    EXPECT_EQ(list->detailCount(), 3);

    // Suffixes keep counting after a window closed.
    b->close();
    EXPECT_EQ(registered(*list), (std::vector<qint64>{3, 7}));
    QWidget* d = detailOf(*list, 5);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), "Test_Det_00004");
    EXPECT_EQ(registered(*list), (std::vector<qint64>{3, 7, 5}));

    // A new record: "Přidat" stays disabled until its window closes.
    list->cmdPridat->click();
    EXPECT_TRUE(list->novy);
    EXPECT_FALSE(list->cmdPridat->isEnabled());
    QWidget* fresh = list->odkaznadetail(0);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->objectName(), "Test_Det_00005");
    fresh->close();
    list->refreshform();
    EXPECT_TRUE(list->cmdPridat->isEnabled());
    EXPECT_TRUE(r.boxes().isEmpty());
}

TEST_F(NavigationTest, TheLimitWarnsAndOpensNothing)
{
    for (int limit : {20, 5}) {
        SCOPED_TRACE(limit);
        auto list = openList();
        list->maxdetail = limit;
        for (int rec = 1; list->detailCount() < limit; ++rec)
            if (rec % 10 != 0)
                detailOf(*list, rec);
        frame::ScriptedResponder r;
        EXPECT_FALSE(list->ukazdetail(true));
        EXPECT_EQ(list->detailCount(), limit);
        EXPECT_FALSE(list->novy);
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text, u("Maximální počet oken v této úloze je ") + QStringLiteral("%1").arg(limit, 2) +
                                         u("!\nMusíte napřed některé okno zavřít..."));
        EXPECT_EQ(r.boxes()[0].title, u("Upozornění"));
        EXPECT_TRUE(r.boxes()[0].beeped);
        list->zrusitvsechnaoknadetail();
    }
}

TEST_F(NavigationTest, JenJedenDetailKeepsOneDetailAndIsRemembered)
{
    {
        auto list = openList();
        EXPECT_FALSE(list->chkJenJedenDetail->isChecked());
        QPointer<QWidget> a = detailOf(*list, 3), b = detailOf(*list, 5), c = detailOf(*list, 7);
        list->chkJenJedenDetail->setChecked(true);
        EXPECT_EQ(detailOf(*list, 5), b.data());
        EXPECT_FALSE(a && a->isVisible());
        EXPECT_FALSE(c && c->isVisible());
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(registered(*list), (std::vector<qint64>{5}));

        // A detail that refuses to close: nothing new opens.
        g_refusing.insert(5);
        EXPECT_EQ(detailOf(*list, 8), nullptr);
        EXPECT_EQ(registered(*list), (std::vector<qint64>{5}));
        g_refusing.clear();
        QPointer<QWidget> d = detailOf(*list, 8);
        ASSERT_TRUE(d);
        EXPECT_EQ(registered(*list), (std::vector<qint64>{8}));
        // "Zavřít" closes the details and releases the list.
        QPointer<TestList> watch = list.get();
        list->cmdZavrit->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull());
        EXPECT_FALSE(d && d->isVisible());
        (void)list.release();
    }
    QString value;
    EXPECT_EQ(frame::IniFile::read(value, "JenJedenDetail", "Test_Nav", app->settings.program.cinifile),
              frame::IniFile::Ok);
    EXPECT_EQ(value, "ANO");
    {
        auto list = openList();
        EXPECT_TRUE(list->chkJenJedenDetail->isChecked());
        EXPECT_TRUE(list->jenjedendetail);
        list->chkJenJedenDetail->setChecked(false);
        list->close();
    }
    EXPECT_EQ(frame::IniFile::read(value, "JenJedenDetail", "Test_Nav", app->settings.program.cinifile),
              frame::IniFile::Ok);
    EXPECT_EQ(value, "NE");
}

TEST_F(NavigationTest, PreviousAndNextFromADetailBeepAtTheEnds)
{
    auto list = openList();
    xb::Cursor& c = list->mainCursor();
    c.goBottom();
    const qint64 last = c.recNo();
    c.goTop();
    const qint64 first = c.recNo();
    c.skip(1);
    const qint64 second = c.recNo();

    frame::ScriptedResponder r;
    QPointer<QWidget> atLast = detailOf(*list, last);
    EXPECT_TRUE(list->posunzdetailu(last, atLast, +1));
    EXPECT_EQ(r.beeps(), 1);
    EXPECT_TRUE(atLast && atLast->isVisible());
    EXPECT_EQ(registered(*list), (std::vector<qint64>{last}));

    QPointer<QWidget> atFirst = detailOf(*list, first);
    EXPECT_TRUE(list->posunzdetailu(first, atFirst, -1));
    EXPECT_EQ(r.beeps(), 2);
    EXPECT_TRUE(atFirst && atFirst->isVisible());

    // Next from the first record: its window goes, one opens for the second.
    EXPECT_FALSE(list->posunzdetailu(first, atFirst, +1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(atFirst.isNull() || !atFirst->isVisible());
    EXPECT_EQ(registered(*list), (std::vector<qint64>{last, second}));
    EXPECT_EQ(c.recNo(), second);
    EXPECT_EQ(list->grdNavigace->cursorModel()->recordAt(list->grdNavigace->currentRowIndex()), second);
    EXPECT_EQ(r.beeps(), 2);
}

TEST_F(NavigationTest, ClosingTheListAsksEveryDetailAndStaysOpenWhenOneRefuses)
{
    auto list = openList();
    QPointer<QWidget> a = detailOf(*list, 3), b = detailOf(*list, 5), c = detailOf(*list, 7);
    g_refusing.insert(5);
    EXPECT_FALSE(list->close());
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(a && a->isVisible()); // closed before the refusal: stays closed
    EXPECT_TRUE(b && b->isVisible());
    EXPECT_TRUE(c && c->isVisible());
    EXPECT_EQ(registered(*list), (std::vector<qint64>{5, 7}));

    g_refusing.clear();
    EXPECT_TRUE(list->close());
    EXPECT_FALSE(b && b->isVisible());
    EXPECT_FALSE(c && c->isVisible());
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_EQ(list->oarrayformdetail().size(), 1u);
}

} // namespace
