// The grid over a real DATA table: rows by position in every order, stored values after another
// session wrote, header sorting, the error box, requery, and the record pointer.
#include "gridfixture.h"
#include "xbase/utf8.h"

#include "formbase/grid/b_grid.h"
#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QAbstractItemModelTester>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace formbase;

namespace {

using ::xb::u;

// What Qt's model tester finds wrong while it lives: its complaints, one text each.
class ModelTesterLog
{
public:
    ModelTesterLog() { m_previous = qInstallMessageHandler(&ModelTesterLog::handle); }
    ~ModelTesterLog() { qInstallMessageHandler(m_previous); }
    static QStringList& complaints()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
            complaints().append(text);
    }
    QtMessageHandler m_previous = nullptr;
};

constexpr int kRows = 3000;

class GridTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gridtest::ensureApp();
        dir = new QTemporaryDir;
        path = gridtest::makeData(dir->path(), kRows);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(path.isEmpty());
        data = &session.use(path, QStringLiteral("DATA"));
    }

    // A grid in a window of its own over DATA with street, year and house-number columns.
    b_grid* makeGrid(QWidget& window)
    {
        window.resize(500, 320);
        auto* g = new b_grid(&window);
        g->setGeometry(0, 0, 500, 320);
        g->setSession(&session);
        g->setColumns({gridtest::col("ab_ulice", "Ulice", "ulice", "ulice"), gridtest::col("rok", "Rok", "rok", "rok"),
                       gridtest::col("ab_cp", u("Č.p."), "", "")});
        g->setRecordSource("DATA");
        window.show();
        return g;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString path;
    xb::DataSession session;
    xb::Cursor* data = nullptr;
};

TEST_F(GridTest, ModelRowsAreTheCursorsVisibleRowsInEveryOrder)
{
    struct Case
    {
        const char* tag;
        bool descending;
        const char* filter;
        bool hideDeleted;
    };
    const Case cases[] = {
        {"", false, "", true},          {"ULCPCBOB", false, "", true}, {"ULCPCBOB", true, "", true},
        {"ROK", true, "", true},        {"DATUM", false, "", true},    {"ULICE", false, "rok = 2005", true},
        {"ULCPCBOB", false, "", false}, {"", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.descending ? " desc " : " asc ") + c.filter +
                     (c.hideDeleted ? "" : " deleted shown"));
        session.settings().deletedHidden = c.hideDeleted;
        data->setOrder(c.tag, c.descending);
        data->setFilter(c.filter);
        CursorModel model;
        model.setColumns({gridtest::col("ab_ulice")});
        model.setSource(&session, "DATA");
        const std::vector<qint64> rows = data->visibleRecords();
        ASSERT_EQ(model.rowCount(), int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            ASSERT_EQ(model.recordAt(i), rows[size_t(i)]) << "row " << i;
            ASSERT_EQ(model.rowOf(rows[size_t(i)]), i) << "record " << rows[size_t(i)];
        }
        EXPECT_EQ(model.recordAt(int(rows.size())), 0);
        if (c.hideDeleted) {
            EXPECT_EQ(model.rowOf(10), -1); // deleted
        }
        // Shown without the blanks the stored text is padded with.
        const QString stored = data->table().read(rows[0]).values[8].toString();
        ASSERT_TRUE(stored.endsWith(QLatin1Char(' ')));
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), stored.trimmed());
    }
    session.settings().deletedHidden = true;
    data->setFilter("");
}

TEST_F(GridTest, ShowsTheStoredValuesAfterAnotherSessionWrote)
{
    QWidget window;
    b_grid* g = makeGrid(window);
    data->setOrder("");
    g->refresh();
    const int before = g->cursorModel()->rowCount();
    ASSERT_EQ(g->cursorModel()->recordAt(0), 1);
    ASSERT_EQ(g->cursorModel()->data(g->cursorModel()->index(0, 0)).toString().trimmed(), gridtest::flatOf(1).street);

    xb::DataSession other;
    xb::Cursor& c = other.use(path, "D2");
    c.go(1);
    c.replace("ab_ulice", xb::Value(QStringLiteral("Zelna")));
    c.go(2);
    c.remove();

    g->refresh();
    EXPECT_EQ(g->cursorModel()->rowCount(), before - 1);
    EXPECT_EQ(g->cursorModel()->data(g->cursorModel()->index(0, 0)).toString().trimmed(), "Zelna");
    EXPECT_EQ(g->cursorModel()->rowOf(2), -1);
    EXPECT_EQ(g->cursorModel()->recordAt(1), 3);

    // Put the file back for the other tests.
    c.go(1);
    c.replace("ab_ulice", xb::Value(gridtest::flatOf(1).street));
    c.go(2);
    c.recall();
}

// One record written by another session is put in its place without listing the rows again:
// after each change the rows are exactly those a fresh listing gives, in every order.
TEST(GridRecordRefresh, ARecordWrittenElsewhereMovesLeavesOrComesIn)
{
    gridtest::ensureApp();
    QTemporaryDir tmp;
    const QString file = gridtest::makeData(tmp.path(), 400);
    ASSERT_FALSE(file.isEmpty());
    xb::DataSession other;
    xb::Cursor& w = other.use(file, QStringLiteral("W"));
    auto recordOf = [&](int year, int skip) {
        qint64 found = 0;
        w.locate([&](const xb::Cursor& k) {
            return k.value(QStringLiteral("rok")).toDecimal() == xb::Decimal(year) && skip-- == 0;
        });
        if (!w.eof())
            found = w.recNo();
        return found;
    };
    int appended = 0;
    struct Change
    {
        const char* what;
        std::function<qint64()> apply; // the record it wrote
    };
    const std::vector<Change> changes = {
        {"street to the top",
         [&] {
             const qint64 r = recordOf(2005, 3);
             w.go(r);
             w.replace("ab_ulice", xb::Value(u("Adamova")));
             return r;
         }},
        {"street to the end",
         [&] {
             const qint64 r = recordOf(2005, 0);
             w.go(r);
             w.replace("ab_ulice", xb::Value(u("Žitná")));
             return r;
         }},
        {"same key as another",
         [&] {
             const qint64 r = recordOf(2005, 5);
             w.go(r);
             w.replace("ab_ulice", xb::Value(u("Adamova")));
             return r;
         }},
        {"leaves the year",
         [&] {
             const qint64 r = recordOf(2005, 1);
             w.go(r);
             w.replace("rok", xb::Value(xb::Decimal(2004)));
             return r;
         }},
        {"comes into the year",
         [&] {
             const qint64 r = recordOf(2003, 2);
             w.go(r);
             w.replace("rok", xb::Value(xb::Decimal(2005)));
             return r;
         }},
        {"deleted",
         [&] {
             const qint64 r = recordOf(2005, 2);
             w.go(r);
             w.remove();
             return r;
         }},
        {"appended",
         [&] {
             w.append();
             w.replace("idc", xb::Value(QStringLiteral("N%1").arg(++appended, 9, 10, QLatin1Char('0'))));
             w.replace("rok", xb::Value(xb::Decimal(2005)));
             w.replace("ab_ulice", xb::Value(u("Čechova")));
             w.tableUpdate();
             return w.recNo();
         }},
    };
    struct Order
    {
        const char* tag;
        bool descending;
        const char* filter;
    };
    for (const Order& o :
         {Order{"ULICE", false, "rok = 2005"}, Order{"ULICE", true, "rok = 2005"},
          Order{"ULCPCBOB", false, "rok = 2005"}, Order{"", false, "rok = 2005"}, Order{"ULICE", false, ""}}) {
        xb::DataSession session;
        xb::Cursor& c = session.use(file, QStringLiteral("DATA"));
        c.setOrder(o.tag, o.descending);
        c.setFilter(o.filter);
        CursorModel model;
        ModelTesterLog log;
        ModelTesterLog::complaints().clear();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setColumns({gridtest::col("ab_ulice")});
        model.setSource(&session, "DATA");
        for (const Change& ch : changes) {
            const qint64 recno = ch.apply();
            ASSERT_GT(recno, 0) << ch.what;
            c.go(recno);
            model.refreshRecord(recno);
            const std::vector<qint64> rows = c.visibleRecords();
            ASSERT_EQ(model.rowCount(), int(rows.size())) << o.tag << o.descending << " " << ch.what;
            for (int i = 0; i < int(rows.size()); ++i)
                ASSERT_EQ(model.recordAt(i), rows[size_t(i)])
                    << o.tag << o.descending << " " << ch.what << " row " << i;
            if (const int row = model.rowOf(recno); row >= 0) {
                EXPECT_EQ(model.data(model.index(row, 0)).toString(),
                          c.value(QStringLiteral("ab_ulice")).toString().trimmed());
            }
            // The moves, insertions and removals are told to the views as Qt's models tell them.
            EXPECT_TRUE(ModelTesterLog::complaints().isEmpty())
                << ch.what << ": " << ModelTesterLog::complaints().join(QLatin1Char('|')).toStdString();
        }
    }
}

// The grid's own changes of the model (a new order, a reload, hidden columns, the record
// pointer) under Qt's model tester.
TEST_F(GridTest, TheModelKeepsQtsModelRules)
{
    ModelTesterLog log;
    ModelTesterLog::complaints().clear();
    QWidget window;
    b_grid* g = makeGrid(window);
    QAbstractItemModelTester tester(g->cursorModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    frame::ScriptedResponder r;
    g->setindex(0, "ulice");
    g->setindex(0, "ulice");
    g->setindex(1, "rok");
    data->setFilter("rok = 2005");
    g->refresh();
    data->goTop();
    data->skip(7);
    g->followCursor();
    g->refreshRecord(data->recNo());
    data->setFilter("");
    g->cursorModel()->reload();
    g->cursorModel()->invalidateValues();
    EXPECT_GT(g->cursorModel()->rowCount(), 0);
    EXPECT_TRUE(ModelTesterLog::complaints().isEmpty())
        << ModelTesterLog::complaints().join(QLatin1Char('|')).toStdString();
}

// Whether column 0 reads in order (case-insensitive) down the grid.
bool sortedByStreet(CursorModel& m, bool descending)
{
    for (int i = 1; i < m.rowCount(); ++i) {
        const int cmp = QString::compare(m.data(m.index(i - 1, 0)).toString(), m.data(m.index(i, 0)).toString(),
                                         Qt::CaseInsensitive);
        if (descending ? cmp < 0 : cmp > 0)
            return false;
    }
    return true;
}

TEST_F(GridTest, HeaderClicksSortKeepTheRecordAndMarkTheHeaderBold)
{
    QWidget window;
    b_grid* g = makeGrid(window);
    EXPECT_EQ(g->boldHeader(), -1);
    data->go(1234);
    g->refresh();
    auto click = [&](int section) {
        QHeaderView* h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, 5));
    };
    auto boldOf = [&](int section) {
        return g->cursorModel()->headerData(section, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    };

    struct Step
    {
        int section;
        const char* order;
        bool descending;
        int bold;
    };
    const Step steps[] = {{0, "ULICE", false, 0}, {0, "ULICE", true, 0}, {0, "ULICE", false, 0},
                          {0, "ULICE", true, 0},  {1, "ROK", false, 1},  {2, "ROK", false, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "click on " << s.section);
        click(s.section);
        EXPECT_EQ(data->order(), s.order);
        EXPECT_EQ(data->isDescending(), s.descending);
        EXPECT_EQ(g->ascending, !s.descending);
        EXPECT_EQ(g->boldHeader(), s.bold);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(boldOf(i), i == s.bold);
        EXPECT_EQ(data->recNo(), 1234);
        EXPECT_EQ(g->currentRowIndex(), g->cursorModel()->rowOf(1234));
        EXPECT_EQ(g->cursorModel()->recordAt(g->currentRowIndex()), 1234);
        if (s.section != 2) {
            EXPECT_EQ(g->currentIndex().column(), s.section);
        }
        if (s.section == 0) {
            EXPECT_TRUE(sortedByStreet(*g->cursorModel(), s.descending));
        }
    }
}

TEST_F(GridTest, SortWithoutACurrentRecordGoesToTheFirstRow)
{
    QWidget window;
    b_grid* g = makeGrid(window);
    data->goBottom();
    data->skip(1);
    ASSERT_TRUE(data->eof());
    EXPECT_TRUE(g->setindex(0, "ulice"));
    EXPECT_EQ(g->currentRowIndex(), 0);
    EXPECT_EQ(data->recNo(), g->cursorModel()->recordAt(0));
}

TEST_F(GridTest, AMissingTagShowsTheGridsErrorBox)
{
    QWidget window;
    b_grid* g = makeGrid(window);
    data->setOrder("ROK");
    frame::ScriptedResponder r({frame::Answer::Retry, frame::Answer::Ignore});
    EXPECT_FALSE(g->setindex(0, "neni"));
    ASSERT_EQ(r.boxes().size(), 2);
    const frame::ShownMessage& box = r.boxes()[0];
    EXPECT_EQ(box.title, u("Objevila se chyba"));
    EXPECT_EQ(box.icon, frame::Icon::Stop);
    EXPECT_EQ(box.buttons, frame::Buttons::AbortRetryIgnore);
    EXPECT_TRUE(box.beeped);
    const QStringList lines = box.text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u("Chyba: 1683 "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], u("Metoda: b_grid.setindex"));
    EXPECT_TRUE(lines[2].startsWith(u("Řádek: ")));
    EXPECT_EQ(data->order(), "ROK");
    EXPECT_EQ(g->boldHeader(), -1);
}

// A form that keeps its unsaved edits: it refuses to close.
class StubbornForm : public QWidget
{
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST_F(GridTest, AbortEndsTheProgramOnlyWhenEveryWindowClosed)
{
    QTemporaryDir prog;
    frame::MainWindow main;
    frame::Application app(&main, prog.path() + "/", QString());
    int ended = 0;
    b_grid::setProgramEnd([&] { ++ended; });

    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "a form refuses" : "every form closes");
        QPointer<QWidget> form = refuse ? static_cast<QWidget*>(new StubbornForm) : new QWidget;
        main.addForm(form)->show();
        // On the heap: the application's Cleanup releases every window it closes.
        QPointer<QWidget> window = new QWidget;
        b_grid* g = makeGrid(*window);
        frame::ScriptedResponder r({frame::Answer::Abort});
        EXPECT_THROW(g->setindex(0, "neni"), AbortError);
        EXPECT_EQ(window.isNull(), !refuse);
        delete window;
        EXPECT_EQ(ended, refuse ? 0 : 1);
        EXPECT_EQ(form.isNull(), !refuse);
        if (form)
            delete form->parentWidget();
    }
    b_grid::setProgramEnd(nullptr);
}

TEST_F(GridTest, RecordPointerAndCurrentRowFollowEachOther)
{
    QWidget window;
    b_grid* g = makeGrid(window);
    g->setindex(1, "rok");
    g->setFocus();
    const int row = g->currentRowIndex();
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->currentRowIndex(), row + 1);
    EXPECT_EQ(data->recNo(), g->cursorModel()->recordAt(row + 1));
    data->go(2001);
    g->refresh();
    EXPECT_EQ(g->cursorModel()->recordAt(g->currentRowIndex()), 2001);
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g->currentRowIndex(), g->cursorModel()->rowCount() - 1);
    EXPECT_EQ(data->recNo(), g->cursorModel()->recordAt(g->cursorModel()->rowCount() - 1));
}

// --- requery over a cursor the grid's sql_source re-creates, as the rooms page does -------------------

struct Room
{
    QString nazev;
    int cm;
    int csvety;
};

class RequeryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gridtest::ensureApp(); }
    void SetUp() override
    {
        for (int i = 1; i <= 400; ++i)
            rooms.push_back({QStringLiteral("Pokoj %1").arg((i * 53) % 400, 3, 10, QLatin1Char('0')), i, 1000 + i});
        window.resize(400, 300);
        grid = new b_grid(&window);
        grid->setGeometry(0, 0, 400, 300);
        grid->setSession(&session);
        grid->sourcealias = "POKOJE";
        grid->setSqlSource([this] { fill(); });
        fill();
        grid->setColumns(
            {gridtest::col("nazev", u("Název"), "nazev", "nazev"), gridtest::col("cm", u("Č.m."), "cm", "cm")});
        grid->setRecordSource("POKOJE");
        window.show();
    }
    void fill()
    {
        xb::Cursor& c =
            session.createCursor("POKOJE", {{"nazev", 'C', 20, 0}, {"cm", 'N', 4, 0}, {"csvety", 'N', 8, 0}});
        for (const Room& r : rooms)
            c.appendRow(xb::Row{{xb::Value(r.nazev), xb::Value(xb::Decimal(r.cm)), xb::Value(xb::Decimal(r.csvety))}});
        c.indexOn("nazev", "nazev");
        c.indexOn("cm", "cm");
        c.goTop();
    }
    xb::Cursor& cur() { return session.at("POKOJE"); }
    int screenLine() const { return grid->currentRowIndex() - grid->topRow(); }
    // Puts the current row on a line in the middle of the screen, well away from either end.
    void standOn(int row)
    {
        grid->setTopRow(row - 5);
        cur().go(grid->cursorModel()->recordAt(row));
        grid->followCursor();
        ASSERT_EQ(screenLine(), 5);
    }

    xb::DataSession session;
    std::vector<Room> rooms;
    QWidget window;
    b_grid* grid = nullptr;
};

TEST_F(RequeryTest, FindsTheEditedRowByItsIdentityOnTheSameScreenLine)
{
    grid->setindex(0, "nazev");
    standOn(200);
    const int id = int(cur().value("csvety").toDouble());
    // The room is renamed so that it moves in the order.
    for (Room& r : rooms)
        if (r.csvety == id)
            r.nazev = QStringLiteral("Pokoj 100a");
    grid->requery();
    EXPECT_EQ(int(cur().value("csvety").toDouble()), id);
    EXPECT_EQ(cur().order(), "NAZEV");
    EXPECT_EQ(screenLine(), 5);
    EXPECT_NE(grid->currentRowIndex(), 200);
}

TEST_F(RequeryTest, ByRecordNumberWhenIdentityIsOff)
{
    grid->dlecsvety = false;
    grid->setindex(1, "cm");
    standOn(150);
    const qint64 rec = cur().recNo();
    grid->requery();
    EXPECT_EQ(cur().recNo(), rec);
    EXPECT_EQ(screenLine(), 5);
}

TEST_F(RequeryTest, ALostRowFallsToTheLastRowAndAnEmptyPointerToTheFirst)
{
    grid->dlecsvety = false;
    standOn(380);
    rooms.resize(300);
    grid->requery();
    EXPECT_EQ(cur().recNo(), 300);
    EXPECT_EQ(grid->currentRowIndex(), 299);

    cur().goBottom();
    cur().skip(1);
    ASSERT_TRUE(cur().eof());
    grid->setTopRow(100);
    grid->requery();
    EXPECT_EQ(grid->currentRowIndex(), 0);
    EXPECT_EQ(grid->topRow(), 0);
}

TEST_F(RequeryTest, ADescendingSortSurvivesTheRefill)
{
    grid->setindex(0, "nazev");
    grid->setindex(0, "nazev");
    ASSERT_TRUE(cur().isDescending());
    standOn(100);
    const int id = int(cur().value("csvety").toDouble());
    grid->requery();
    EXPECT_EQ(cur().order(), "NAZEV");
    EXPECT_TRUE(cur().isDescending());
    EXPECT_FALSE(grid->ascending);
    EXPECT_EQ(grid->boldHeader(), 0);
    EXPECT_EQ(int(cur().value("csvety").toDouble()), id);
    EXPECT_EQ(grid->currentRowIndex(), 100);
    // The next click reverses what is shown.
    grid->setindex(0, "nazev");
    EXPECT_FALSE(cur().isDescending());
    EXPECT_TRUE(grid->ascending);
}

TEST_F(RequeryTest, WithoutRepositionTheRowIsWhereTheRefillLeftIt)
{
    // The cursor comes ordered by cm already: the first click still sorts ascending.
    ASSERT_EQ(cur().order(), "CM");
    grid->setindex(1, "cm");
    EXPECT_FALSE(cur().isDescending());
    standOn(200);
    grid->requery(false);
    EXPECT_EQ(cur().order(), "CM");
    EXPECT_EQ(cur().recNo(), 1); // the refill left the pointer at its first row
    EXPECT_EQ(grid->currentRowIndex(), 0);
}

} // namespace

namespace {

TEST_F(RequeryTest, AFewDeletedRowsArePlacedInTheOrderByTheirKeys)
{
    for (qint64 r : {7, 8, 150, 399, 400}) {
        cur().go(r);
        cur().remove();
    }
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        cur().setOrder("nazev", descending);
        grid->refresh();
        const std::vector<qint64> rows = cur().visibleRecords();
        CursorModel* m = grid->cursorModel();
        ASSERT_EQ(m->rowCount(), int(rows.size()));
        ASSERT_EQ(rows.size(), 395u);
        for (int i = 0; i < int(rows.size()); ++i) {
            ASSERT_EQ(m->recordAt(i), rows[size_t(i)]) << i;
            ASSERT_EQ(m->rowOf(rows[size_t(i)]), i);
        }
        EXPECT_EQ(m->rowOf(150), -1);
    }
}

} // namespace
