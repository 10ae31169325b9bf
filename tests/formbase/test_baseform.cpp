// The base form: remembered positions, the Window menu, the list of open forms.
#include "formtest.h"

#include "formbase/controls/anchoring.h"
#include "formbase/controls/screenlock.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"

#include <QAction>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>

using namespace formtest;

namespace {

// Checks how forms keep their window position in the ini, appear in the Window menu and the list
// of open forms, and suspend their screen. Each fixture starts the program without data in a fresh
// temporary folder, so no ini entry or menu bar carries over between tests. Forms go through
// openForm, are shown, and are closed with zrusitform; closing is what writes the position and
// removes the menu bar. The stored text is top before left, while QPoint takes left first, so the
// numbers appear swapped in the expectations.
struct PosCase
{
    const char* text;
    // No value means that the text gives no position at all, which is different from (0, 0).
    std::optional<QPoint> pos; // (left, top)
};

TEST(WindowPosition, ReadFromTheIniText)
{
    // The rows fix the tolerant reading: leading digits count and the rest is dropped (12x gives
    // 12), a part without digits is 0, a fraction is rounded (10.6 gives 11) and a third part is
    // ignored. Only the empty text yields no position.
    const PosCase cases[] = {
        {"120,300", QPoint(300, 120)},
        {"", std::nullopt},
        {"120", QPoint(120, 0)}, // no comma: the whole text is the left edge
        {",40", QPoint(40, 0)},
        {"abc", QPoint(0, 0)},
        {"12x,3y", QPoint(3, 12)},
        {" 50 , 60", QPoint(60, 50)},
        {"-5,7", QPoint(7, -5)}, // applied as read
        {"9000,9000", QPoint(9000, 9000)},
        {"1,2,3", QPoint(2, 1)},
        {"10.6,20", QPoint(20, 11)},
    };
    for (const PosCase& c : cases)
        EXPECT_EQ(formbase::parseWindowPos(QString::fromLatin1(c.text)), c.pos) << c.text;
}

TEST(WindowPosition, WrittenAsTopCommaLeftNeverNegative)
{
    // Each coordinate is clamped on its own: left -8 becomes 0 while top 120 stays. Reading does
    // not clamp, as the -5 row above shows.
    EXPECT_EQ(formbase::windowPosText(QPoint(-8, 120)), QStringLiteral("120,0"));
    EXPECT_EQ(formbase::windowPosText(QPoint(300, 120)), QStringLiteral("120,300"));
    EXPECT_EQ(formbase::windowPosText(QPoint(-3, -4)), QStringLiteral("0,0"));
}

// A modeless form that remembers its position under a shared key.
class PosForm : public formbase::baseform
{
public:
    PosForm(const QString& name, const QString& key)
    {
        // The name matters too: with an empty key it becomes the ini key.
        setName(name);
        aliasform = key;
        savewindow = true;
    }
};

// A modeless form sits directly inside its MDI subwindow. The result is null for a form that is a
// window of its own.
QMdiSubWindow* subOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

// May return null when openForm does, so tests assert the result where they depend on it. Callers
// do not touch the pointer again after zrusitform.
PosForm* showPosForm(const QString& name, const QString& key)
{
    auto* f = formbase::openForm(new PosForm(name, key));
    if (f)
        f->showModeless();
    return f;
}

// Googletest builds a new fixture for each test, so every test starts with its own program folder.
class Positions : public ::testing::Test
{
protected:
    Program program{false};
    // Reads back what closing a form stored. Note that SaveToIni takes the value first and then
    // the key.
    QString ini(const QString& key)
    {
        return program.app->ReadFromIni(QString(), key, QStringLiteral("WindowPositions"));
    }
};

TEST_F(Positions, SavedOnCloseAndRestoredRelativeToTheArea)
{
    PosForm* a = showPosForm(QStringLiteral("a"), QStringLiteral("spolecny"));
    ASSERT_TRUE(a && subOf(a));
    // Left of the area on purpose: the saved left edge must come out as 0.
    subOf(a)->move(-8, 120);
    a->zrusitform();
    EXPECT_EQ(ini(QStringLiteral("spolecny")), QStringLiteral("120,0"));

    // Replacing the entry after the first form has closed shows that the second form reads the ini
    // and does not inherit a place in memory. Done earlier, the closing form would overwrite it.
    program.app->SaveToIni(QStringLiteral("120,300"), QStringLiteral("spolecny"), QStringLiteral("WindowPositions"));
    PosForm* b = showPosForm(QStringLiteral("b"), QStringLiteral("spolecny"));
    EXPECT_EQ(subOf(b)->pos(), QPoint(300, 120));
    b->zrusitform();
}

// If the position were applied to the form, it would slide away from the corner of its subwindow's
// contents and leave a gap there.
TEST_F(Positions, ARestoredPlaceMovesTheSubwindowNeverTheFormInsideIt)
{
    program.window->resize(900, 700);
    program.window->show();
    PosForm* plain = showPosForm(QStringLiteral("plain"), QStringLiteral("bezpozice"));
    ASSERT_TRUE(plain && subOf(plain));

    // Beside a maximised window and without one.
    for (bool maximised : {true, false}) {
        // The first pass opens the form beside a maximised window, the second after showNormal has
        // undone that.
        if (maximised)
            subOf(plain)->showMaximized();
        program.app->SaveToIni(QStringLiteral("120,300"), QStringLiteral("pozice"), QStringLiteral("WindowPositions"));
        PosForm* f = showPosForm(QStringLiteral("f"), QStringLiteral("pozice"));
        ASSERT_TRUE(f && subOf(f));
        EXPECT_EQ(f->pos(), subOf(f)->contentsRect().topLeft()) << maximised;
        // The check is repeated after the pending events, so that a delayed move of the inner form
        // is caught as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(f->pos(), subOf(f)->contentsRect().topLeft()) << maximised;
        // The exact place is checked only in the pass without a maximised neighbour.
        if (!maximised) {
            EXPECT_EQ(subOf(f)->pos(), QPoint(300, 120));
        }
        f->zrusitform();
        subOf(plain)->showNormal();
    }
    plain->zrusitform();
}

// Whatever suspends a form's screen, the form shows again once every suspension ended, also when
// it ran inside a suspension of the main window.
// A window of its own (a modal form) is saved and restored by the same geometry, its client
// area: reopened it comes back where it was, not a frame's height higher each time.
TEST_F(Positions, AModalFormComesBackWhereItWas)
{
    program.app->SaveToIni(QStringLiteral("120,300"), QStringLiteral("modalni"), QStringLiteral("WindowPositions"));
    // Runs one whole life of a modal form. The timer has to be set before runModal, which blocks:
    // its callback then runs inside the modal loop, inspects the form and closes it, and that lets
    // runModal return. The key is empty, so the position is stored under the form's name.
    const auto runOnce = [&](const std::function<void(PosForm&)>& whileShown) {
        auto* f = formbase::openForm(new PosForm(QStringLiteral("modalni"), QString()));
        ASSERT_TRUE(f);
        QTimer::singleShot(0, f, [f, &whileShown] {
            whileShown(*f);
            f->zrusitform();
        });
        f->runModal();
    };
    // geometry() leaves out the window frame, while pos() includes it; the stored place is the one
    // from geometry().
    runOnce([](PosForm& f) { EXPECT_EQ(f.geometry().topLeft(), QPoint(300, 120)); });
    // Opening and closing without a move must write back the same text.
    EXPECT_EQ(ini(QStringLiteral("modalni")), QStringLiteral("120,300"));
    QPoint moved;
    runOnce([&](PosForm& f) {
        // move() works with the frame position, so the shift starts from pos(). The expected place
        // is then read from geometry() and not calculated, which keeps the test independent of the
        // frame's size.
        f.move(f.pos() + QPoint(15, 25));
        QCoreApplication::processEvents();
        moved = f.geometry().topLeft();
    });
    EXPECT_EQ(ini(QStringLiteral("modalni")), formbase::windowPosText(moved));
    // Reopening several times matters, because an error of one frame height would add up with each
    // round.
    for (int i = 0; i < 3; ++i)
        runOnce([&](PosForm& f) { EXPECT_EQ(f.geometry().topLeft(), moved) << i; });
}

// In Qt, suspending a parent also suspends its children, and resuming it revives only those not
// disabled themselves. A lock that noted the inherited state as the form's own and restored it
// would leave the form frozen after the parent resumes.
TEST_F(Positions, NoWindowStaysWithItsScreenSuspended)
{
    program.window->show();
    PosForm* f = showPosForm(QStringLiteral("zamek"), QStringLiteral("zamek"));
    ASSERT_TRUE(f);
    struct Case
    {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"refresh", [&] { f->refreshform(); }},
        {"resize broadcast", [&] { formbase::broadcastResized(f); }},
        {"scoped lock", [&] { formbase::ScreenLock lock(f); }},
        {"nested locks",
         [&] {
             formbase::ScreenLock outer(f);
             {
                 formbase::ScreenLock inner(f);
             }
             // Ending the inner lock must not resume the screen early.
             EXPECT_FALSE(f->updatesEnabled()) << "the outer lock still holds";
         }},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_TRUE(f->updatesEnabled()) << c.what;
        // Each action runs again with the main window and then the subwindow suspended around it.
        // The form is checked only after that outer suspension has ended.
        for (QWidget* outer : {static_cast<QWidget*>(program.window.get()), static_cast<QWidget*>(subOf(f))}) {
            outer->setUpdatesEnabled(false);
            c.run();
            outer->setUpdatesEnabled(true);
            EXPECT_TRUE(f->updatesEnabled()) << c.what << " inside a suspended " << outer->metaObject()->className();
        }
    }
    f->zrusitform();
}

TEST_F(Positions, JunkReadsAsZeroAndAnEmptyEntryLeavesThePlace)
{
    // Neither part has digits, so both read as 0 and the form lands in the corner.
    program.app->SaveToIni(QStringLiteral("x,y"), QStringLiteral("junk"), QStringLiteral("WindowPositions"));
    PosForm* a = showPosForm(QStringLiteral("a"), QStringLiteral("junk"));
    EXPECT_EQ(subOf(a)->pos(), QPoint(0, 0));
    a->zrusitform();

    // Without aliasform the form's name is the key, the same for saving and restoring.
    PosForm* c = showPosForm(QStringLiteral("vlastni"), QString());
    // The place without a stored entry is kept, to prove further down that it was not already (40,
    // 30).
    const QPoint before = subOf(c)->pos();
    subOf(c)->move(40, 30);
    c->zrusitform();
    // The subwindow was moved to left 40 and top 30, which is stored as top, then left.
    EXPECT_EQ(ini(QStringLiteral("vlastni")), QStringLiteral("30,40"));
    EXPECT_NE(before, QPoint(40, 30));
    PosForm* d = showPosForm(QStringLiteral("vlastni"), QString());
    EXPECT_EQ(subOf(d)->pos(), QPoint(40, 30));
    d->zrusitform();
}

// Both forms read the shared entry when they open, and each one overwrites it when it closes. Here
// b writes 60,200 first and a replaces it with 50,100.
TEST_F(Positions, TwoFormsSharingAliasformTheOneClosedLastDecides)
{
    program.app->SaveToIni(QStringLiteral("10,20"), QStringLiteral("det"), QStringLiteral("WindowPositions"));
    PosForm* a = showPosForm(QStringLiteral("det1"), QStringLiteral("det"));
    PosForm* b = showPosForm(QStringLiteral("det2"), QStringLiteral("det"));
    EXPECT_EQ(subOf(a)->pos(), QPoint(20, 10));
    EXPECT_EQ(subOf(b)->pos(), QPoint(20, 10));
    subOf(a)->move(100, 50);
    subOf(b)->move(200, 60);
    b->zrusitform();
    a->zrusitform();
    EXPECT_EQ(ini(QStringLiteral("det")), QStringLiteral("50,100"));
}

// A form listed in the Window menu.
class MenuForm : public formbase::baseform
{
public:
    // The listing flag is set before the form is shown, since showing is when the tests expect its
    // bar.
    MenuForm(const QString& name, const QString& caption, bool listed = true)
    {
        setName(name);
        setCaption(caption);
        zapisdomenuokno = listed;
    }
};

// The order is that of the menu's bars, which the tests expect to be the order of opening.
QStringList barTexts(frame::MainMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->windowBars())
        out.append(a->text());
    return out;
}

class WindowMenu : public ::testing::Test
{
protected:
    Program program{false};
    frame::MainMenu* menu() { return program.app->mainMenu(); }
    // Unlike showPosForm this does not allow for a refused form; the result of openForm is used at
    // once.
    MenuForm* show(const QString& name, const QString& caption, bool listed = true)
    {
        auto* f = formbase::openForm(new MenuForm(name, caption, listed));
        f->showModeless();
        return f;
    }
};

TEST_F(WindowMenu, BarsComeAndGoWithTheirFormsAndThePadWithTheLastBar)
{
    // With no listed form open, the pad itself does not exist.
    EXPECT_EQ(menu()->pad(frame::MenuPad::Okno), nullptr);
    MenuForm* one = show(QStringLiteral("det1"), u("Detail bytu 1"));
    MenuForm* twelve = show(QStringLiteral("det12"), u("Detail bytu 12"));
    ASSERT_NE(menu()->pad(frame::MenuPad::Okno), nullptr);
    EXPECT_EQ(barTexts(menu()), (QStringList{u("Detail bytu 1"), u("Detail bytu 12")}));

    // Captions that differ only in the record number: closing the first takes only its own bar.
    one->zrusitform();
    // The first caption is also the beginning of the second, so removing bars by a caption prefix
    // would take both.
    EXPECT_EQ(barTexts(menu()), QStringList{u("Detail bytu 12")});

    // Choosing the bar activates its form.
    MenuForm* other = show(QStringLiteral("jiny"), u("Jiný"));
    // Another form is made active first; otherwise triggering the bar would change nothing and
    // prove nothing.
    program.window->mdiArea()->setActiveSubWindow(subOf(other));
    menu()->windowBars().first()->trigger();
    EXPECT_EQ(program.window->mdiArea()->activeSubWindow(), subOf(twelve));

    twelve->zrusitform();
    other->zrusitform();
    // The pad goes with its last bar, and the next listed form has to bring it back.
    EXPECT_EQ(menu()->pad(frame::MenuPad::Okno), nullptr);
    MenuForm* again = show(QStringLiteral("det2"), u("Detail bytu 2"));
    EXPECT_NE(menu()->pad(frame::MenuPad::Okno), nullptr);
    again->zrusitform();
}

TEST_F(WindowMenu, CaptionAndNameChanges)
{
    // Both forms start with the same caption, and only one is listed. A menu that found its bars
    // by caption would rename or remove the wrong one when the unlisted form changes or closes.
    MenuForm* listed = show(QStringLiteral("det"), u("Detail"));
    MenuForm* unlisted = show(QStringLiteral("seznam"), u("Detail"), false);
    listed->setCaption(u("Detail bytu 5"));
    listed->setName(QStringLiteral("det5"));
    unlisted->setCaption(u("Jiný titulek"));
    EXPECT_EQ(barTexts(menu()), QStringList{u("Detail bytu 5")});
    unlisted->zrusitform();
    EXPECT_EQ(barTexts(menu()), QStringList{u("Detail bytu 5")});
    listed->zrusitform();
    EXPECT_TRUE(menu()->windowBars().isEmpty());
}

TEST_F(WindowMenu, ListOfOpenFormsShrinksOnlyWhenARowWasRemoved)
{
    // A reference, so the checks see what the forms do to the application's own list.
    auto& rows = program.app->seznamscreen;
    // One row names a form and one is blank. The detail form matches neither, so closing it must
    // leave both in place.
    rows = {frame::ScreenRow{QStringLiteral("data_nav"), QStringLiteral("data_nav")}, frame::ScreenRow{}};
    MenuForm* detail = show(QStringLiteral("data_det1"), u("Detail"));
    detail->zrusitform();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].form, QStringLiteral("data_nav"));

    MenuForm* list = show(QStringLiteral("data_nav"), u("Seznam"));
    // Renaming an open form carries its row along; closing then finds the row under the new name.
    list->setName(QStringLiteral("data_nav2"));
    EXPECT_EQ(rows[0].form, QStringLiteral("data_nav2"));
    list->zrusitform();
    // The size is asserted first because the next line indexes the list. The row left over is the
    // blank one.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].module.isEmpty());
}

TEST_F(WindowMenu, FormsCarryTheProgramsIcon)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // The icon is set before the form opens, and a plain red one cannot be confused with a
    // default.
    program.window->setWindowIcon(QIcon(red));
    MenuForm* f = show(QStringLiteral("f"), u("F"), false);
    EXPECT_EQ(f->windowIcon().pixmap(16, 16).toImage(), red.toImage());
    f->zrusitform();
}

TEST_F(WindowMenu, WaitmodeSetsTheBusyPointerOnEveryControl)
{
    MenuForm* f = show(QStringLiteral("f"), u("F"), false);
    auto* edit = new QLineEdit(f);
    f->waitmode(true);
    EXPECT_EQ(f->QWidget::cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(edit->QWidget::cursor().shape(), Qt::WaitCursor);
    f->waitmode(false);
    // The edit must get back its own text pointer, not the arrow of the form around it.
    EXPECT_EQ(edit->QWidget::cursor().shape(), Qt::IBeamCursor);
    f->zrusitform();
}

} // namespace
