// The about box: the version from the version record (empty without one), Enter starting the
// animation once, and the picture's pass at 50 pixels replacing the version; reached from the menu.
#include "frame/dialogs/framedialogs.h"
#include "frame/dialogs/oaplik.h"

#include "../formbase/formtest.h"
#include "formbase/controls/basecontrols.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/tasks.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace formtest;
using framedialogs::frm_oaplik;

namespace {

class AboutTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApp(); }
};

TEST_F(AboutTest, ShowsTheFileVersionOrNothingWithoutARecord)
{
    frm_oaplik* box = formbase::openForm(new frm_oaplik);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caption(), u("O aplikaci"));
    EXPECT_TRUE(QRegularExpression("^verze \\d+\\.\\d+\\.\\d+\\.\\d+$").match(box->versionLabel()->text()).hasMatch())
        << box->versionLabel()->text().toStdString();
    EXPECT_EQ(box->versionLabel()->text(), "verze " + framedialogs::versionRecord().at(3));
    delete box;
    for (const QStringList& record : {QStringList{}, QStringList{"a", "b", "c"}}) {
        frm_oaplik* bare = formbase::openForm(new frm_oaplik(record));
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->versionLabel()->text(), QString());
        delete bare;
    }
}

TEST_F(AboutTest, EnterStartsTheAnimationOnceAndThePassAt50PixelsReplacesTheVersion)
{
    frm_oaplik* box = formbase::openForm(new frm_oaplik({"", "", "Morvadel", "1.2.3.4"}));
    ASSERT_NE(box, nullptr);
    box->show();
    const QString version = box->versionLabel()->text();
    EXPECT_FALSE(box->timer().isActive());
    // Any other key does nothing.
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_FALSE(box->timer().isActive());
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(box->timer().isActive());
    EXPECT_EQ(box->timer().interval(), 100);
    EXPECT_EQ(box->picture()->x(), box->width());
    EXPECT_EQ(box->band()->x(), 0);
    box->tick();
    box->tick();
    // A second Enter while it runs does not start it again.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->picture()->x(), box->width() - 2);
    // Enter on the button belongs to the box too: it does not close it.
    box->backButton()->setFocus();
    QTest::keyClick(box->backButton(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());

    while (box->picture()->x() > 51)
        box->tick();
    EXPECT_EQ(box->versionLabel()->text(), version);
    box->tick();
    EXPECT_EQ(box->picture()->x(), 50);
    EXPECT_EQ(box->versionLabel()->text(), u("húúúúúúúúú"));
    // Out at the left, in again at the right; the version does not come back.
    while (box->picture()->x() >= -box->picture()->width())
        box->tick();
    box->tick();
    EXPECT_EQ(box->picture()->x(), box->width());
    EXPECT_EQ(box->versionLabel()->text(), u("húúúúúúúúú"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AboutTest, ThePadOAplikaciOpensTheBoxModeless)
{
    Program program(false);
    framedialogs::registerDialogs(*program.app);
    program.window->show();
    frame::MainMenu* menu = program.app->mainMenu();
    ASSERT_TRUE(menu->padAction(frame::MenuPad::OAplikaci)->isVisible());
    menu->padAction(frame::MenuPad::OAplikaci)->trigger();
    frm_oaplik* box = nullptr;
    for (QWidget* w : program.window->openWindows())
        if (auto* f = qobject_cast<frm_oaplik*>(w))
            box = f;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->parentWidget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    QTest::mouseClick(box->backButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* m : {"Config", "zmenadr", "oaplik"})
        frame::FormRegistry::remove(QString::fromLatin1(m));
}

} // namespace
