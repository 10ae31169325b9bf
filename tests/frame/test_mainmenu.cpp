/*
 * Runs the application's menu through its real QAction objects and checks what the user would see
 * or get from it. The fixture builds a main window and, on top of it, an application over a
 * temporary folder with a fake opener. Tests hand the menu targets with setTarget, trigger bars
 * and then look at two records: the shared list ran, filled by the targets of registerAll, and the
 * boxes collected by a ScriptedResponder, which has to exist before the bar is triggered. Which
 * bars and pads are visible depends on the targets set so far, so registration comes before any
 * check of captions.
 */
#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "xbase/utf8.h"

#include "fakeopener.h"
#include "frametest.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using frame::Answer;
using frame::MenuBar;
using frame::MenuPad;

namespace {

using ::xb::u;

// What the user sees of a menu: captions of visible bars, "-" for a visible separator,
// "> caption" for a submenu.
QStringList visibleBars(QMenu* m)
{
    QStringList out;
    // A hidden separator leaves no entry, so an expected list also proves that no stray line
    // remains beside bars that are not shown.
    for (QAction* a : m->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << "> " + a->text();
        else
            out << a->text();
    }
    return out;
}

// Captions keep their "&", so the expected lists fix the mnemonic letters of the pads too.
QStringList visiblePads(QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        if (a->isVisible())
            out << a->text();
    return out;
}

// The bars that registerAll gives a target. KonecProgramu is absent because it shows and works
// without one. A new bar that needs a target has to be added here, otherwise the tests that go
// through this list do not cover it.
const MenuBar kAllTargets[] = {
    MenuBar::PrehledBytu,   MenuBar::NastaveniRoku,  MenuBar::KvrKonf,
    MenuBar::KvrImp,        MenuBar::ImportSouboru,  MenuBar::ZarazeniDomu,
    MenuBar::HromPres,      MenuBar::HromDel,        MenuBar::DatumOdeslani,
    MenuBar::DatumDoruceni, MenuBar::DatumRealizace, MenuBar::Udaje,
    MenuBar::KvrExp,        MenuBar::Oznameni,       MenuBar::PrehledBytuSestava,
    MenuBar::ProtokolPloch, MenuBar::PrehledNajemcu, MenuBar::SeznamOznameni,
    MenuBar::SeznamDomu,    MenuBar::UdrzbaDB,       MenuBar::VytvoreniCdx,
    MenuBar::CiloveHodnoty, MenuBar::Nastaveni,      MenuBar::OAplikaci,
};

class MainMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { frametest::ensureApp(); }
    void SetUp() override
    {
        // The window comes first because the application is built on its raw pointer; TearDown
        // takes them apart in the reverse order.
        window = std::make_unique<frame::MainWindow>();
        app = std::make_unique<frame::Application>(window.get(), tmp.path(), QString());
        app->setDataSetOpener(&opener);
        menu = app->mainMenu();
    }
    void TearDown() override
    {
        app.reset();
        window.reset();
    }
    void registerAll()
    {
        // Each target notes its own bar in ran. It returns false because true from Nastaveni means
        // a changed data folder, which sets reload and brings up the restart message.
        for (MenuBar b : kAllTargets)
            menu->setTarget(b, [this, b] {
                ran.push_back(b);
                return false;
            });
    }
    // A modeless form in the MDI area.
    QWidget* openForm(const QString& caption)
    {
        // The form is created without a parent and ends up inside a QMdiSubWindow, so its
        // parentWidget() is that subwindow. The returned pointer is the inner form, not the frame
        // around it.
        auto* w = new QWidget;
        w->setWindowTitle(caption);
        window->addForm(w)->show();
        return w;
    }

    // The folder and the opener are declared before the application and therefore outlive it; the
    // application is given the address of the opener.
    QTemporaryDir tmp;
    frametest::FakeOpener opener;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    // Borrowed from the application and valid only until TearDown resets it.
    frame::MainMenu* menu = nullptr;
    // Bars whose targets have run, in order. It grows over a whole test, so a test clears it
    // before it compares a single trigger.
    std::vector<MenuBar> ran;
};

TEST_F(MainMenuTest, EveryPadWithItsBars)
{
    registerAll();
    // Okno is not in the list: that pad exists only while some form has a window bar.
    EXPECT_EQ(visiblePads(window->menuBar()),
              (QStringList{u("Ú&lohy"), "&Sestavy", "&Editace", "Se&rvis", "&O aplikaci"}));
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Ulohy)),
              (QStringList{u("Přehled bytů a nájemců"),
                           "-",
                           u("Nastavení roku"),
                           "-",
                           u("Konfigurace pro import dat ze Kaverin"),
                           u("Import dat ze Kaverin"),
                           "-",
                           u("Import dat ze souboru typu DBF nebo XLS"),
                           "-",
                           u("Zařazení domů (načtení cílového nájemného) dle MMR"),
                           "-",
                           u("Hromadné zkopírování bytů do jiného roku"),
                           u("Hromadné zrušení bytů z evidence"),
                           u("Hromadný zápis data odeslání"),
                           u("Hromadný zápis data doručení"),
                           u("Hromadný zápis data realizace zvýšení nájemného"),
                           u("Hromadný zápis údaje 1 - 4"),
                           "-",
                           u("Export dat do Kaverin"),
                           "-",
                           u("Konec programu")}));
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Sestavy)),
              (QStringList{u("Oznámení, soupiska, obálky"), u("Přehled bytů v evidenci"),
                           u("Protokol o zvýšení nájemného s výčtem ploch"),
                           u("Přehled nájemců včetně starého a nového nájmu"),
                           u("Seznam odeslaných, neodeslaných, doručených, nedoručených oznámení"), u("Seznam domů")}));
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Editace)),
              (QStringList{u("&Zpět"), u("Znov&u"), "-", u("Vy&jmout"), u("&Kopírovat"), u("&Vložit"), u("Vy&mazat"),
                           "-", u("Vybr&at vše")}));
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Servis)),
              (QStringList{u("Údržba databáze"), u("Vytvoření CDX souborů"), "-", "> Definice", "-", u("Nastavení")}));
    // The submenu is no pad of its own, so it is found as the action in Servis that carries a
    // menu. The list checked just above allows only one such action.
    QMenu* definice = nullptr;
    for (QAction* a : menu->pad(MenuPad::Servis)->actions())
        if (a->menu())
            definice = a->menu();
    ASSERT_TRUE(definice);
    EXPECT_EQ(visibleBars(definice), QStringList{u("Cílové hodnoty měsíčního nájemného v Kč/m2")});

    EXPECT_EQ(menu->padAction(MenuPad::Sestavy)->statusTip(), u("Úlohy, které byste měli provést každý měsíc"));
    EXPECT_EQ(menu->padAction(MenuPad::Editace)->statusTip(), u("Upraví text nebo aktuální výběr"));

    struct EditBar
    {
        const char* caption;
        const char* shortcut;
        const char* status;
    };
    // In the order of the Editace pad with its separators left out, since the loop below pairs the
    // rows with the actions by index.
    const EditBar edits[] = {
        {"&Zpět", "Ctrl+Z", "Anuluje poslední příkaz nebo akci."},
        {"Znov&u", "Ctrl+R", "Opakuje poslední příkaz či akci."},
        {"Vy&jmout", "Ctrl+X", "Odstraní vybranou oblast a umístí ji do schránky."},
        {"&Kopírovat", "Ctrl+C", "Zkopíruje vybranou oblast do schránky."},
        {"&Vložit", "Ctrl+V", "Vloží obsah schránky."},
        {"Vy&mazat", "", "Odstraní vybranou oblast a neumístí ji do schránky."},
        {"Vybr&at vše", "Ctrl+A", "Vybere všechny řádky textu nebo objekty v aktuálním okně."},
    };
    QList<QAction*> editActions;
    for (QAction* a : menu->pad(MenuPad::Editace)->actions())
        if (!a->isSeparator())
            editActions << a;
    // Stops the test here when the number differs, because the loop indexes both lists up to 6.
    ASSERT_EQ(editActions.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(editActions[i]->text(), u(edits[i].caption));
        EXPECT_EQ(editActions[i]->shortcut(), QKeySequence(QString::fromLatin1(edits[i].shortcut))) << i;
        EXPECT_EQ(editActions[i]->statusTip(), u(edits[i].status));
    }

    // Each bar runs its own target.
    for (MenuBar b : kAllTargets) {
        if (b == MenuBar::VytvoreniCdx)
            continue; // asks first; below
        // Cleared for each bar, so that the exact comparison proves one run of the right target
        // and of no other: after Udaje is triggered, ran must be {Udaje}, not a list that merely
        // contains it.
        ran.clear();
        menu->action(b)->trigger();
        EXPECT_EQ(ran, std::vector<MenuBar>{b}) << int(b);
    }
}

TEST_F(MainMenuTest, BarsWithoutTargetsDoNotAppear)
{
    // With no target at all, Sestavy, Servis and O aplikaci vanish as pads, while Editace stays
    // because its bars need none.
    EXPECT_EQ(visiblePads(window->menuBar()), (QStringList{u("Ú&lohy"), "&Editace"}));
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Ulohy)), QStringList{u("Konec programu")});

    menu->setTarget(MenuBar::HromDel, [] { return false; });
    menu->setTarget(MenuBar::CiloveHodnoty, [] { return false; });
    // In the full menu two separators stand between these bars, one on each side of the export to
    // Kaverin. With that export hidden they shrink to one, and no separator opens the list.
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Ulohy)),
              (QStringList{u("Hromadné zrušení bytů z evidence"), "-", u("Konec programu")}));
    EXPECT_EQ(visiblePads(window->menuBar()), (QStringList{u("Ú&lohy"), "&Editace", "Se&rvis"}));
    // One visible bar inside the submenu is enough to show the submenu and the pad above it. The
    // separators that surround it in the full menu are gone, as nothing visible is left on either
    // side.
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Servis)), QStringList{"> Definice"});

    // Visibility is worked out again when a target is taken away: the submenu loses its only bar,
    // and with it the whole Servis pad goes.
    menu->clearTarget(MenuBar::CiloveHodnoty);
    EXPECT_EQ(visiblePads(window->menuBar()), (QStringList{u("Ú&lohy"), "&Editace"}));
    EXPECT_FALSE(menu->trigger(MenuBar::CiloveHodnoty));
}

TEST_F(MainMenuTest, KonecProgramuEndsTheWait)
{
    // One byte serves as the container, since the fake opener is installed.
    frametest::writeFile(QDir(tmp.path()).filePath("DATA/MORVADEL.DBC"), "x");
    frame::ScriptedResponder r;
    bool waited = false;
    // Do() blocks while it waits for events, so the trigger has to come from a timer that fires
    // inside that wait. If the bar did not end the wait, Do() would not return and the test would
    // hang. The wait flag is read before the trigger, while it can still be true.
    QTimer::singleShot(0, [&] {
        waited = app->isWaitingForEvents();
        menu->action(MenuBar::KonecProgramu)->trigger();
    });
    app->Do();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(app->lisclean);
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join("|").toStdString();
}

TEST_F(MainMenuTest, GuardAgainstOpenForms)
{
    registerAll();
    frame::ScriptedResponder r;
    const QString refusal = u("Před spuštěním této úlohy musíte uzavřít všechy formuláře!");

    // A tool window (the error messenger's) does not count.
    QWidget tool;
    // Marked before it is shown, so that the guard does not take this top-level widget for an open
    // form.
    frame::MainWindow::markAsToolWindow(&tool);
    tool.show();
    menu->action(MenuBar::NastaveniRoku)->trigger();
    EXPECT_EQ(ran, std::vector<MenuBar>{MenuBar::NastaveniRoku});

    QWidget* form = openForm("Seznam");
    // Clearing inside the loop drops the run noted before the form was opened. It also leaves ran
    // empty afterwards, which the comparison of Nastaveni and PrehledBytu further down relies on.
    for (MenuBar b : {MenuBar::NastaveniRoku, MenuBar::UdrzbaDB}) {
        ran.clear();
        menu->action(b)->trigger();
        EXPECT_TRUE(ran.empty());
    }
    // One refusal for each of the two bars; the tool window above added none.
    ASSERT_EQ(r.boxes().size(), 2);
    EXPECT_EQ(r.boxes()[0].text, refusal);
    EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
    EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
    EXPECT_TRUE(r.boxes()[0].beeped);

    // Bars that need no closed forms run.
    menu->action(MenuBar::Nastaveni)->trigger();
    menu->action(MenuBar::PrehledBytu)->trigger();
    EXPECT_EQ(ran, (std::vector<MenuBar>{MenuBar::Nastaveni, MenuBar::PrehledBytu}));
    delete form;
}

TEST_F(MainMenuTest, RebuildingIndexesAsksFirstThenGuards)
{
    registerAll();
    const QString question = u("Přeindexování souborů může trvat na rozsáhlých datech i desítky minut. Zajistěte, aby "
                               "ke stejným datům nyní nepřistupoval jiný uživatel. Chcete pokračovat?");
    {
        // The answers are used up in order: No for the first trigger, which must leave the target
        // alone, and Yes for the second, which runs it once.
        frame::ScriptedResponder r({Answer::No, Answer::Yes});
        menu->action(MenuBar::VytvoreniCdx)->trigger();
        EXPECT_TRUE(ran.empty());
        menu->action(MenuBar::VytvoreniCdx)->trigger();
        EXPECT_EQ(ran, std::vector<MenuBar>{MenuBar::VytvoreniCdx});
        EXPECT_EQ(r.texts(), (QStringList{question, question}));
        EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
        EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::YesNo);
    }
    ran.clear();
    // The question still comes first with a form open. Yes does not get past the guard: the
    // refusal follows and the target does not run, which is why the texts are compared in their
    // order.
    openForm("Detail");
    frame::ScriptedResponder r({Answer::Yes});
    menu->action(MenuBar::VytvoreniCdx)->trigger();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(r.texts(), (QStringList{question, u("Před spuštěním této úlohy musíte uzavřít všechy formuláře!")}));
}

TEST_F(MainMenuTest, ChangedDataFolderEndsTheWait)
{
    frametest::writeFile(QDir(tmp.path()).filePath("DATA/MORVADEL.DBC"), "x");
    // Captured by reference, so the same target reports a change in the first half and none in the
    // second.
    bool changed = true;
    menu->setTarget(MenuBar::Nastaveni, [&] { return changed; });
    frame::ScriptedResponder r;
    // Fires inside the wait of Do(). The true returned by the target is what ends that wait, so
    // Do() coming back is part of the proof.
    QTimer::singleShot(0, [&] { menu->action(MenuBar::Nastaveni)->trigger(); });
    app->Do();
    EXPECT_TRUE(app->reload);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Došlo k změně databáze. Program bude restartován!"));
    EXPECT_EQ(r.boxes()[0].title, u("Upozornění"));
    EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Information);
    EXPECT_TRUE(r.boxes()[0].beeped);

    // Unchanged: nothing said, nothing ended.
    changed = false;
    // Put back by hand, because the first half left it true and the check below would otherwise
    // say nothing about the second trigger.
    app->reload = false;
    // A new responder starts without the restart message that the first one has collected.
    frame::ScriptedResponder quiet;
    menu->action(MenuBar::Nastaveni)->trigger();
    EXPECT_FALSE(app->reload);
    EXPECT_TRUE(quiet.boxes().isEmpty());
}

TEST_F(MainMenuTest, EngineErrorOfATargetGoesToTheErrorBox)
{
    int calls = 0;
    // The first call throws and the second succeeds, so Retry has to run the whole target again.
    // The true it then returns brings no restart message here, unlike with Nastaveni.
    menu->setTarget(MenuBar::PrehledBytu, [&]() -> bool {
        if (++calls == 1)
            throw xb::Error(xb::err::FileNotFound, u("Soubor ULOHY neexistuje."));
        return true;
    });
    frame::ScriptedResponder r({Answer::Retry});
    menu->action(MenuBar::PrehledBytu)->trigger();
    EXPECT_EQ(calls, 2);
    // A single text: the error box of the first call. The error reaches the user as a message with
    // its number, method and line and does not escape from trigger().
    EXPECT_EQ(r.texts(), QStringList{u("Chyba:    1 Soubor ULOHY neexistuje.\nMetoda: HLAVNI\nŘádek: 0")});
}

TEST_F(MainMenuTest, EditaceWorksOnTheFocusedEditor)
{
    window->show();
    // Focus and key events need a window that is really on screen, so the test does not go on
    // without it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* form = openForm("Editor");
    auto* line = new QLineEdit(form);
    auto* text = new QPlainTextEdit(form);
    auto* spin = new QSpinBox(form);
    line->move(0, 0);
    text->move(0, 40);
    spin->move(0, 200);
    form->resize(300, 300);
    // The form is already visible when these children are created, and Qt does not show children
    // added later by itself. A hidden widget could not take the focus.
    line->show();
    text->show();
    spin->show();
    window->activateWindow();
    // Triggers an Editace bar by its position, separators not counted; index 5, Clear, is the bar
    // that deletes without touching the clipboard. The list is gathered anew on each call.
    auto edit = [this](int index) {
        QList<QAction*> bars;
        for (QAction* a : menu->pad(MenuPad::Editace)->actions())
            if (!a->isSeparator())
                bars << a;
        bars[index]->trigger();
    };
    // Must follow the order of the bars in the pad, as the values are used as positions.
    enum
    {
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        Clear,
        SelectAll
    };

    line->setFocus();
    // Lets the focus change arrive before the first key; all that follows depends on the line edit
    // having the focus.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), line);
    QApplication::clipboard()->setText("ab");
    // The editor's own keys stay the editor's: one paste, not two.
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), "ab");
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line->selectedText(), "ab");
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line->text(), "ab");
    // Ctrl+R is the menu's redo.
    QTest::keyClick(line, Qt::Key_R, Qt::ControlModifier);
    // Redo repeats the cut that Ctrl+Z had just undone, so the text disappears again.
    EXPECT_EQ(line->text(), "");

    // The line is empty and the clipboard still holds "ab", so two pastes through the menu give
    // "abab".
    edit(Paste);
    edit(Paste);
    EXPECT_EQ(line->text(), "abab");
    edit(SelectAll);
    EXPECT_EQ(line->selectedText(), "abab");
    edit(Clear);
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab"); // cleared, not cut
    // One undo brings back all four characters, as the deletion of a selection is a single step.
    edit(Undo);
    EXPECT_EQ(line->text(), "abab");

    // From here the same bars must act on another kind of editor: their target is the widget
    // focused at the time, not the one used before.
    text->setFocus();
    QApplication::processEvents();
    text->setPlainText("první řádek");
    edit(SelectAll);
    edit(Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), u("první řádek"));
    edit(Clear);
    EXPECT_EQ(text->toPlainText(), "");

    // A spin box holds the focus itself while its text sits in an inner line edit, so the menu has
    // to reach that inner editor.
    spin->setFocus();
    QApplication::processEvents();
    spin->setValue(42);
    edit(SelectAll);
    edit(Cut);
    // The clipboard held the text copied from the plain text editor until now, and Clear did not
    // change it, so "42" can only come from this cut.
    EXPECT_EQ(QApplication::clipboard()->text(), "42");
}

TEST_F(MainMenuTest, WindowMenuFollowsItsForms)
{
    // The pad does not exist at all before the first window bar, which is more than being hidden.
    EXPECT_EQ(menu->pad(MenuPad::Okno), nullptr);
    QWidget* first = openForm("Detail bytu - záznam 1");
    QWidget* second = openForm("Detail bytu - záznam 12");
    menu->addWindowBar(first);
    menu->addWindowBar(second);
    menu->addWindowBar(second); // once only
    ASSERT_NE(menu->pad(MenuPad::Okno), nullptr);
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Okno)),
              (QStringList{u("Detail bytu - záznam 1"), u("Detail bytu - záznam 12")}));
    // Placed before O aplikaci.
    const QList<QAction*> pads = window->menuBar()->actions();
    // O aplikaci has no target here and is hidden, but actions() lists hidden pads too, so its
    // position can still be compared.
    EXPECT_EQ(pads.indexOf(menu->padAction(MenuPad::Okno)) + 1, pads.indexOf(menu->padAction(MenuPad::OAplikaci)));

    // Same captions: each bar stays with its own form.
    second->setWindowTitle(u("Detail bytu - záznam 1"));
    // Both bars carry the same caption at this moment. A removal that searched by caption could
    // take the bar of the other form; the three checks below would show it.
    menu->removeWindowBar(first);
    ASSERT_EQ(menu->windowBars().size(), 1);
    EXPECT_TRUE(menu->hasWindowBar(second));
    EXPECT_FALSE(menu->hasWindowBar(first));
    // The caption is no copy made when the bar was added: it follows the window title for as long
    // as the bar exists.
    second->setWindowTitle(u("Detail bytu - záznam 7"));
    EXPECT_EQ(menu->windowBars()[0]->text(), u("Detail bytu - záznam 7"));

    // Choosing a bar brings its form to the front.
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    // The other form was made active just before, so the check can only pass if the bar itself
    // changes the active subwindow.
    menu->windowBars()[0]->trigger();
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), second);

    // The last bar takes the pad with it; the next form brings it back.
    delete second->parentWidget();
    // Deleting the subwindow deletes the form within it. No removeWindowBar was called, so the
    // menu has to notice the end of the form by itself.
    EXPECT_EQ(menu->pad(MenuPad::Okno), nullptr);
    EXPECT_TRUE(menu->windowBars().isEmpty());
    // This form lost its bar earlier but is still open, so it can be added again.
    menu->addWindowBar(first);
    ASSERT_NE(menu->pad(MenuPad::Okno), nullptr);
    EXPECT_EQ(visibleBars(menu->pad(MenuPad::Okno)), QStringList{u("Detail bytu - záznam 1")});
}

} // namespace
