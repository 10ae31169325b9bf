// The toolbar that keeps its place in the INI file, and the error messenger's windows on it: one
// numbered button per handle with messages, the message window and its buttons, closing a list
// removing its button, and the bar's place kept across a restart.
#include "formbase/toolbar/b_toolbar.h"
#include "formbase/toolbar/errmessscreen.h"

#include "formtest.h"
#include "frame/errormessager.h"
#include "frame/messages.h"

#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

// Runs the parser over each row, then checks the writer on one docked and one floating place.
// Blank text gives no place at all, text without a comma gives a dock number, and text with a
// comma gives a floating place with the top first.
TEST(ToolbarPlace, EntriesAsATable)
{
    // A row with placed false is checked for that alone, and a docked row is not checked for top
    // and left, so the zeros there are fillers.
    struct Case
    {
        const char* text;
        bool placed;
        int dock; // -1 floating
        int top;
        int left;
    };
    // Parts that are not numbers read as 0, so "abc" is dock 0 and "12,x" floats at top 12, left
    // 0. A third part is ignored: "5,6,7" gives 5 and 6.
    const Case cases[] = {
        {"", false, 0, 0, 0},
        {"   ", false, 0, 0, 0},
        {"0", true, 0, 0, 0},
        {"3", true, 3, 0, 0},
        {"1", true, 1, 0, 0},
        {"abc", true, 0, 0, 0},
        {"120,340", true, -1, 120, 340},
        {"12,x", true, -1, 12, 0},
        {"5,6,7", true, -1, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto p = formbase::parseToolbarPlace(QString::fromLatin1(c.text));
        ASSERT_EQ(p.has_value(), c.placed);
        if (!p)
            continue;
        // A floating place has no dock value, so value_or turns it into the -1 of the table and
        // one comparison serves both kinds.
        EXPECT_EQ(p->dock.value_or(-1), c.dock);
        if (!p->dock) {
            EXPECT_EQ(p->top, c.top);
            EXPECT_EQ(p->left, c.left);
        }
    }
    // The braces hold dock, top and left in that order. A docked place is written as its number
    // alone, without the two zeros.
    EXPECT_EQ(formbase::toolbarPlaceText({2, 0, 0}), QStringLiteral("2"));
    EXPECT_EQ(formbase::toolbarPlaceText({std::nullopt, 120, 340}), QStringLiteral("120,340"));
}

// Gives each test a shown main window with the messenger's windows installed, and helpers that
// reach the messenger through the current application object.
class Messenger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.window->resize(900, 700);
        // A child widget counts as visible only while its parent is shown, and the tests check the
        // bar with isVisible.
        program.window->show();
        formbase::installErrorMessagerWindows();
    }
    frame::ErrorMessager& mess() { return program.app->oErrMess(); }
    // The cast is unchecked: it holds only after installErrorMessagerWindows has run for the
    // current application, so a test that replaces the application must install again before
    // calling this.
    formbase::ErrMessWindows* windows() { return static_cast<formbase::ErrMessWindows*>(mess().view()); }
    QString iniEntry() { return program.app->ReadFromIni(QString(), QStringLiteral("ToolBar"), u("ToolbarPositions")); }

    Program program{false};
    // Declared after program, so it is destroyed before the application goes.
    frame::ScriptedResponder responder;
};

TEST_F(Messenger, TheToolbarTakesItsPlaceFromTheIni)
{
    struct Case
    {
        const char* entry;
        Qt::DockWidgetArea area;
        bool floating;
    };
    // An entry stays in the INI for the following rounds, so the row without one has to come
    // first.
    const Case cases[] = {
        {nullptr, Qt::TopDockWidgetArea, false},
        {"3", Qt::BottomDockWidgetArea, false},
        {"120,340", Qt::NoDockWidgetArea, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "no entry");
        if (c.entry)
            program.app->SaveToIni(QString::fromLatin1(c.entry), QStringLiteral("ToolBar"), u("ToolbarPositions"));
        const int h = mess().Start(QStringLiteral("Úloha"));
        mess().SaveError(h, QStringLiteral("x"));
        formbase::b_toolbar* bar = windows()->toolbar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->isFloating(), c.floating);
        // The entry holds top before left while QPoint takes x before y, so "120,340" is expected
        // at QPoint(340, 120).
        if (c.floating)
            EXPECT_EQ(bar->pos(), QPoint(340, 120));
        else
            EXPECT_EQ(program.window->dockWidgetArea(bar), c.area);
        // Closing the last list takes the bar away, so the next round gets a new bar that has to
        // read its place from the INI again.
        mess().CloseHandle(h);
        EXPECT_EQ(windows()->toolbar(), nullptr);
    }
}

TEST_F(Messenger, ButtonsWindowsAndClosingAList)
{
    const int a = mess().Start(u("Zápis data odeslání"));
    const int b = mess().Start(u("Kopie vybraných bytů do jíného roku"));
    for (const char* code : {"1", "2", "3", "4"})
        mess().SaveError(a, u("Zpráva s kódem %1").arg(QLatin1String(code)), QString::fromLatin1(code));
    // This has to stand before the first message of b, which brings its button.
    EXPECT_EQ(windows()->button(b), nullptr) << "a handle without messages has no button";
    mess().SaveError(b, u("Objekt : Nová 1 nebyl nalezen!"));

    formbase::ErrMessScreen* screen = windows()->screen(a);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->windowTitle(), u("Chybové hlášení"));
    EXPECT_FALSE(screen->windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(screen->list()->count(), 4);
    // The list shows each message after two spaces; the clipboard text checked further down has
    // none.
    EXPECT_EQ(screen->list()->item(0)->text(), u("  Zpráva s kódem 1"));
    EXPECT_EQ(screen->list()->currentRow(), 3) << "the newest line is selected";
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(screen->list()->item(i)->icon().isNull());
    EXPECT_FALSE(screen->clipboardButton()->isEnabled()) << "buttons wait for the task's end";
    screen->close();
    EXPECT_TRUE(mess().view()->isScreenOpen(a)) << "a window manager's close box does nothing while the task runs";

    ASSERT_NE(windows()->button(a), nullptr);
    // The handle is padded to two digits, so handles 1 and 2 show as 01 and 02.
    EXPECT_EQ(windows()->button(a)->text(), QStringLiteral("01"));
    EXPECT_EQ(windows()->button(b)->text(), QStringLiteral("02"));
    EXPECT_EQ(windows()->button(b)->toolTip(), u("Kopie vybraných bytů do jíného roku"));
    EXPECT_EQ(windows()->toolbar()->buttons().size(), 2);

    // Stop returns the number of messages saved under the handle, four here, and marks the task's
    // end that the buttons wait for.
    EXPECT_EQ(mess().Stop(a), 4);
    EXPECT_TRUE(screen->clipboardButton()->isEnabled());
    EXPECT_TRUE(screen->closeButton()->isEnabled());
    EXPECT_TRUE(screen->printButton()->isEnabled()) << "it prints through the universal print form";
    // While a preview is on screen the list is not printed.
    frame::oApp->jeaktivninahled = true;
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    frame::oApp->jeaktivninahled = false;
    EXPECT_EQ(responder.shown().last().text, u("Nelze tisknout je-li aktivní náhled!"));
    EXPECT_EQ(responder.shown().last().title, u("Upozornění"));
    QTest::mouseClick(screen->clipboardButton(), Qt::LeftButton);
    // Each message ends with a line break, the last one too.
    EXPECT_EQ(QApplication::clipboard()->text(),
              u("Zpráva s kódem 1\nZpráva s kódem 2\nZpráva s kódem 3\nZpráva s kódem 4\n"));
    EXPECT_EQ(responder.shown().last().text, u("Seznam chyb byl uložen do schránky."));

    // A window manager's close box acts as "Zavřít" now.
    screen->close();
    EXPECT_FALSE(mess().view()->isScreenOpen(a));
    windows()->button(a)->zobrazit();
    // The window is asked for again after reopening; the pointer taken before the close is not
    // used any more.
    screen = windows()->screen(a);
    ASSERT_NE(screen, nullptr);

    // "Zavřít" closes the window only; the button shows it again.
    QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(mess().view()->isScreenOpen(a));
    EXPECT_NE(windows()->button(a), nullptr);
    windows()->button(a)->zobrazit();
    ASSERT_TRUE(mess().view()->isScreenOpen(a));
    // The messages belong to the handle and outlive the window, so the reopened list has all four
    // lines. Its buttons are enabled at once because the task has already stopped.
    EXPECT_EQ(windows()->screen(a)->list()->count(), 4);
    EXPECT_TRUE(windows()->screen(a)->closeButton()->isEnabled());

    // "Zrušit" drops the handle: its window and button go, the other stays.
    windows()->button(a)->zrusit();
    // No event loop runs in the test body, so objects released with deleteLater go only when these
    // events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Index 0 is the answer for a handle that is no longer held.
    EXPECT_EQ(mess().HandleToIndex(a), 0);
    EXPECT_FALSE(mess().view()->isScreenOpen(a));
    EXPECT_EQ(windows()->button(a), nullptr);
    ASSERT_EQ(windows()->toolbar()->buttons().size(), 1);
    EXPECT_EQ(windows()->toolbar()->buttons().at(0), windows()->button(b));
}

TEST_F(Messenger, AHandleAbove99ShowsItsWholeNumber)
{
    // Uses up handles 1 to 99, none of them with a message, so the next Start returns 100.
    for (int i = 1; i < 100; ++i)
        mess().Start(QStringLiteral("T"));
    const int h = mess().Start(QStringLiteral("T"));
    ASSERT_EQ(h, 100);
    mess().SaveError(h, QStringLiteral("x"));
    EXPECT_EQ(windows()->button(h)->text(), QStringLiteral("100"));
}

TEST_F(Messenger, TheFloatingPlaceIsKeptAcrossARestart)
{
    const int h = mess().Start(QStringLiteral("T"));
    mess().SaveError(h, QStringLiteral("x"));
    formbase::b_toolbar* bar = windows()->toolbar();
    // Top 150 and left 210: the INI text keeps this order, while the position checked below is
    // QPoint(210, 150).
    bar->setPlace({std::nullopt, 150, 210});
    mess().CloseHandle(h);
    EXPECT_EQ(iniEntry(), QStringLiteral("150,210"));

    // The program ends with the bar docked on the left: the end records that too.
    const int h2 = mess().Start(QStringLiteral("T"));
    mess().SaveError(h2, QStringLiteral("x"));
    // This is a new bar, as the first one went with its handle, so the place can only have come
    // from the stored entry.
    EXPECT_TRUE(windows()->toolbar()->isFloating());
    EXPECT_EQ(windows()->toolbar()->pos(), QPoint(210, 150));
    // The handle is left open on purpose: no closing of a list can write this place, so the entry
    // found later comes from the end of the application.
    windows()->toolbar()->setPlace({1, 0, 0});
    // The old application must be gone before the new one is built. With the assignment alone,
    // make_unique would run first and both would exist at once.
    program.app.reset();
    program.app = std::make_unique<frame::Application>(program.window.get(), program.dir.path(), QString());
    EXPECT_EQ(iniEntry(), QStringLiteral("1"));
    // The new application has a messenger of its own, which needs its windows before a message is
    // saved.
    formbase::installErrorMessagerWindows();
    const int h3 = mess().Start(QStringLiteral("T"));
    mess().SaveError(h3, QStringLiteral("x"));
    EXPECT_EQ(program.window->dockWidgetArea(windows()->toolbar()), Qt::LeftDockWidgetArea);
}

} // namespace
