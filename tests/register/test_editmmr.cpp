// The MMR table editor over a copy of TABLENEW: "Uložit" writes the group row of the master and
// nothing else, "Neukládat" drops what was typed, a row locked by another user keeps edit mode,
// the closing message, a missing master, and the menu bar that opens the editor.
#include "flatfixture.h"

#include "../formbase/formtest.h"
#include "formbase/controls/basecontrols.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "register/editmmr.h"
#include "register/registerforms.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using formtest::u;
using frame::ScriptedResponder;

namespace {

constexpr int kRok = 2009;
// An area added to group 2 of region 1, so that the group has two areas.
constexpr int kSecondArea = 500;

// The three amounts of one MMR row as text, so that a comparison also covers the number of
// decimals: 65.5 typed must come back as 65.50.
struct MmrRowValues
{
    QString cena, cn, cnizkval;
    bool operator==(const MmrRowValues&) const = default;
};

class EditMmr : public ::testing::Test
{
protected:
    // Builds two separate copies of the tables: the working copy in the data folder and the master
    // in TABLENEW, which the editor writes. The extra area goes into the master before any form
    // opens it, and the working copy is remembered byte for byte to prove later that it stayed as
    // it was.
    void SetUp() override
    {
        data = program.app->settings.paths.cdatapath;
        ASSERT_TRUE(flattest::copyTableNew(data));
        flattest::setConfig(data, kRok);
        master = program.folder() + QStringLiteral("TABLENEW/");
        ASSERT_TRUE(flattest::copyTableNew(master));
        // The master in lower case: the editor finds it regardless of case.
        QFile::rename(master + QStringLiteral("MMR2009.DBF"), master + QStringLiteral("mmr2009.dbf"));
        auto t = xb::Table::open(master + QStringLiteral("mmr2009.dbf"), xb::OpenMode::Exclusive);
        xb::Row r = t->blankRow();
        auto set = [&](const char* f, const xb::Value& v) { r.values[size_t(t->fieldIndex(u(f)))] = v; };
        set("uroven", xb::Value(xb::Decimal(3)));
        set("index", xb::Value(xb::Decimal(kSecondArea)));
        set("text", xb::Value(u("Kladno")));
        set("kraj", xb::Value(xb::Decimal(1)));
        set("oblast", xb::Value(xb::Decimal(1)));
        t->append(r);
        workingCopy = formtest::readFile(data + QStringLiteral("MMR2009.DBF"));
        ASSERT_FALSE(workingCopy.isEmpty());
    }

    // Every row of the master by index: its three values as text.
    std::map<int, MmrRowValues> masterRows()
    {
        // Keyed by the index column, not by the record number. Should two records share an index,
        // the later one would replace the earlier in the map.
        std::map<int, MmrRowValues> rows;
        auto t = xb::Table::open(master + QStringLiteral("mmr2009.dbf"), xb::OpenMode::Shared);
        // Record numbers start at 1 and run up to and including recordCount.
        for (qint64 i = 1; i <= t->recordCount(); ++i) {
            const xb::Row r = t->read(i);
            auto text = [&](const char* f) { return r.values[size_t(t->fieldIndex(u(f)))].toDecimal().toQString(); };
            rows[int(r.values[size_t(t->fieldIndex(u("index")))].toDecimal().toInt64())] =
                MmrRowValues{text("cena"), text("cn"), text("cnizkval")};
        }
        return rows;
    }

    // Returns null when the form refuses to open, so callers check the result before using it.
    reg::editmmr* open()
    {
        auto* f = new reg::editmmr;
        // Set before the form opens, so that a save against a locked row gives up after a short
        // wait.
        f->session().settings().lockRetryMs = 200;
        if (!f->openform()) {
            delete f;
            return nullptr;
        }
        f->show();
        return f;
    }

    // Region `region`, then the area at `area` in its list, as the user picks them.
    static void pick(reg::editmmr* f, int region, int area)
    {
        QComboBox* kraj = f->choice()->regionList();
        kraj->setCurrentIndex(region);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand. The region goes first because the area position refers to that
        // region's list.
        emit kraj->activated(region);
        QComboBox* oblast = f->choice()->areaList();
        oblast->setCurrentIndex(area);
        emit oblast->activated(area);
    }
    static int areaPosition(reg::editmmr* f, int index)
    {
        const auto& areas = f->choice()->choice().areas();
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].index == index)
                return int(i);
        // Passed on to pick, -1 clears the combo box selection, so a missing area shows up as a
        // failed expectation.
        return -1;
    }
    static void type(formbase::b_textbox* box, const char* text)
    {
        box->setFocus();
        // With the old value selected, the first key replaces it instead of adding to it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    static QStringList shown(reg::editmmr* f)
    {
        return {f->cenaBox()->text().trimmed(), f->cnBox()->text().trimmed(), f->cnizkvalBox()->text().trimmed()};
    }

    formtest::Program program{false};
    QString data, master;
    QByteArray workingCopy;
};

// The text holds a carriage return before "v menu", which the exact comparison needs.
const QString kClosing = u("Pokud byly provedeny změny sazeb, nastavte znovu aktuální rok \rv menu Úlohy - Změna "
                           "roku, aby byly uvedené sazby v pořádku aktualizovány.");

// Saves from one area of group 2, then from its other area, and compares the whole master with its
// earlier state each time. The amounts belong to the group row with index 2, to which vazbammr of
// both areas points.
TEST_F(EditMmr, SaveWritesOnlyTheGroupRowWhichEveryAreaOfTheGroupShows)
{
    ScriptedResponder r;
    const auto before = masterRows();
    reg::editmmr* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->editovatButton()->isEnabled());
    pick(f, 0, 1); // the first area of group 2
    ASSERT_TRUE(f->choice()->values().taken());
    EXPECT_EQ(f->choice()->values().vazbammr, QStringLiteral("2"));
    EXPECT_TRUE(f->editovatButton()->isEnabled());
    EXPECT_FALSE(f->cnBox()->isEnabled());
    // isHidden reports the button's own hidden state, which does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(f->ulozitButton()->isHidden());

    QTest::mouseClick(f->editovatButton(), Qt::LeftButton);
    EXPECT_TRUE(f->cnBox()->isEnabled());
    EXPECT_TRUE(f->editovatButton()->isHidden());
    EXPECT_FALSE(f->ulozitButton()->isHidden());
    EXPECT_FALSE(f->neukladatButton()->isHidden());
    type(f->cenaBox(), "12000");
    type(f->cnBox(), "65.5");
    type(f->cnizkvalBox(), "58.25");
    QTest::mouseClick(f->ulozitButton(), Qt::LeftButton);
    EXPECT_FALSE(f->editing());
    EXPECT_FALSE(f->cnBox()->isEnabled());

    auto after = masterRows();
    EXPECT_EQ(after[2], (MmrRowValues{u("12000.00"), u("65.50"), u("58.25")}));
    // Putting the old group row back into the map lets one comparison cover the other rows: a
    // change in any of them, or an added index, makes it fail.
    after[2] = before.at(2);
    EXPECT_EQ(after, before) << "only the group row changes";
    // The area stays picked, and the group's other area shows the same values.
    EXPECT_EQ(f->choice()->values().vazbammr, QStringLiteral("2"));
    EXPECT_EQ(shown(f), (QStringList{u("12000.00"), u("65.50"), u("58.25")}));
    pick(f, 0, areaPosition(f, kSecondArea));
    EXPECT_EQ(f->choice()->values().obec, u("Kladno"));
    EXPECT_EQ(shown(f), (QStringList{u("12000.00"), u("65.50"), u("58.25")}));

    // A second save from the area picked again writes the same row.
    QTest::mouseClick(f->editovatButton(), Qt::LeftButton);
    // Only one box is retyped, so 12000.00 and 58.25 must come through the second save unchanged.
    type(f->cnBox(), "70");
    QTest::mouseClick(f->ulozitButton(), Qt::LeftButton);
    after = masterRows();
    EXPECT_EQ(after[2], (MmrRowValues{u("12000.00"), u("70.00"), u("58.25")}));
    after[2] = before.at(2);
    EXPECT_EQ(after, before);

    EXPECT_EQ(formtest::readFile(data + QStringLiteral("MMR2009.DBF")), workingCopy)
        << "the working copy is not touched";
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
    f->zrusitform();
    // Saving showed no box, so the single one here comes from closing. The assertion also guards
    // the access to element 0.
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, kClosing);
    EXPECT_EQ(r.boxes()[0].title, u("Informace"));
}

TEST_F(EditMmr, DontSaveDropsWhatWasTypedAndAGroupHeadingEnablesNothing)
{
    ScriptedResponder r;
    const auto before = masterRows();
    reg::editmmr* f = open();
    ASSERT_NE(f, nullptr);
    pick(f, 0, 0); // a group heading
    EXPECT_FALSE(f->choice()->values().taken());
    EXPECT_FALSE(f->editovatButton()->isEnabled());
    pick(f, 0, 3); // the area of group 4
    QTest::mouseClick(f->editovatButton(), Qt::LeftButton);
    type(f->cnBox(), "99");
    EXPECT_EQ(f->cnBox()->text().trimmed(), u("99"));
    QTest::mouseClick(f->neukladatButton(), Qt::LeftButton);
    EXPECT_FALSE(f->editing());
    EXPECT_EQ(f->choice()->values().vazbammr, QStringLiteral("4"));
    // The boxes are back at the stored zeros of group 4, not at the typed 99.
    EXPECT_EQ(shown(f), (QStringList{u("0.00"), u("0.00"), u("0.00")}));
    EXPECT_EQ(masterRows(), before);
    // Esc closes, with the message also after a visit without changes.
    QTest::keyClick(f, Qt::Key_Escape);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, kClosing);
}

TEST_F(EditMmr, AGroupRowLockedByAnotherUserKeepsEditModeAndTheTypedValues)
{
    // Answers for up to four boxes are prepared; the test checks the last text and leaves their
    // number open.
    ScriptedResponder r(std::vector<frame::Answer>(4, frame::Answer::Ok));
    const auto before = masterRows();
    reg::editmmr* f = open();
    ASSERT_NE(f, nullptr);
    pick(f, 0, 1);
    QTest::mouseClick(f->editovatButton(), Qt::LeftButton);
    type(f->cnBox(), "65.5");
    {
        // A second shared handle on the same file plays the other user. Its block limits how long
        // the lock lasts.
        auto other = xb::Table::open(master + QStringLiteral("mmr2009.dbf"), xb::OpenMode::Shared);
        other->lockRecord(2); // the group row of index 2 is record 2
        QTest::mouseClick(f->ulozitButton(), Qt::LeftButton);
        EXPECT_TRUE(f->editing());
        EXPECT_EQ(f->cnBox()->text().trimmed(), u("65.5"));
        EXPECT_EQ(masterRows(), before);
        ASSERT_FALSE(r.boxes().isEmpty());
        EXPECT_EQ(r.boxes().last().text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    }
    // The other handle has gone out of scope and its lock with it, so the same click now saves the
    // 65.5 still standing in the box, without typing it again.
    QTest::mouseClick(f->ulozitButton(), Qt::LeftButton);
    EXPECT_FALSE(f->editing());
    EXPECT_EQ(masterRows()[2].cn, u("65.50"));
    f->zrusitform();
}

TEST_F(EditMmr, AMissingMasterKeepsTheFormClosed)
{
    ScriptedResponder r;
    QFile::remove(master + QStringLiteral("mmr2009.dbf"));
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(r.boxes().size(), 1);
    // The message spells the file name in upper case although the removed file was in lower case,
    // so the text does not depend on the spelling on disk.
    EXPECT_EQ(r.boxes()[0].text, u("Soubor: ") + master + u("MMR2009.DBF nebyl nalezen!"));
    EXPECT_EQ(r.boxes()[0].title, u("Chyba"));
    EXPECT_TRUE(r.boxes()[0].beeped);
}

TEST_F(EditMmr, TheMenuBarOfDefiniceOpensTheEditorModally)
{
    ScriptedResponder r;
    reg::registerForms(*program.app);
    ASSERT_TRUE(program.app->mainMenu()->hasTarget(frame::MenuBar::CiloveHodnoty));
    QString caption;
    // Must be queued before trigger: the modal editor holds that call until it closes, so the
    // check and the click on the back button have to run inside its event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<reg::editmmr*>(w); f && f->isVisible()) {
                caption = f->caption();
                EXPECT_TRUE(f->isModal());
                QTest::mouseClick(f->zpetButton(), Qt::LeftButton);
            }
    });
    program.app->mainMenu()->trigger(frame::MenuBar::CiloveHodnoty);
    // The caption stays empty if no visible editor was found, so this also proves that the timer
    // met the form.
    EXPECT_EQ(caption, u("Definice - Cílové hodnoty měsíčního nájemného v Kč/m2"));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, kClosing);
    // The registry is reached through static calls and outlives the fixture, so the registered
    // forms are taken out by name to keep them from later tests.
    frame::FormRegistry::remove(QStringLiteral("EditMMR"));
    frame::FormRegistry::remove(QStringLiteral("SetYear"));
    frame::FormRegistry::remove(QStringLiteral("data_nav"));
    frame::FormRegistry::remove(QStringLiteral("Data_Det"));
}

} // namespace
