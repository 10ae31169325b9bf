// The bulk task forms over a data set made from TABLENEW: the common run of both shapes (the
// question, "Hotovo...", the message list, closing on success) as one table, and the dates form:
// both addressees of a flat, an emptied date clearing the stored one, "Jen nevyplněné" with the
// set-all, and the address order of lines without a flat number.
#include "register/editmmr.h"
#include "register/hromakce.h"
#include "register/mmrassign.h"
#include "register/mmrobj.h"
#include "register/setdatum.h"
#include "register/setyear.h"
#include "selection/tr_.h"

#include "../formbase/formtest.h"
#include "bulkfixture.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/grid/b_grid.h"
#include "frame/errormessager.h"
#include "frame/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using bulktest::u;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

xb::Value text(const char* s) { return xb::Value(u(s)); }
xb::Value date(int y, int m, int d) { return xb::Value::date(QDate(y, m, d)); }

// Gives a test its own program and a 2008 data set with two flats: A, flat number 1 in "Nová 1,
// Brno", and B in "Alšova 1, Brno" without a flat number. The forms run against the program's data
// folder, and the checks read the same files back through sessions of their own.
class BulkForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data set is laid into the program's own data folder, so what a form writes is what
        // rows() and files() read. DataSet joins file names straight onto this path, so it has to
        // end with a separator.
        set = std::make_unique<bulktest::DataSet>(2008, program.app->settings.paths.cdatapath);
        auto flat = [&](const char* idc, const char* cb, const char* ulice, bulktest::Fields extra) {
            bulktest::Fields f = {{QStringLiteral("idc"), text(idc)},
                                  {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
                                  {QStringLiteral("cb"), text(cb)},
                                  {QStringLiteral("ab_ulice"), text(ulice)},
                                  {QStringLiteral("ab_cp"), text("1")},
                                  {QStringLiteral("ab_obec"), text("Brno")},
                                  {QStringLiteral("p1_adr1"), text("Novák Jan")},
                                  {QStringLiteral("p2_adr1"), text("Nováková Eva")}};
            for (auto& e : extra)
                f.push_back(e);
            set->add(f);
        };
        // A has a sending date but no delivery date, B the reverse. The dates test counts on this
        // difference when it filters for rows without a date.
        flat("A000000001", "1", "Nová", {{QStringLiteral("p1_odes"), date(2008, 3, 1)}});
        flat("B000000002", "", "Alšova", {{QStringLiteral("p1_doru"), date(2008, 3, 9)}});
    }

    // The chosen keys as the panel leaves them in the form's session.
    static void choose(reg::bulkform* f, int width, const std::vector<std::pair<QString, QString>>& keys)
    {
        // The key field is 10 wide for a bare idc and 11 where the number of the addressee follows
        // it: "A0000000012" is flat A000000001, addressee 2.
        xb::Cursor& c =
            f->session().createCursor(QStringLiteral("S_VYBRANO"), {{QStringLiteral("keyfield"), 'C', width},
                                                                    {QStringLiteral("najemce"), 'C', 26},
                                                                    {QStringLiteral("adresa"), 'C', 80}});
        for (const auto& [key, adresa] : keys) {
            c.append();
            c.replace({{QStringLiteral("keyfield"), xb::Value(key)}, {QStringLiteral("adresa"), xb::Value(adresa)}});
        }
        // The rows went in past the panel, so the form has to be told to set its buttons by the
        // new selection.
        f->obnovtlacitka();
    }

    // Reads the flat through a fresh session, so the answer comes from the tables and not from the
    // form's cursors. A flat that is not found gives an invalid QVariant, whose toDate() is a null
    // date, the same as for an empty field. Field names are given in lower case, as rows() stores
    // them.
    QVariant stored(const char* idc, const char* field)
    {
        const auto rows = set->rows(QString::fromLatin1(idc));
        return rows.empty() ? QVariant() : QVariant::fromValue(rows[0].at(QString::fromLatin1(field)).toDate());
    }

    // Declared before the data set because SetUp takes the data path from it; members are
    // destroyed in reverse order, so the data set goes first.
    formtest::Program program{false};
    std::unique_ptr<bulktest::DataSet> set;
};

// Both shapes go through the same steps with a key that matches no flat. The run therefore
// succeeds and closes the form, yet leaves one message to check.
TEST_F(BulkForms, TheCommonRunOfBothShapesAsATable)
{
    struct Case
    {
        const char* shape;
        // A factory and not a ready form, because a form is opened in its own pass of the loop and
        // goes away at the end of it.
        std::function<reg::bulkform*()> make;
        int keyWidth;
        QString key;
        QString question;
        QString task;
    };
    const Case cases[] = {
        {"frmHrAkce", [] { return formbase::openForm(new reg::hromdel); }, 10, QStringLiteral("Z000000009"),
         u("Skutečně vymazat vybrané byty z evidence (pouze aktuální rok) ?"), u("Vymazání vybraných bytů")},
        {"frmSetDate", [] { return formbase::openForm(new reg::setdatum(false)); }, 11, QStringLiteral("Z0000000091"),
         u("Chcete opravdu zapsat k vybraným nájemcům datum odeslání?"), u("Zápis data odeslání")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // The form may delete itself on closing; QPointer then turns null, where a plain pointer
        // would dangle in the last check of the loop.
        QPointer<reg::bulkform> f = c.make();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name(), QLatin1String(c.shape));
        EXPECT_EQ(f->rok, 2008);
        auto* setDate = qobject_cast<reg::frmSetDate*>(f.data());
        auto* hrAkce = qobject_cast<reg::frmHrAkce*>(f.data());
        QPushButton* action = setDate ? setDate->pokracovatButton() : hrAkce->okButton();
        choose(f, c.keyWidth, {});
        EXPECT_FALSE(action->isEnabled()) << "an empty selection runs nothing";
        choose(f, c.keyWidth, {{c.key, QStringLiteral("Zmizelá 9")}});
        EXPECT_TRUE(action->isEnabled());
        // The dates shape has two steps, so it is moved on to page 1 before spustit(); the other
        // shape runs straight from its selection.
        if (setDate) {
            setDate->pokracovat();
            EXPECT_EQ(setDate->pages()->currentIndex(), 1);
        }

        // No: nothing happens, the form stays.
        {
            // The inner block ends this responder before the next one is set up with its own
            // answer and its own record of messages.
            ScriptedResponder r({Answer::No});
            EXPECT_FALSE(f->spustit());
            EXPECT_EQ(r.texts(), QStringList{c.question});
            EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
            // A refused question must not open a message list, so the handle is still 0.
            EXPECT_EQ(f->errorhandle, 0);
        }
        // Yes: the missing row is logged under the task's handle, "Hotovo...", the form closes.
        ScriptedResponder r({Answer::Yes});
        EXPECT_TRUE(f->spustit());
        QStringList waits;
        // shown() holds other kinds of message too, so the wait texts are picked out. With one key
        // chosen the progress reads 1/1.
        for (const auto& m : r.shown())
            if (m.kind == frame::ShownMessage::Kind::Wait)
                waits << m.text;
        EXPECT_EQ(waits, (QStringList{u("Čekejte pracuji: 1/1"), u("Hotovo...")}));
        frame::ErrorMessager& mess = program.app->oErrMess();
        ASSERT_EQ(mess.handles().size(), 1);
        const int h = mess.handles().first();
        EXPECT_EQ(mess.taskName(h), c.task);
        ASSERT_EQ(mess.messages(h).size(), 1);
        // The address is printed at the full width of its field: "Zmizelá 9" has 9 characters, and
        // 71 spaces fill it up to the 80 of "adresa".
        EXPECT_EQ(mess.messages(h)[0].text,
                  u("Objekt : Zmizelá 9") + QString(71, QLatin1Char(' ')) + u(" nebyl nalezen!"));
        // Without closing the handle, the second pass would find two handles where it expects one.
        mess.CloseHandle(h);
        // Qt carries out deleteLater() through this event, and no event loop is running here, so
        // it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!f || !f->isVisible());
    }
}

// Takes the delivery dates from the selection through the grid to the stored record, then reads
// back the fields that should change and the sending date that should not.
TEST_F(BulkForms, DatesOfBothAddresseesAndAnEmptiedDate)
{
    // True opens the form for delivery dates, which end up in p1_doru and p2_doru; the table test
    // above passes false for the sending dates.
    QPointer<reg::setdatum> f = formbase::openForm(new reg::setdatum(true));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), u("Hromadné pořízení data doručení"));
    // The order of the keys is the order of the grid rows below: row 0 is A's first addressee, row
    // 1 A's second, row 2 B's first.
    choose(f, 11,
           {{QStringLiteral("A0000000011"), QStringLiteral("A1")},
            {QStringLiteral("A0000000012"), QStringLiteral("A2")},
            {QStringLiteral("B0000000021"), QStringLiteral("B1")}});
    f->pokracovat();
    formbase::b_grid* g = f->grid();
    ASSERT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->column(2).header, QStringLiteral("Odeslano"));
    EXPECT_EQ(g->model()->rowCount(), 3);
    // The stored dates: A's first addressee was sent a notice, B's first one has it delivered.
    EXPECT_EQ(g->model()->index(0, 2).data().toString(), QStringLiteral("01.03.2008"));
    EXPECT_EQ(g->model()->index(2, 3).data().toString(), QStringLiteral("09.03.2008"));

    // "Jen nevyplněné" and a date for all shown: only A's two rows get it.
    f->jenNevyplnene()->setChecked(true);
    // The filter looks at the delivery date being entered. A's first addressee still counts as
    // empty in spite of the sending date of 1 March, while B's row with 9 March drops out, which
    // leaves 2 of 3.
    EXPECT_EQ(f->session().at(QStringLiteral("C_DATUM")).visibleCount(), 2);
    EXPECT_EQ(g->model()->rowCount(), 2);
    // The date is set while the filter is on, so B's hidden row stays out of it; the filter is
    // lifted afterwards to reach that row for the next step.
    f->nastavdatumvsem(QDate(2008, 4, 2));
    f->jenNevyplnene()->setChecked(false);
    EXPECT_EQ(g->model()->rowCount(), 3);
    // B's date emptied by typing it away in the grid.
    EXPECT_TRUE(g->model()->setData(g->model()->index(2, 3), QString(), Qt::EditRole));
    EXPECT_FALSE(g->model()->setData(g->model()->index(2, 3), QStringLiteral("31.02.2008"), Qt::EditRole))
        << "an impossible date is refused";

    ScriptedResponder r({Answer::Yes});
    EXPECT_TRUE(f->spustit());
    EXPECT_EQ(stored("A000000001", "p1_doru").toDate(), QDate(2008, 4, 2));
    EXPECT_EQ(stored("A000000001", "p2_doru").toDate(), QDate(2008, 4, 2));
    EXPECT_EQ(stored("A000000001", "p1_odes").toDate(), QDate(2008, 3, 1)) << "the sending date is not touched";
    EXPECT_TRUE(stored("B000000002", "p1_doru").toDate().isNull()) << "the emptied date clears the stored one";
    EXPECT_TRUE(program.app->oErrMess().handles().isEmpty()) << "a run without problems leaves no handle";
}

// Needs no program or data set, just a bare session with one cursor indexed by the expression
// under test.
TEST(AddressOrder, ALineWithoutAFlatNumberSortsByItsHouse)
{
    // Lines as the selection builds them; "Zelená" has no flat number and so no prefix: cut at 12
    // characters all the same, it would sort by "no" between "Bílá" and "Nová".
    xb::DataSession s;
    xb::Cursor& c = s.createCursor(QStringLiteral("C"), {{QStringLiteral("adresa"), 'C', 80}});
    for (const char* line :
         {"(Byt: 2  ): Nová 1, Brno", "Zelená 1, Brno", "(Byt: 1  ): Nová 1, Brno", "(Byt: 9  ): Bílá 3, Brno"}) {
        c.append();
        c.replace(QStringLiteral("adresa"), xb::Value(u(line)));
    }
    // A prefix such as "(Byt: 2  ): " is exactly 12 characters long, and the house begins after
    // it. The two lines of "Nová 1, Brno" then tie on the house, and flat 1 comes before flat 2
    // although it was appended later.
    c.indexOn(reg::adresaSortExpression(), QStringLiteral("ADRESA"));
    QStringList order;
    for (c.goTop(); !c.eof(); c.skip())
        order << c.value(QStringLiteral("adresa")).toString().trimmed();
    EXPECT_EQ(order, (QStringList{u("(Byt: 9  ): Bílá 3, Brno"), u("(Byt: 1  ): Nová 1, Brno"),
                                  u("(Byt: 2  ): Nová 1, Brno"), u("Zelená 1, Brno")}));
}

// One house key must reach the flats of that house and no others: A and D share "Nová 1, Brno",
// while C lies in "Nová Ves 1, Brno", a street that merely begins the same way.
TEST_F(BulkForms, AssigningAHouseThroughItsPanelAndTheMmrChoice)
{
    // setMmr() opens the table exclusively, so the targets are written before the form is opened.
    flattest::setMmr(set->data, 2008, 2, "60.00", "50.00");
    set->add({{QStringLiteral("idc"), text("C000000003")},
              {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
              {QStringLiteral("ab_ulice"), text("Nová Ves")},
              {QStringLiteral("ab_cp"), text("1")},
              {QStringLiteral("ab_obec"), text("Brno")},
              {QStringLiteral("mesnajem"), flattest::dec("3000.00")},
              {QStringLiteral("podlplocha"), flattest::dec("50.00")}});
    // D has a rent and an area, 3000.00 over 50.00, which A lacks, so the new rent is checked on
    // D.
    set->add({{QStringLiteral("idc"), text("D000000004")},
              {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
              {QStringLiteral("ab_ulice"), text("Nová")},
              {QStringLiteral("ab_cp"), text("1")},
              {QStringLiteral("ab_obec"), text("Brno")},
              {QStringLiteral("mesnajem"), flattest::dec("3000.00")},
              {QStringLiteral("podlplocha"), flattest::dec("50.00")}});
    QPointer<reg::mmrobj> f = formbase::openForm(new reg::mmrobj);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->okButton()->isEnabled());
    // The panel's keys, as the selection list hands them back: the house "Nová 1, Brno".
    xb::Cursor& keys = f->session().at(QStringLiteral("S_VYBRANO"));
    keys.append();
    // The key is built from street, house number and town with no idc in it, so a single key
    // stands for the whole house.
    keys.replace(QStringLiteral("keyfield"), xb::Value(reg::houseKey(u("Nová"), QStringLiteral("1"), {}, u("Brno"))));
    // The key was appended directly to the cursor, so the panel is refreshed and given its count
    // by hand.
    f->panel()->upravvyber();
    f->panel()->setCount(int(f->session().at(QStringLiteral("S_VYBRANO")).visibleCount()));
    EXPECT_EQ(f->panel()->count(), 1);
    EXPECT_FALSE(f->okButton()->isEnabled()) << "no area taken yet";

    // The button needs both a selection and an area. The region is chosen first, then the area,
    // with arrow keys so that the boxes react as they do to a user.
    QComboBox* kraj = f->choice()->regionList();
    kraj->setFocus();
    QTest::keyClick(kraj, Qt::Key_Down);
    QComboBox* area = f->choice()->areaList();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Down);
    ASSERT_TRUE(f->choice()->values().taken());
    EXPECT_EQ(f->cnBox()->text(), QStringLiteral("60.00"));
    EXPECT_TRUE(f->okButton()->isEnabled());

    ScriptedResponder r({Answer::Yes});
    // Clicked instead of calling spustit() as other tests do, so the link from the button to the
    // run is covered too.
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    EXPECT_EQ(r.boxes().at(0).text, u("Skutečně nastavit hodnoty dle údajů Ministerstva pro místní rozvoj ?"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!f || !f->isVisible());
    // The flats keep the index of the MMR row as text, "2", beside its target. add() stores
    // bytnizkval as false, so the target is 60.00 and not the 50.00 of lower quality.
    for (const char* idc : {"A000000001", "D000000004"}) {
        const auto row = set->rows(QString::fromLatin1(idc)).at(0);
        EXPECT_EQ(row.at(QStringLiteral("vazbammr")).toString().trimmed(), QStringLiteral("2")) << idc;
        EXPECT_EQ(row.at(QStringLiteral("cn")).toDecimal(), flattest::dec("60.00").toDecimal()) << idc;
    }
    EXPECT_TRUE(
        set->rows(QStringLiteral("C000000003")).at(0).at(QStringLiteral("vazbammr")).toString().trimmed().isEmpty());
    EXPECT_GT(set->rows(QStringLiteral("D000000004")).at(0).at(QStringLiteral("nnajem")).toDecimal(), xb::Decimal(0));
}

// Values edited in the master and copied over the working copy by "Nastavení roku" are what the
// next assignment offers, without a restart.
TEST_F(BulkForms, TheAssignmentReadsTheValuesOfTheYearSetAgain)
{
    // Opens a new assignment form, picks the same region and area on both calls, and returns the
    // target on show. It uses EXPECT_TRUE with a return, since the ASSERT macros work only in
    // functions returning void.
    const auto offered = [] {
        QPointer<reg::mmrobj> f = formbase::openForm(new reg::mmrobj);
        EXPECT_TRUE(f);
        if (!f)
            return QString();
        f->choice()->regionList()->setFocus();
        QTest::keyClick(f->choice()->regionList(), Qt::Key_Down);
        f->choice()->areaList()->setFocus();
        QTest::keyClick(f->choice()->areaList(), Qt::Key_Down);
        const QString cn = f->cnBox()->text();
        f->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return cn;
    };
    const QString master = program.app->tableNewFolder();
    QDir().mkpath(master);
    // QFile::copy() does not overwrite, so an existing master has to go first. The master then
    // starts out equal to the working copy.
    QFile::remove(master + QStringLiteral("MMR2008.DBF"));
    ASSERT_TRUE(QFile::copy(set->data + QStringLiteral("MMR2008.DBF"), master + QStringLiteral("MMR2008.DBF")));
    // This first look also matters for the last check: values kept in memory from here on would
    // show up there as 0.00.
    EXPECT_EQ(offered(), QStringLiteral("0.00"));
    {
        ScriptedResponder r;
        auto* e = new reg::editmmr;
        ASSERT_TRUE(e->openform());
        e->show();
        e->choice()->regionList()->setCurrentIndex(0);
        // setCurrentIndex() from code does not emit activated(), so the signal is sent by hand for
        // the form to take the choice over, first for the region and then for the area.
        emit e->choice()->regionList()->activated(0);
        e->choice()->areaList()->setCurrentIndex(1);
        emit e->choice()->areaList()->activated(1);
        e->editovat();
        e->cnBox()->setFocus();
        e->cnBox()->selectAll();
        QTest::keyClicks(e->cnBox(), QStringLiteral("60.00"));
        e->ulozit();
        e->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        ScriptedResponder r;
        QPointer<reg::setyear> y = formbase::openForm(new reg::setyear);
        ASSERT_TRUE(y);
        // If the copying fails, the messages the form showed are printed with the failure.
        ASSERT_TRUE(y->apply()) << r.texts().join(QLatin1Char('\n')).toStdString();
        y->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(offered(), QStringLiteral("60.00"));
}

// The refusal comes while opening: openForm() returns null, and the responder has caught one error
// box with the full path and one beep.
TEST_F(BulkForms, WithoutTheYearsMmrTableTheAssignmentDoesNotOpen)
{
    QFile::remove(set->data + QStringLiteral("MMR2008.DBF"));
    ScriptedResponder r;
    EXPECT_EQ(formbase::openForm(new reg::mmrobj), nullptr);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Soubor: ") + set->data + u("MMR2008.DBF nebyl nalezen!"));
    EXPECT_EQ(r.boxes()[0].title, u("Chyba"));
    EXPECT_EQ(r.beeps(), 1);
}

// The spinner starts at the year after the working one and ends at 2010. From 2009 that leaves
// 2010 as the single choice, and from 2010 nothing, so the form gives its notice and does not
// open.
TEST_F(BulkForms, TheCopyOffersOnlyLaterYearsAndRefusesAfterTheLast)
{
    struct Case
    {
        int rok;
        bool opens;
        int from;
    };
    for (const Case& c : {Case{2008, true, 2009}, Case{2009, true, 2010}, Case{2010, false, 0}}) {
        SCOPED_TRACE(c.rok);
        // Set before the form is made, because the range offered depends on the working year in
        // CONFIG.
        flattest::setConfig(set->data, c.rok);
        ScriptedResponder r;
        QPointer<reg::hrompres> f = formbase::openForm(new reg::hrompres);
        EXPECT_EQ(bool(f), c.opens);
        if (!f) {
            ASSERT_EQ(r.boxes().size(), 1);
            EXPECT_EQ(r.boxes()[0].text, u("Rok 2010 je poslední, byty nelze zkopírovat do pozdějšího roku."));
            EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Information);
            continue;
        }
        EXPECT_EQ(f->rokSpinner()->value(), c.from);
        EXPECT_EQ(f->rokSpinner()->minimum(), c.from);
        EXPECT_EQ(f->rokSpinner()->maximum(), 2010);
        EXPECT_FALSE(f->plochyBox()->isChecked());
        // The form is closed and deleted before the next pass, where setConfig() opens CONFIG
        // exclusively.
        f->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The run meets a record held by another session, and must end with the lock message, an open form
// and unchanged files.
TEST_F(BulkForms, AFlatLockedByAnotherUserRollsTheAssignmentBackWithTheLockMessage)
{
    flattest::setMmr(set->data, 2008, 2, "60.00", "50.00");
    QPointer<reg::mmrobj> f = formbase::openForm(new reg::mmrobj);
    ASSERT_TRUE(f);
    // Shortens the wait for the held record, as DataSet::session() does for its own sessions.
    f->session().settings().lockRetryMs = 100;
    f->session().at(QStringLiteral("S_VYBRANO")).append();
    f->session()
        .at(QStringLiteral("S_VYBRANO"))
        .replace(QStringLiteral("keyfield"), xb::Value(reg::houseKey(u("Nová"), QStringLiteral("1"), {}, u("Brno"))));
    f->panel()->setCount(1);
    QTest::keyClick(f->choice()->regionList(), Qt::Key_Down);
    QTest::keyClick(f->choice()->areaList(), Qt::Key_Down);
    ASSERT_TRUE(f->okButton()->isEnabled());

    // A separate session plays the other user. It holds flat A, which belongs to the chosen house,
    // so the run is bound to meet the lock.
    auto other = set->session();
    xb::Cursor& theirs = other->useTable(QStringLiteral("DATA"));
    ASSERT_TRUE(theirs.seek(xb::Value(QStringLiteral("A000000001")), QStringLiteral("IDC")));
    theirs.lockRecord();
    // Taken after the lock is in place and before the run, so a difference found later can come
    // only from the assignment.
    const auto before = set->files();

    ScriptedResponder r({Answer::Yes});
    EXPECT_FALSE(f->spustit());
    EXPECT_EQ(r.texts(), (QStringList{u("Skutečně nastavit hodnoty dle údajů Ministerstva pro místní rozvoj ?"),
                                      u("Se záznamem právě pracuje jiný uživatel v síti.")}));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->okButton()->isEnabled()) << "the form stays open with its choice";
    theirs.unlockAll();
    // Compares the data folder file by file and byte by byte, so a partly written record or a
    // changed index would show as well.
    EXPECT_EQ(set->files(), before);
    f->zrusitform();
}

} // namespace
