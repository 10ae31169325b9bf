// Base controls: anchoring after resizes in both directions at every depth, the null text of a
// text box, the combo box's answer to a locked record, and right clicks up the container chain.
#include "gridfixture.h"
#include "xbase/utf8.h"

#include "formbase/baseform.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/grid/b_grid.h"
#include "formbase/grid/b_seekgrid.h"
#include "frame/messages.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace formbase;

namespace {

using ::xb::u;

// Drives the base controls as a user would and checks what they show and what reaches the form.
// Layout is tested by resizing a form and broadcasting the change, data binding through cursors in
// the form's session, and right clicks by sending context menu events to single controls. The
// locked record case uses a table from the grid fixture and a second session in the role of the
// other user. The application is created once for the suite, before any test makes a widget.
class ControlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gridtest::ensureApp(); }
};

// Records whether the form's screen was locked while it re-laid itself.
class Probe : public QWidget, public Resizable
{
public:
    using QWidget::QWidget;
    void setResized(bool) override
    {
        ++calls;
        // Once a call finds the screen unlocked the flag stays false. It would also stay true
        // without any call, which is why the test checks the count as well.
        lockedEveryTime = lockedEveryTime && !window()->updatesEnabled();
    }
    int calls = 0;
    bool lockedEveryTime = true;
};

// The offset type decides what an anchored control follows: 0 nothing, 1 the width, 2 the height,
// 3 both. Grids keep their corner and take the change into their size.
TEST_F(ControlsTest, AnchoredControlsFollowTheFormInBothDirectionsAtEveryDepth)
{
    QDialog form;
    form.resize(600, 400);
    br_commandbutton* buttons[4];
    for (int code = 0; code < 4; ++code) {
        buttons[code] = new br_commandbutton(QStringLiteral("B%1").arg(code), &form);
        buttons[code]->setGeometry(500, 20 + 40 * code, 80, 25);
        buttons[code]->setOffsettype(code);
    }
    auto* box = new b_container(&form);
    box->setGeometry(20, 200, 300, 150);
    auto* deep = new br_checkbox(u("Jen 1 detail"), box);
    deep->setGeometry(200, 100, 90, 20);
    deep->setOffsettype(3);
    auto* grid = new br_grid(&form);
    grid->setGeometry(10, 10, 400, 150);
    auto* seek = new b_seekgrid(&form);
    seek->setGeometry(340, 200, 200, 180);
    auto* probe = new Probe(box);
    form.show();
    // For a button the distance runs from its left or top edge to the form's far edge: 600 - 500 =
    // 100. For the grid it runs from its right or bottom edge: 600 - (10 + 400) = 190.
    EXPECT_EQ(buttons[1]->offset_x(), 100);
    EXPECT_EQ(buttons[2]->offset_y(), 400 - 100);
    EXPECT_EQ(grid->offset_x(), 190);
    EXPECT_EQ(grid->offset_y(), 240);

    struct Case
    {
        int width, height;
    };
    // Wider and taller, then smaller than designed, then back.
    for (const Case& c : {Case{700, 450}, Case{540, 360}, Case{600, 400}}) {
        // The sizes give changes of (100, 50), (-60, -40) and (0, 0), so button 3 goes from (500,
        // 140) to (600, 190), then (440, 100), then home. Ending at the design size shows that
        // nothing drifts.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const int dx = c.width - 600, dy = c.height - 400;
        form.resize(c.width, c.height);
        // The form is a plain QDialog, so the test sends the broadcast itself after each resize.
        broadcastResized(&form);
        EXPECT_EQ(buttons[0]->pos(), QPoint(500, 20));
        EXPECT_EQ(buttons[1]->pos(), QPoint(500 + dx, 60));
        EXPECT_EQ(buttons[2]->pos(), QPoint(500, 100 + dy));
        EXPECT_EQ(buttons[3]->pos(), QPoint(500 + dx, 140 + dy));
        for (auto* b : buttons)
            EXPECT_EQ(b->size(), QSize(80, 25));
        EXPECT_EQ(deep->pos(), QPoint(200 + dx, 100 + dy)); // inside a container: its own left, the form's width
        EXPECT_EQ(grid->geometry(), QRect(10, 10, 400 + dx, 150 + dy));
        EXPECT_EQ(seek->geometry(), QRect(340, 200, 200 + dx, 180 + dy));
        EXPECT_EQ(seek->grdNavigace->size(), seek->size());
        // QRect::bottom() is top + height - 1, so this means the seek box touches the lower edge
        // exactly.
        EXPECT_EQ(seek->txtSeekBox->geometry().bottom(), seek->height() - 1);
    }
    // One call for each of the three sizes; the lock must be gone again after the last.
    EXPECT_EQ(probe->calls, 3);
    EXPECT_TRUE(probe->lockedEveryTime);
    EXPECT_TRUE(form.updatesEnabled());

    // Moving the window (a restored position) keeps the distances of the design.
    form.move(150, 120);
    // The form is back at its design size and only its place on the screen differs, so the
    // broadcast must change nothing.
    broadcastResized(&form);
    EXPECT_EQ(buttons[3]->pos(), QPoint(500, 140));
    EXPECT_EQ(buttons[1]->offset_x(), 100);
}

class TestForm : public baseform
{
public:
    TestForm() { setObjectName("TestForm"); }
};

TEST_F(ControlsTest, ATextBoxShowsNullAsQuestionMarks)
{
    TestForm form;
    xb::Cursor& c = form.session().createCursor("T", {{"d", 'D', 8, 0, true}, {"t", 'C', 10, 0, true}});
    // One field is null and the other is not, so the placeholder is shown to depend on the value
    // and not on the binding.
    c.appendRow(xb::Row{{xb::Value::null(xb::Value::Type::Date), xb::Value(QStringLiteral("abc"))}});
    c.goTop();
    auto* date = new b_textbox(&form);
    date->setControlSource("T.d");
    auto* text = new b_textbox(&form);
    text->setControlSource("T.t");
    date->refreshValue();
    text->refreshValue();
    EXPECT_EQ(date->text(), "< ??? >");
    // Only the beginning is compared, because the field is wider than the text.
    EXPECT_TRUE(text->text().startsWith("abc"));
    c.replace("d", xb::Value::date(QDate(2024, 3, 17)));
    date->refreshValue();
    EXPECT_EQ(date->text(), "17.03.2024");
}

TEST_F(ControlsTest, AComboBoxOnARecordLockedByAnotherUserWarnsAndShowsItsOldText)
{
    QTemporaryDir dir;
    const QString path = gridtest::makeData(dir.path(), 20);
    // This session outlives both passes below, so record 1 stays locked throughout.
    xb::DataSession other;
    xb::Cursor& holder = other.use(path, "D");
    holder.go(1);
    holder.lockRecord();

    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "drop-down list");
        TestForm form;
        // Keeps the wait for the lock short; it cannot succeed here.
        form.session().settings().lockRetryMs = 50;
        xb::Cursor& c = form.session().use(path, "DATA");
        c.setBuffering(xb::Buffering::Row);
        c.go(1);
        auto* combo = new b_combobox(&form);
        combo->setEditable(editable);
        combo->addItems({"Brno", "Praha"});
        combo->setControlSource("DATA.ab_obec");
        combo->refreshValue();
        ASSERT_EQ(combo->currentText().trimmed(), "Brno");
        form.show();
        combo->setFocus();
        // The focus event is sent by hand, so the test does not depend on the window becoming
        // active. On focus the combo box notes its present value in the form's oldhodnota.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(combo, &in);
        EXPECT_EQ(form.oldhodnota.toString().trimmed(), "Brno");

        // Must exist before the choice is made: it takes the message box and records it, where a
        // real one would wait for a user.
        frame::ScriptedResponder r;
        // Changing the index from code does not emit activated, so the signal for a user's choice
        // is emitted separately.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
        EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
        EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
        EXPECT_TRUE(r.boxes()[0].beeped);
        // Only the editable box returns to the old text; the drop-down list goes on showing the
        // new choice. In both cases the record stays unchanged, as the next checks show.
        EXPECT_EQ(combo->currentText().trimmed(), editable ? "Brno" : "Praha");
        EXPECT_FALSE(c.rowChanged());
        EXPECT_EQ(c.value("ab_obec").toString().trimmed(), "Brno");
    }
}

// A form that answers right clicks itself, recording what reached it.
class ClickForm : public QDialog, public RightClickHandler
{
public:
    void RightClick(int row, int column) override
    {
        ++clicks;
        // The level is read from the form's property at the moment of the click, so it shows what
        // was set on the way up.
        level = property("levelrightclick").toInt();
        // The row is stored as x and the column as y.
        at = QPoint(row, column);
    }
    int clicks = 0;
    int level = 0;
    QPoint at;
};

TEST_F(ControlsTest, RightClicksTravelUpToTheForm)
{
    ClickForm form;
    form.resize(400, 300);
    auto* frame = new b_pageframe(&form);
    frame->setGeometry(0, 0, 300, 200);
    // The frame already has two pages, so this one is the third.
    QWidget* third = frame->addPage("Page3");
    auto* box = new b_container(frame->page(0));
    auto* inFrame = new b_label("a", box);
    auto* onPage2 = new b_textbox(frame->page(1));
    auto* onPage3 = new b_label("c", third);
    auto* direct = new b_label("d", &form);
    direct->move(320, 250);
    auto* inGridCheck = new checkincontainer(&form);
    form.show();

    struct Case
    {
        QWidget* control;
        int clicks;
        int level;
        const char* what;
    };
    // Passing through the page frame raises the level to 1, while a container in between adds
    // nothing. Clicks from the third page do not arrive at all.
    const Case cases[] = {
        {inFrame, 1, 1, "a label in a container on the first page"},
        {onPage2, 1, 1, "a text box on the second page"},
        {onPage3, 0, 0, "a label on a page beyond the second"},
        {direct, 1, 0, "a label on the form"},
        {frame, 1, 1, "the page frame itself"},
        {inGridCheck->B_checkbox1, 1, 0, "the check box of a check-box container on the form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.clicks = 0;
        form.level = 0;
        // The property stays on the form between clicks, so it is cleared for each case.
        form.setProperty("levelrightclick", 0);
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), c.control->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(c.control, &e);
        EXPECT_EQ(form.clicks, c.clicks);
        EXPECT_EQ(form.level, c.level);
    }
    // The row and column are the form's character cell under the pointer.
    form.clicks = 0;
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(0, 0), direct->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(direct, &e);
    const QFontMetrics fm(form.font());
    // The label's corner is at (320, 250) in the form. With a font 16 high and 8 wide on average,
    // that is row 250 / 16 = 15 and column 320 / 8 = 40; integer division drops the remainder.
    EXPECT_EQ(form.at, QPoint(250 / fm.height(), 320 / fm.averageCharWidth()));
}

// The same check box container placed directly on the form does deliver its click, as the test
// above shows. Inside a grid's viewport the click must end there, although the form further up is
// a handler.
TEST_F(ControlsTest, AGridColumnsCheckBoxPassesRightClicksOnlyToAHandler)
{
    ClickForm form;
    b_grid grid(&form);
    auto* check = new checkincontainer(grid.viewport());
    form.show();
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), check->B_checkbox1->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(check->B_checkbox1, &e);
    EXPECT_EQ(form.clicks, 0);
}

} // namespace
