// The region and area choice over a small MMR table: group headings refused, a level-3 row whose
// group row is missing, the values taken from the group row, and the lists never trapping the user
// away from "Storno" and Esc.
#include "register/mmrchoice.h"

#include "../formbase/formtest.h"
#include "xbase/session/datasession.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

// Takes the amount in hundredths: d(5650) is 56.50.
xb::Decimal d(qint64 hellers) { return xb::Decimal::fromMantissa(hellers, 2); }

// Region 1 with groups 1 and 2, region 2 with group 1 and an area whose group row is missing.
std::vector<reg::MmrRow> smallTable()
{
    // The amounts default to 0, so just the group rows below carry any. An area must get its
    // amounts from its group.
    auto row = [](int uroven, int index, const char* text, int kraj, int oblast, qint64 cena = 0, qint64 cn = 0,
                  qint64 nizk = 0) {
        return reg::MmrRow{uroven, index, u(text), kraj, oblast, d(cena), d(cn), d(nizk)};
    };
    // Level 1 is a region, 2 a group heading and 3 an area. An area belongs to the group with the
    // same kraj and oblast: "Kladno" (1, 1) leads to the row with index 2 and cn 56.50. "Bez
    // skupiny" has oblast 9, for which region 2 has no group row.
    return {
        row(1, 1, "Středočeský", 1, 0),
        row(2, 2, "Obce 50 000 a více", 1, 1, 1200000, 5650, 5100),
        row(3, 3, "Kladno", 1, 1),
        row(3, 4, "Mladá Boleslav", 1, 1),
        row(2, 5, "Obce do 9 999", 1, 2, 900000, 4010, 3600),
        row(3, 6, "Řevnice", 1, 2),
        row(1, 7, "Jihočeský", 2, 0),
        row(2, 8, "Obce 50 000 a více", 2, 1, 1100000, 5200, 4700),
        row(3, 9, "České Budějovice", 2, 1),
        row(3, 10, "Bez skupiny", 2, 9),
    };
}

TEST(MmrChoice, TakingAnAreaAsATableOfCases)
{
    struct Case
    {
        const char* what;
        int region;
        // Position in the region's list, counted from 0 with the headings included. In the first
        // region 0 is a heading, 1 "Kladno", 2 "Mladá Boleslav", 3 the second heading and 4
        // "Řevnice".
        int area;
        bool taken;
        const char* obec;
        // The index of the group row as text, not that of the area: "Řevnice" has index 6 but
        // expects "5".
        const char* vazbammr;
        qint64 cn;
    };
    const Case cases[] = {
        {"a group heading is refused", 0, 0, false, "", "", 0},
        {"an area takes its group's values", 0, 1, true, "Kladno", "2", 5650},
        {"a second area of the group: same values", 0, 2, true, "Mladá Boleslav", "2", 5650},
        {"an area of the second group", 0, 4, true, "Řevnice", "5", 4010},
        {"an area without its group row takes nothing", 1, 2, false, "", "", 0},
        {"an index past the list", 1, 7, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reg::MmrChoice choice(smallTable());
        // The lines below index regions() directly, so a wrong count has to stop the test here.
        ASSERT_EQ(choice.regions().size(), 2u);
        choice.chooseRegion(c.region);
        // The region's name is set by choosing the region, even where the area is then refused.
        EXPECT_EQ(choice.values().kraj, choice.regions()[size_t(c.region)].text);
        EXPECT_EQ(choice.takeArea(c.area), c.taken);
        // A refused area must leave the values untaken and empty, not half filled.
        EXPECT_EQ(choice.values().taken(), c.taken);
        EXPECT_EQ(choice.values().obec, u(c.obec));
        EXPECT_EQ(choice.values().vazbammr, u(c.vazbammr));
        EXPECT_EQ(choice.values().cn, d(c.cn));
    }
}

TEST(MmrChoice, AnotherRegionClearsTheAreaTaken)
{
    reg::MmrChoice choice(smallTable());
    choice.chooseRegion(0);
    ASSERT_TRUE(choice.takeArea(1));
    EXPECT_EQ(choice.values().cena, d(1200000));
    EXPECT_EQ(choice.values().cnizkval, d(5100));
    // The values of "Kladno" belong to the first region; keeping them beside the new region's name
    // would mix two regions.
    choice.chooseRegion(1);
    EXPECT_EQ(choice.values().kraj, u("Jihočeský"));
    EXPECT_FALSE(choice.values().taken());
    EXPECT_EQ(choice.values().cena, xb::Decimal());
    // One group heading and two areas; the area without its group row is still listed.
    EXPECT_EQ(choice.areas().size(), 3u);
}

// Reads the rows through a cursor, as opposed to the other tests, which pass them in directly.
TEST(MmrChoice, RowsReadFromAnOpenTableInIndexOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MMR2008.DBF"));
    // The order of the columns matters here, because the rows below are filled by position: CENA
    // is 5 and CN is 6.
    xb::DbfTable::create(path, {field("UROVEN", 'N', 1), field("INDEX", 'N', 5), field("TEXT", 'C', 60),
                                field("KRAJ", 'N', 2), field("OBLAST", 'N', 2), field("CENA", 'N', 10, 2),
                                field("CN", 'N', 10, 2), field("CNIZKVAL", 'N', 10, 2)});
    {
        auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
        // Stored with the indexes 3, 1, 2, so that rows read in record order would fail the checks
        // at the end.
        for (const reg::MmrRow& r : {smallTable()[2], smallTable()[0], smallTable()[1]}) {
            xb::Row row = t->blankRow();
            row.values[0] = xb::Value(xb::Decimal::fromMantissa(r.uroven, 0));
            row.values[1] = xb::Value(xb::Decimal::fromMantissa(r.index, 0));
            row.values[2] = xb::Value(r.text);
            row.values[3] = xb::Value(xb::Decimal::fromMantissa(r.kraj, 0));
            row.values[4] = xb::Value(xb::Decimal::fromMantissa(r.oblast, 0));
            row.values[6] = xb::Value(r.cn);
            t->append(row);
        }
    }
    xb::DataSession session;
    xb::Cursor& c = session.use(path, QStringLiteral("TAB_MMR"));
    const std::vector<reg::MmrRow> rows = reg::readMmrRows(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, u("Středočeský"));
    EXPECT_EQ(rows[1].cn, d(5650));
    EXPECT_EQ(rows[2].uroven, 3);
}

// A host as the MMR forms are: the choice and a "Storno" that closes.
struct Host
{
    // The dialog is the Qt parent of the list widget and the button and deletes both, so the two
    // pointers need no cleaning up.
    QDialog dialog;
    reg::b_mmrchoice* choice;
    QPushButton* storno;
    int changes = 0;

    Host()
    {
        auto* layout = new QVBoxLayout(&dialog);
        choice = new reg::b_mmrchoice(&dialog);
        storno = new QPushButton(u("Storno"), &dialog);
        layout->addWidget(choice);
        layout->addWidget(storno);
        QObject::connect(storno, &QPushButton::clicked, &dialog, &QDialog::reject);
        // Connected before the lists are filled, so a signal sent while filling is counted too.
        QObject::connect(choice, &reg::b_mmrchoice::changed, [this] { ++changes; });
        choice->inicializace(smallTable());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus is reported just for an active window, and the tests below ask which widget has
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // The user picks the region with the keyboard, as the list's arrows do.
    void chooseRegion(int index)
    {
        choice->regionList()->setFocus();
        // From the initial -1 one Down reaches the first region and two reach the second. It moves
        // downwards only; an index at or above the current item presses nothing.
        for (int i = choice->regionList()->currentIndex(); i < index; ++i)
            QTest::keyClick(choice->regionList(), Qt::Key_Down);
    }
};

// Goes through one visit to the list: a heading holds the focus, the next item is an area and is
// taken, and then Tab may leave.
TEST(MmrChoiceWidget, HeadingsAreRedAndTabOrEnterOnThemKeepTheFocus)
{
    ensureApp();
    Host h;
    // Without a region there are no areas to offer, so the list stays disabled.
    EXPECT_FALSE(h.choice->areaList()->isEnabled());
    EXPECT_EQ(h.choice->regionList()->currentIndex(), -1);
    h.chooseRegion(0);
    QComboBox* area = h.choice->areaList();
    ASSERT_TRUE(area->isEnabled());
    // Two headings and three areas of the first region.
    EXPECT_EQ(area->count(), 5);
    EXPECT_EQ(area->currentIndex(), 0);
    // The colour is set on the heading's item alone; an ordinary area carries no colour of its
    // own.
    EXPECT_EQ(area->itemData(0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(area->itemData(1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(h.choice->values().taken()) << "the first item shows without being taken";
    EXPECT_EQ(h.choice->values().kraj, u("Středočeský"));

    area->setFocus();
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        QTest::keyClick(area, key);
        EXPECT_EQ(QApplication::focusWidget(), area);
        EXPECT_FALSE(h.choice->values().taken());
    }
    // One step from the heading to "Kladno". Moving there already takes the area, before Tab or
    // Enter is pressed.
    QTest::keyClick(area, Qt::Key_Down);
    EXPECT_TRUE(h.choice->values().taken());
    EXPECT_EQ(h.choice->values().obec, u("Kladno"));
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), area);
    EXPECT_EQ(h.choice->values().vazbammr, QStringLiteral("2"));
    EXPECT_GT(h.changes, 0);
}

TEST(MmrChoiceWidget, StornoAndEscLeaveFromARefusedItem)
{
    ensureApp();
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Storno");
        Host h;
        h.chooseRegion(1);
        QComboBox* area = h.choice->areaList();
        area->setFocus();
        // The area without its group row: taking it is refused and nothing breaks.
        area->setCurrentIndex(2);
        // Position 2 of the second region is "Bez skupiny". It is no heading, but without a group
        // row it has no values to take, so Tab is held back in the same way.
        QTest::keyClick(area, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), area);
        EXPECT_FALSE(h.choice->values().taken());
        // Both ways out are tried while the refused item still holds the focus, each on a new
        // host, since the first one closes its dialog.
        if (esc)
            QTest::keyClick(area, Qt::Key_Escape);
        else
            QTest::mouseClick(h.storno, Qt::LeftButton);
        EXPECT_FALSE(h.dialog.isVisible());
        EXPECT_EQ(h.dialog.result(), QDialog::Rejected);
    }
}

} // namespace
