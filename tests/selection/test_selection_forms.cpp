// The panels, selection lists and pick lists as a user drives them over a real data set: what
// each opens with, what OK and Storno leave behind, FILTRTABLE, files, sorting kept after adding.
#include "hostform.h"

#include "selection/cntrok.h"
#include "selection/flatlists.h"

#include "formbase/grid/b_seekgrid.h"
#include "frame/messages.h"
#include "frame/workingyear.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "selection/expvyber.h"
#include "xbase/dbf/dbftable.h"

#include <QRadioButton>
#include <gtest/gtest.h>

using namespace selection;
using frame::Answer;
using frame::ScriptedResponder;
using seltest::house;
using seltest::idc;
using seltest::tenant;
using seltest::u;

namespace {

// Records are read straight from the table by number, so the cursor is not stepped. Values come
// back trimmed: a key stored in a 10-character field reads as "C1", and expected lists must be
// written without padding.
QStringList column(xb::Cursor& c, const char* field)
{
    QStringList out;
    for (qint64 r : c.visibleRecords())
        out << c.table().readField(r, c.requireField(QLatin1String(field))).toString().trimmed();
    return out;
}

// The grid's rows as shown, one column.
QStringList shownColumn(formbase::b_grid* grid, int col)
{
    QStringList out;
    auto* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, col)).toString().trimmed();
    return out;
}

// Picks rows by the exact text of their first cell, so it works in whatever order the list is
// sorted. It adds to the present selection without clearing it, and a text that matches no row is
// passed over silently.
void chooseRows(frmvyber_cosp* pick, const QStringList& firstCells)
{
    auto* m = pick->lstCelky->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (firstCells.contains(m->data(m->index(r, 0)).toString()))
            pick->lstCelky->selectionModel()->select(m->index(r, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class SelectionForms : public ::testing::Test
{
protected:
    // Widgets cannot be built without an application object, so it is made before the first test
    // of the suite.
    static void SetUpTestSuite() { formtest::ensureApp(); }
    template <class F>
    F* open(F* form)
    {
        F* f = formbase::openForm(form);
        // An ASSERT would not compile here because the function returns a value. The failure is
        // recorded, null is passed on, and the caller stops with its own ASSERT_TRUE before using
        // the form.
        EXPECT_NE(f, nullptr);
        if (f)
            f->show();
        return f;
    }
    // GoogleTest makes a new fixture object for each test, so no test sees keys or settings that
    // another one left in this member.
    seltest::SelectionProgram prog;
};

TEST_F(SelectionForms, PanelStartsEmptyAndTakesTheListsKeysOnOKOnly)
{
    // The one Yes is meant for "Zrušit vše" further down. The check of unanswered() at the end
    // proves that it was used up.
    ScriptedResponder r({Answer::Yes});
    auto* host = open(new seltest::HostForm(PanelKind::Objekty));
    ASSERT_TRUE(host);
    tr_* panel = host->panel;
    EXPECT_EQ(panel->count(), 0);
    EXPECT_EQ(panel->txtVybrano->text(), "0");
    // A flat's key is its idc alone, 10 characters. A tenant's key has one more for the addressee.
    EXPECT_EQ(host->session().at("S_VYBRANO").field(0).width, 10);

    // "Upravit výběr", "Objekty": two flats and the 2008 one is not offered; OK, OK
    seltest::onModal<frmtiskvyber>([](frmtiskvyber* list) {
        EXPECT_EQ(list->caption(), u("Seznam vybraných objektů"));
        EXPECT_FALSE(list->cmdZrusPolozku->isEnabled());
        seltest::onModal<frmvyber_cosp>([](frmvyber_cosp* pick) {
            EXPECT_EQ(pick->caption(), u("Výběr objektu"));
            EXPECT_EQ(pick->lstCelky->model()->rowCount(), 6);     // the flats of 2009
            // Emitting the header's signal stands in for a mouse click on "Ulice". Sorting before
            // choosing shows that the choice does not depend on the opening order.
            pick->lstCelky->horizontalHeader()->sectionClicked(1); // "Ulice"
            chooseRows(pick, {u("3"), u("10")});
            QTest::mouseClick(pick->cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(list->addButtons.at(0), Qt::LeftButton);
        // keys() comes back in key order, D3 before H1, whatever order the pick list showed.
        EXPECT_EQ(list->keys(), (QStringList{idc("D3"), idc("H1")}));
        EXPECT_TRUE(list->cmdZrusPolozku->isEnabled());
        QTest::mouseClick(list->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(panel->cmbVyberObjekty, Qt::LeftButton);
    EXPECT_EQ(panel->count(), 2);
    EXPECT_EQ(panel->txtVybrano->text(), "2");
    // OK changed the selection, so data the host had prepared from the old one no longer counts as
    // ready.
    EXPECT_FALSE(host->lDataReady);
    xb::Cursor& s = host->session().at("S_VYBRANO");
    // These rows follow the address, not the key, and compare as text: "(Byt: 10" comes before
    // "(Byt: 3" because '1' is less than '3'. That is why H1 stands first here but last in keys().
    EXPECT_EQ(column(s, "adresa"),
              (QStringList{u("(Byt: 10 ): Chodská 5, Šlapanice"), u("(Byt: 3  ): Dlouhá 12, Brno")}));
    EXPECT_EQ(panel->lstVybranePolozky->model()->rowCount(), 2);

    // "Zrušit vše" answered Yes, then "Storno": the panel keeps its keys and its host's data
    host->lDataReady = true;
    seltest::onModal<frmtiskvyber>([](frmtiskvyber* list) {
        // The list opens on the two keys the panel holds. "Zrušit vše" empties only the list's own
        // copy, which Storno then throws away.
        EXPECT_EQ(list->keys().size(), 2);
        QTest::mouseClick(list->cmdZrusVse, Qt::LeftButton);
        EXPECT_TRUE(list->keys().isEmpty());
        QTest::mouseClick(list->cmdStorno, Qt::LeftButton);
    });
    QTest::mouseClick(panel->cmbVyberObjekty, Qt::LeftButton);
    EXPECT_EQ(panel->count(), 2);
    EXPECT_TRUE(host->lDataReady);
    EXPECT_EQ(column(host->session().at("S_VYBRANO"), "keyfield").size(), 2);
    EXPECT_EQ(r.texts(), QStringList{u("Chcete opravdu smazat celý výběr?")});
    EXPECT_TRUE(r.unanswered().isEmpty());
    host->zrusitform();
}

TEST_F(SelectionForms, TenantListAddsThroughHousesAndFlatsEachTenantOnceAndKeepsItsSort)
{
    auto* host = open(new seltest::HostForm(PanelKind::Subjekty));
    ASSERT_TRUE(host);
    // Opened without the panel and not as a modal dialog, so the test can call the list's methods
    // step by step and look at it in between.
    auto* list = open(new frmtiskvyber(tv_najem(), host->session()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->grid->boldHeader(), 0); // opens sorted by "Nájemce"
    // The house gives three tenants: two from D1, one from D2 and none from D3.
    list->pridejvybrane(tenantsOfHouses({house("Dlouhá", "12", "Brno")}, yearFlatsOf(host->session())), true);
    EXPECT_EQ(shownColumn(list->grid, 0), (QStringList{u("Dvořák Petr"), u("Novák Jan"), u("Nováková Eva")}));
    // sorted by "Obec" (descending on a second click), then flats added: still by "Obec"
    list->grid->setindex(5, "AB_OBEC");
    list->grid->setindex(5, "AB_OBEC");
    list->pridejvybrane(tenantsOfFlats({idc("H1"), idc("D1"), idc("D3")}, yearFlatsOf(host->session())), true);
    // Three tenants were in the list and H1 brings one more, which makes four. Without the check
    // for duplicates D1's pair would raise it to six.
    EXPECT_EQ(list->keys().size(), 4); // D1's two tenants were there; D3 has none
    EXPECT_EQ(list->grid->boldHeader(), 5);
    // Šlapanice comes before Brno only in descending order, so this proves that the direction was
    // kept along with the column.
    EXPECT_EQ(shownColumn(list->grid, 5).first(), u("Šlapanice"));
    // "Zrušit položku" on the current row
    list->grid->setCurrentIndex(list->grid->model()->index(0, 0));
    list->zrusPolozku();
    EXPECT_EQ(list->keys().size(), 3);
    EXPECT_FALSE(list->keys().contains(tenant("H1", '1')));
    list->ok();
    EXPECT_EQ(column(host->session().at("S_VYBRANO"), "keyfield").size(), 3);
    host->zrusitform();
}

TEST_F(SelectionForms, FilterTableCutsPickedKeysButNotALoadedFile)
{
    ScriptedResponder r;
    QTemporaryDir files;
    // R1 is written twice on purpose, to see that loading drops the repeat. X8 is the key of the
    // flat from 2008.
    saveKeyFile(files.filePath("obj.dbf"), FlatKey, {idc("R1"), idc("C1"), idc("X8"), idc("R1")});
    saveKeyFile(files.filePath("naj.dbf"), TenantKey, {tenant("R1", '1')});

    // The form is built first and opened later, because the hook that fills FILTRTABLE must be set
    // before opening, when the panel starts up.
    auto* host = new seltest::HostForm(PanelKind::Objekty);
    host->beforePanel = [](xb::DataSession& s) { writeKeys(s, "FILTRTABLE", FlatKey, {idc("D1"), idc("C1")}); };
    host = open(host);
    ASSERT_TRUE(host);
    auto* list = open(new frmtiskvyber(tv_obj(), host->session()));
    ASSERT_TRUE(list);
    list->pridejvybrane(flatsOfHouses({house("Dlouhá", "12", "Brno")}, yearFlatsOf(host->session())), true);
    // Of the house's three flats only D1 is in FILTRTABLE. C1 is allowed too but was not asked
    // for, so the filter takes keys away and never adds any.
    EXPECT_EQ(list->keys(), QStringList{idc("D1")});
    // A key handed over directly is cut in the same way: R1 is not in FILTRTABLE and the list
    // stays as it was.
    list->pridejvybrane({idc("R1")}, true);
    EXPECT_EQ(list->keys(), QStringList{idc("D1")});

    // a file replaces the list, uncut, each key once; the key of 2008 stays but is not shown
    list->nacti(files.filePath("obj.dbf"));
    // Four records give three keys. D1 is gone because the file replaces the list, while R1 and X8
    // stay although FILTRTABLE does not hold them.
    EXPECT_EQ(list->keys(), (QStringList{idc("C1"), idc("R1"), idc("X8")}));
    // X8 counts as a key but has no row, so the number of rows must not be taken for the size of
    // the selection.
    EXPECT_EQ(list->grid->model()->rowCount(), 2);
    // a file of tenant keys is refused and the list stays
    list->nacti(files.filePath("naj.dbf"));
    EXPECT_EQ(list->keys().size(), 3);
    EXPECT_EQ(r.texts(), QStringList{incompatibleMessage()});
    EXPECT_EQ(r.boxes().last().title, u("Výstraha"));
    EXPECT_EQ(r.beeps(), 1);

    // OK: the panel drops the key of another year
    list->ok();
    // The list's OK writes its keys to S_VYBRANO, and the panel takes them over only in this call.
    // Three keys go in and X8 drops out, which leaves two.
    host->panel->upravvyber();
    EXPECT_EQ(column(host->session().at("S_VYBRANO"), "keyfield"), (QStringList{u("C1"), u("R1")}));
    EXPECT_EQ(host->panel->lstVybranePolozky->model()->rowCount(), 2);
    host->zrusitform();
}

TEST_F(SelectionForms, SavedSelectionLoadsBackAndTheFileDialogsChooseTheFiles)
{
    ScriptedResponder r;
    QTemporaryDir files;
    QStringList asked;
    // The chooser is static, so it serves all lists until it is replaced. This one holds
    // references to local variables and has to be reset before the test ends.
    frmtiskvyber::setFileChooser([&](QWidget*, const QString& title, bool save) {
        asked << title;
        return files.filePath(save ? "vyber" : "vyber.DBF");
    });
    auto* host = open(new seltest::HostForm(PanelKind::Objekty));
    ASSERT_TRUE(host);
    auto* list = open(new frmtiskvyber(tv_obj(), host->session()));
    list->pridejvybrane({idc("D2"), idc("C1")}, true);
    // "Uložit do souboru" opens the selection export dialog: the keys alone as a DBF.
    seltest::onModal<selection::expvyber>([&](selection::expvyber* d) {
        EXPECT_TRUE(d->optKlic()->isChecked());
        d->tiskovysoubor = files.filePath("vyber.DBF");
        d->ok();
    });
    QTest::mouseClick(list->cmdUlozit, Qt::LeftButton);
    EXPECT_EQ(xb::DbfTable::open(files.filePath("vyber.DBF"), xb::DbfTable::Mode::ReadOnly)->userFieldCount(), 1);
    // No answer is queued at this point, and the responder's reply counts as No. The Yes is added
    // only afterwards, for the second click.
    QTest::mouseClick(list->cmdZrusVse, Qt::LeftButton); // answered No: nothing changes
    EXPECT_EQ(list->keys().size(), 2);
    r.addAnswers({Answer::Yes});
    QTest::mouseClick(list->cmdZrusVse, Qt::LeftButton);
    EXPECT_TRUE(list->keys().isEmpty());
    EXPECT_FALSE(list->cmdZrusPolozku->isEnabled());
    QTest::mouseClick(list->cmdNacist, Qt::LeftButton);
    EXPECT_EQ(list->keys(), (QStringList{idc("C1"), idc("D2")}));
    // Only loading went through the chooser. Had the export asked for a file name as well, a
    // second title would stand here.
    EXPECT_EQ(asked, (QStringList{u("Načíst ze souboru")}));
    // "všechna pole": chosen and then "Storno" still stays with the list; the next export writes
    // every column of CUR_SEE, keyfield first, and that file loads back too.
    seltest::onModal<selection::expvyber>([&](selection::expvyber* d) {
        d->optVse()->setChecked(true);
        d->zrusitform();
    });
    QTest::mouseClick(list->cmdUlozit, Qt::LeftButton);
    // The dialog hands its choice to the list even when it is cancelled, and the next dialog
    // starts from this value. The file itself is written on OK only.
    EXPECT_EQ(list->rozsahexp, 2);
    EXPECT_FALSE(QFile::exists(files.filePath("vse.DBF")));
    seltest::onModal<selection::expvyber>([&](selection::expvyber* d) {
        EXPECT_TRUE(d->optVse()->isChecked());
        d->tiskovysoubor = files.filePath("vse.DBF");
        d->ok();
    });
    QTest::mouseClick(list->cmdUlozit, Qt::LeftButton);
    {
        auto all = xb::DbfTable::open(files.filePath("vse.DBF"), xb::DbfTable::Mode::ReadOnly);
        EXPECT_GT(all->userFieldCount(), 1);
        EXPECT_EQ(all->field(0).name, u("KEYFIELD"));
        EXPECT_EQ(all->recordCount(), 2u);
    }
    list->nacti(files.filePath("vse.DBF"));
    EXPECT_EQ(list->keys(), (QStringList{idc("C1"), idc("D2")}));
    // Must come before files and asked go out of scope, since the chooser refers to both.
    frmtiskvyber::setFileChooser(nullptr);
    list->storno();
    host->zrusitform();
}

TEST_F(SelectionForms, PickListsOfferTheWorkingYearAndGiveBackTheChosenKeys)
{
    {
        // a flat with two addressees twice, one with none not at all
        auto* pick = open(new frmvyber_cosp(tf_najem()));
        ASSERT_TRUE(pick);
        QStringList names;
        auto* m = pick->lstCelky->model();
        for (int i = 0; i < m->rowCount(); ++i)
            names << m->data(m->index(i, 0)).toString();
        // The order is that of the Czech alphabet: Č comes before D, and Š after N. A comparison
        // by character code would put both behind all the unaccented capitals.
        EXPECT_EQ(names, (QStringList{u("Adámek Aleš"), u("Černá Věra"), u("Černý Ivo"), u("Dvořák Petr"),
                                      u("Novák Jan"), u("Nováková Eva"), u("Šťastný Ivo")}));
        EXPECT_EQ(pick->sortpole(), 0);
        EXPECT_TRUE(pick->cmdFiltr->isVisible());
        pick->storno();
        EXPECT_FALSE(pick->result());
    }
    {
        auto* pick = open(new frmvyber_cosp(tf_celky()));
        ASSERT_TRUE(pick);
        // Six flats of the year, three of them in one house, leave 6 - 3 + 1 = 4 houses.
        EXPECT_EQ(pick->lstCelky->model()->rowCount(), 4); // Dlouhá's three flats are one house
        chooseRows(pick, {u("Horní")});
        // Each sort moves the rows, so the selection has to follow the chosen house and not its
        // row number.
        pick->setridit(3); // by "Obec": Horní still chosen
        pick->setridit(1);
        EXPECT_EQ(pick->chosenKeys(), QStringList{house("Horní", "7", "Brno")});
        EXPECT_TRUE(pick->lstCelky->horizontalHeader()
                        ->model()
                        ->headerData(1, Qt::Horizontal, Qt::FontRole)
                        .value<QFont>()
                        .bold());
        pick->ok();
        // result() is read after ok(), so the form object must outlive its closing. The ASSERT
        // guards the dereference in the next check.
        ASSERT_TRUE(pick->result());
        EXPECT_EQ(*pick->result(), QStringList{house("Horní", "7", "Brno")});
    }
    {
        auto* pick = open(new frmvyber_cosp(tf_obj()));
        ASSERT_TRUE(pick);
        // OK with no row chosen gives the same empty result as Storno, so a caller cannot tell the
        // two apart.
        pick->ok(); // nothing chosen: nothing given back
        EXPECT_FALSE(pick->result());
    }
    {
        auto* pick = open(new frmvyber_cosp(tf_obj()));
        pick->lstCelky->setFocus();
        QTest::keyClick(pick->lstCelky, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(pick->chosenKeys().size(), 6);
        pick->ok();
        EXPECT_EQ(pick->result()->size(), 6);
    }
}

TEST_F(SelectionForms, BadgeShowsTheWorkingYearAtOnce)
{
    QWidget area;
    area.resize(400, 300);
    cntrok* badge = cntrok::attach(&area);
    area.show();
    EXPECT_EQ(badge->geometry().topLeft(), QPoint(30, 20));
    EXPECT_EQ(badge->lblNadpis->text(), u("Aktuální rok"));
    EXPECT_EQ(badge->lblDrat->text(), QStringLiteral(" o o o o o o o o o o o o o o o o o o "));
    EXPECT_EQ(badge->loops.size(), 19u);
    // Setting the year is enough to update the badge, with no refresh called. The second year
    // shows that it keeps following later changes.
    frame::WorkingYear::instance().setYear(2009);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->lblRok->text(), "2009");
    EXPECT_EQ(badge->lblRokStin->text(), "2009");
    frame::WorkingYear::instance().setYear(2010);
    EXPECT_EQ(badge->lblRok->text(), "2010");
}

} // namespace
