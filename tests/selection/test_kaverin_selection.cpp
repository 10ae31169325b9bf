// Kaverin's flat selection over the fixture folder: what the pick lists offer, each path of adding
// keys to S_VYBRANO, the key entry's parts and keys, category texts, the panel's lines, and the
// Czech order of Kaverin's 852 streets beside our 1250 cursors.
#include "kaverinhost.h"

#include "selection/chosenkeys.h"
#include "selection/frmvyberdleklice.h"
#include "selection/kaverinflats.h"
#include "selection/kaverinlists.h"

#include "formbase/grid/b_seekgrid.h"
#include "frame/messages.h"
#include "xbase/session/table.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace selection;
using frame::Answer;
using frame::ScriptedResponder;
using seltest::u;

namespace {

// Builds a stored key of fixed width: "01", "01", "0012", "1-A" gives "01010012 1-A". cp is padded
// to five places and cb to three, while ko and kc must come with their two. The first nine places
// are then the key of the unit, which f001.left(9) below depends on.
QString key(const char* ko, const char* kc, const char* cp, const char* cb)
{
    return u(ko) + u(kc) + u(cp).leftJustified(5) + u(cb).leftJustified(3);
}

// Rows come in the order the grid shows them, so the result can be used to check sorting. Trimming
// removes the padding of table fields and makes a blank cell equal to "".
QStringList cells(QAbstractItemModel* m, int col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, col)).toString().trimmed();
    return out;
}

QStringList keysOf(xb::Cursor& c)
{
    QStringList out = readKeys(c);
    return out;
}

class KaverinSelection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { formtest::ensureApp(); }
    // Gives null when the host does not open, so callers assert the pointer first. A test passes a
    // shorter list of tables to leave one of them closed.
    seltest::KaverinHost* openHost(QStringList tables = {"objekty", "celky", "uzivatel"})
    {
        auto* h = formbase::openForm(new seltest::KaverinHost(prog.folder, tables));
        if (h)
            h->show();
        return h;
    }
    // A form that refuses to open comes back as null and is not shown; the tests check the pointer
    // before using it.
    template <class F>
    F* open(F* form)
    {
        F* f = formbase::openForm(form);
        if (f)
            f->show();
        return f;
    }
    seltest::KaverinProgram prog;
};

// The index into texts is the category number. 0 and 8 lie just outside the range 1 to 7 and must
// give an empty text rather than a neighbour's.
TEST(KaverinTexts, CategoriesAndKeys)
{
    const char* texts[] = {"",
                           "Byt I. kat",
                           "Byt II. kat",
                           "Byt III. kat",
                           "Byt IV. kat",
                           "Nebytové prostory",
                           "Společné prostory",
                           "Byt bez kategorie",
                           ""};
    for (int kat = 0; kat <= 8; ++kat)
        EXPECT_EQ(kategorieText(kat), u(texts[kat])) << kat;
    // The fifth place of cp stays visible as a blank before the last dash, so 0012 without a
    // letter and 0034A keep the same width.
    EXPECT_EQ(kaverinKeyText(key("01", "01", "0012", "001")), u("01-01-0012 -001"));
    EXPECT_EQ(kaverinKeyText(key("01", "01", "0012", "1-A")), u("01-01-0012 -1-A"));
    // Just the first ten characters are compared, so what is shown for the letter and an empty cb
    // is left open here.
    EXPECT_EQ(kaverinKeyText(key("01", "01", "0034A", "")).left(10), u("01-01-0034"));
}

TEST_F(KaverinSelection, PickListsOfferFlatsWithATenancyAndUnits)
{
    auto* flats = open(new frmvyber_cosp(vybobjek()));
    ASSERT_TRUE(flats);
    EXPECT_EQ(flats->caption(), u("Výběr objektů"));
    QAbstractItemModel* m = flats->lstCelky->model();
    const QStringList shown = cells(m, 0);
    EXPECT_EQ(shown.size(), 12); // 0012 -003 has no tenancy
    EXPECT_FALSE(shown.contains(u("01-01-0012 -003")));
    EXPECT_EQ(shown.first(), u("01-01-0012 -001")); // by key
    // indexOf() gives -1 for a missing text, so the row is asserted before it is used as a model
    // index.
    const int noUnit = int(shown.indexOf(u("01-03-0077 -001")));
    ASSERT_GE(noUnit, 0);
    EXPECT_EQ(m->data(m->index(noUnit, 1)).toString(), QString()); // no CELKY row: empty street
    EXPECT_EQ(m->data(m->index(noUnit, 5)).toString(), QString()); // category 8: no text
    // sorted by street: C, Č, H, CH as the tags order them; the flat without a unit first
    flats->setridit(1);
    const QStringList streets = cells(m, 1);
    // The flat 01-03-0077 -001 has no unit and therefore an empty street, which sorts ahead of
    // every name. CH counts as a letter after H, so Horní comes before Chodská although "Ch" would
    // precede "Ho" in a plain comparison.
    EXPECT_EQ(streets.first(), QString());
    EXPECT_LT(streets.indexOf(u("Cihlářská")), streets.indexOf(u("Čechova")));
    EXPECT_LT(streets.indexOf(u("Horní")), streets.indexOf(u("Chodská")));
    EXPECT_LT(streets.indexOf(u("Řeznická")), streets.indexOf(u("Žižkova")));
    flats->storno();

    auto* units = open(new frmvyber_cosp(vybcelku()));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->lstCelky->model()->rowCount(), 8);
    units->storno();
}

TEST_F(KaverinSelection, StreetsSortAlikeFromKaverinsPageAndFromOurCursors)
{
    // Kaverin's own 852 rows, through a CZECH tag of a copy of CELKY
    const QString copy = prog.own.program.dir.path() + "/celky852.dbf";
    // The test builds a tag, so it works on a copy in the temporary folder and leaves the
    // fixture's CELKY as it is for the pick list read later.
    ASSERT_TRUE(QFile::copy(prog.folder + "CELKY.DBF", copy));
    // QFile::copy() does not overwrite, so an index file already there would stay in place of the
    // fixture's.
    QFile::remove(prog.own.program.dir.path() + "/celky852.cdx");
    QFile::copy(prog.folder + "CELKY.CDX", prog.own.program.dir.path() + "/celky852.cdx");
    QStringList by852;
    {
        xb::DataSession s;
        xb::Cursor& c = s.use(copy, "C852", xb::OpenMode::Exclusive);
        ASSERT_EQ(c.table().codePage(), 852);
        // The loop below reads through this new tag, so by852 holds the streets in the order of
        // the tag and not of the records. The session ends with the block and lets go of the
        // exclusive copy.
        c.indexOn("ulice", "ULICE");
        for (c.goTop(); !c.eof(); c.skip())
            by852 << c.value("ulice").toString().trimmed();
    }
    // the pick list's order and the selection list's 1250 tag on the same texts
    auto* units = open(new frmvyber_cosp(vybcelku()));
    ASSERT_TRUE(units);
    units->setridit(1);
    EXPECT_EQ(cells(units->lstCelky->model(), 1), by852);
    units->storno();
    auto* host = openHost();
    ASSERT_TRUE(host);
    QStringList all;
    const KaverinData kvr = KaverinData::read(host->session(), true, false, false);
    for (const KaverinFlat& f : kvr.flats())
        all << f.key;
    auto* list = open(new frmtiskvyber(tv_objs(), host->session()));
    ASSERT_TRUE(list);
    list->pridejvybrane(all, true);
    list->grid->setindex(1, "ULICE");
    QStringList by1250;
    // Flats of one house share a street and stand together after sorting, so dropping a text equal
    // to the last one leaves one line for each unit. That can be compared with by852, which has
    // one row per unit.
    for (const QString& s : cells(list->grid->model(), 1))
        if (by1250.isEmpty() || by1250.last() != s)
            by1250 << s;
    by1250.removeAll(QString()); // the flat without a unit
    EXPECT_EQ(by1250, by852);
    EXPECT_EQ(by852.mid(0, 7), (QStringList{u("Cihlářská"), u("Čechova"), u("Horní"), u("Chodská"), u("Náměstí Míru"),
                                            u("Řeznická"), u("Údolní")}));
    list->storno();
    host->zrusitform();
}

TEST_F(KaverinSelection, EveryPathOfAddingKeysEndsInSVybranoOnce)
{
    ScriptedResponder r;
    QTemporaryDir files;
    // The file starts with the unknown key and holds the known one twice, so loading has to deal
    // with order, a repeat and a key without a flat at once.
    saveKeyFile(files.filePath("sel.dbf"), KaverinFlatKey,
                {key("09", "09", "9999", "999"), key("01", "01", "0012", "001"), key("01", "01", "0012", "001")});
    auto* host = openHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->panel->count(), 0);

    struct Case
    {
        const char* name;
        std::function<void(frmtiskvyber*)> act;
        QStringList keys; // of the list afterwards
    };
    const QString f001 = key("01", "01", "0012", "001"), f002 = key("01", "01", "0012", "002"),
                  f003 = key("01", "01", "0012", "003"), f1a = key("01", "01", "0012", "1-A"),
                  unknown = key("09", "09", "9999", "999");
    // The cases run one after another on the same list, so each expectation includes what earlier
    // ones added and their order matters. Adding f002 twice changes nothing, as the unit has
    // already brought it in. Loading replaces the contents: of four flats only f001 is left,
    // because the file has it too.
    const Case cases[] = {
        {"a picked flat", [&](frmtiskvyber* l) { l->pridejvybrane({f001}, true); }, {f001}},
        {"its unit through Dle celků, the flat without a tenancy too",
         [&](frmtiskvyber* l) {
             l->pridejvybrane(KaverinData::read(host->session(), true, false, false).flatsOfUnits({f001.left(9)}),
                              true);
         },
         {f001, f002, f003, f1a}},
        {"the same flat again",
         [&](frmtiskvyber* l) {
             l->pridejvybrane({f002, f002}, true);
         },
         {f001, f002, f003, f1a}},
        {"a loaded file: its unknown key stays, the repeated one once",
         [&](frmtiskvyber* l) { l->nacti(files.filePath("sel.dbf")); },
         {f001, unknown}},
    };
    auto* list = open(new frmtiskvyber(tv_objs(), host->session()));
    ASSERT_TRUE(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(list);
        // Keys are expected in key order, not in the order added: the file begins with the unknown
        // key, yet f001 comes first.
        EXPECT_EQ(list->keys(), c.keys);
    }
    // the unknown key shows with empty columns
    EXPECT_EQ(list->grid->model()->rowCount(), 2);
    EXPECT_EQ(cells(list->grid->model(), 0), (QStringList{u("01-01-0012 -001"), u("09-09-9999 -999")}));
    EXPECT_EQ(cells(list->grid->model(), 1), (QStringList{u("Údolní"), u("")}));
    list->ok();
    // The list was opened directly and not by the panel's button, so the test calls the panel's
    // update itself before reading S_VYBRANO.
    host->panel->upravvyber();
    EXPECT_EQ(keysOf(host->session().at("S_VYBRANO")), (QStringList{f001, unknown}));
    host->zrusitform();
}

TEST_F(KaverinSelection, PanelShowsTheKeyAndStreetAndStornoChangesNothing)
{
    ScriptedResponder r({Answer::Yes});
    auto* host = openHost();
    ASSERT_TRUE(host);
    kvr::tr_objekty* panel = host->panel;
    // OK through the real modal list: two flats, sorted by street, then a third: still by street
    seltest::onModal<frmtiskvyber>([](frmtiskvyber* list) {
        // The handler is set up before the click, because the click runs the modal list and comes
        // back once the list is closed.
        EXPECT_EQ(list->caption(), u("Vybrané objekty..."));
        EXPECT_EQ(list->focusWidget(), list->addButtons.at(0)); // also while the window is not active
        list->pridejvybrane({key("01", "02", "0201", "001"), key("01", "02", "0200", "001")}, true);
        list->grid->setindex(1, "ULICE");
        list->pridejvybrane({key("01", "03", "0077", "001")}, true);
        // Adding a row must not lose the chosen order. The third flat has no unit and so an empty
        // street, which puts it first although it was added last.
        EXPECT_EQ(list->grid->boldHeader(), 1);
        EXPECT_EQ(cells(list->grid->model(), 1), (QStringList{u(""), u("Čechova"), u("Chodská")}));
        QTest::mouseClick(list->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(panel->cmbVyberObjekty, Qt::LeftButton);
    EXPECT_EQ(panel->count(), 3);
    // Accepting a changed choice marks the host's data as no longer ready.
    EXPECT_FALSE(host->lDataReady);
    QStringList lines;
    for (int i = 0; i < panel->lstVybranePolozky->count(); ++i)
        lines << panel->lstVybranePolozky->item(i)->text();
    // The panel lists by key, whatever order the modal list had: 0200 stands before 0201 although
    // Čechova sorts before Chodská. A flat without a street keeps the separator with nothing after
    // it.
    EXPECT_EQ(lines,
              (QStringList{u("01-02-0200 -001 - Chodská"), u("01-02-0201 -001 - Čechova"), u("01-03-0077 -001 - ")}));
    // additions and removals, then Storno
    host->lDataReady = true;
    // The flag was set to true just above so that a change by Storno would show. The handler adds
    // a flat and then removes everything, so a list that wrote its edits through would leave
    // S_VYBRANO empty instead of with three keys.
    seltest::onModal<frmtiskvyber>([](frmtiskvyber* list) {
        list->pridejvybrane({key("01", "01", "0012", "001")}, true);
        QTest::mouseClick(list->cmdZrusVse, Qt::LeftButton);
        QTest::mouseClick(list->cmdStorno, Qt::LeftButton);
    });
    QTest::mouseClick(panel->cmbVyberObjekty, Qt::LeftButton);
    EXPECT_EQ(panel->count(), 3);
    EXPECT_TRUE(host->lDataReady);
    EXPECT_EQ(readKeys(host->session().at("S_VYBRANO")).size(), 3);
    host->zrusitform();
}

TEST_F(KaverinSelection, AHostWithoutUzivatelGetsNoList)
{
    ScriptedResponder r;
    // The host itself opens without UZIVATEL; it is the selection list that refuses, with one
    // message naming the table, no icon and one beep.
    auto* host = openHost({"objekty", "celky"});
    ASSERT_TRUE(host);
    EXPECT_FALSE(formbase::openForm(new frmtiskvyber(tv_objs(), host->session())));
    EXPECT_EQ(r.texts(), QStringList{u("Není otevřena tabulka UZIVATEL")});
    EXPECT_EQ(r.boxes().first().icon, frame::Icon::None);
    EXPECT_EQ(r.beeps(), 1);
    host->zrusitform();
}

TEST_F(KaverinSelection, APickListWithoutKaverinsFolderDoesNotOpen)
{
    ScriptedResponder r;
    // Neither form is given a host here, so the path in the settings is what they depend on. Each
    // refusal adds one message, and just the beginning of the text is compared because more
    // follows it.
    prog.own.program.app->settings.kaverin.cdatapathkvr.clear();
    EXPECT_FALSE(formbase::openForm(new frmvyber_cosp(vybobjek())));
    EXPECT_FALSE(formbase::openForm(new frmvyberdleklice()));
    ASSERT_EQ(r.texts().size(), 2);
    EXPECT_TRUE(r.texts().first().startsWith(u("Nastala chyba: není nastavena cesta k datům Kaverin")));
}

// Unlike the filter's boxes, fillCp gives five places even for zero: "0" becomes five blanks. A
// letter in the third place is not moved to the fifth: "34A" is filled to "034A" and followed by a
// blank. For cb, "000" counts as empty, while "1-A" is kept as typed.
TEST(KeyParts, BoxesFillTheirParts)
{
    struct Case
    {
        const char* typed;
        // A pointer to the filling function lets one table cover the three kinds of box.
        QString (*fill)(const QString&);
        const char* filled;
    };
    const Case cases[] = {
        {"1", fillKo, "01"},        {"", fillKo, "00"},     {" 7", fillKo, "07"},       {"1", fillCb, "001"},
        {"", fillCb, ""},           {"000", fillCb, ""},    {"1-A", fillCb, "1-A"},     {"12", fillCp, "0012 "},
        {"12  A", fillCp, "0012A"}, {"0", fillCp, "     "}, {"0000 ", fillCp, "     "}, {"34A", fillCp, "034A "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fill(u(c.typed)), u(c.filled)) << c.typed;
}

TEST_F(KaverinSelection, KeyEntryFindsTheStoredKeysAndKeepsThemWhole)
{
    ScriptedResponder r;
    auto* form = open(new frmvyberdleklice());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cmdPridat->isEnabled());
    EXPECT_FALSE(form->txtKc->isEnabled());
    // The order matters: the form notes the value when the box gets the focus, and leave() follows
    // once the text has changed. FocusIn is sent directly and leave() called by hand, so the steps
    // do not hang on the window being active.
    const auto typeInto = [&](QLineEdit* box, const char* text) {
        box->setFocus();
        QApplication::sendEvent(box, new QFocusEvent(QEvent::FocusIn)); // the value on getting the focus
        box->setText(u(text));
        form->leave(box);
    };
    struct Case
    {
        // A null ko leaves ko, kc and cp as the row before left them, so these rows try further
        // flats of the same house by cb alone.
        const char* ko;
        const char* kc;
        const char* cp;
        const char* cb;
        QString warning; // "" when added
    };
    const QString none = u("Objekt s tímto klíčem neexistuje!"), listed = u("Klíč je již v seznamu!");
    const Case cases[] = {
        {"1", "1", "12", "1", {}},            // 01 01 0012  001
        {nullptr, nullptr, nullptr, "2", {}}, // the next flat of the house by its cb alone
        {nullptr, nullptr, nullptr, "1", listed},
        {nullptr, nullptr, nullptr, "1-A", {}},
        {nullptr, nullptr, nullptr, "9", none},
        {"1", "1", "34", "1", none}, // 0034 blank is not 0034A
        {"1", "1", "34  A", "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ko ? c.ko : "-") + " " + (c.cp ? c.cp : "-") + " " + c.cb);
        // Messages pile up over the cases, so the earlier ones are counted off and just those of
        // this case are compared.
        const QStringList before = r.texts();
        if (c.ko) {
            // ko goes first, since kc is disabled until it is given and a changed ko blanks kc and
            // cp.
            typeInto(form->txtKo, c.ko);
            typeInto(form->txtKc, c.kc);
            typeInto(form->txtCp, c.cp);
        }
        typeInto(form->txtCb, c.cb);
        // The button is enabled for a key that does not exist or is already listed too; the
        // refusal comes from pridat().
        EXPECT_TRUE(form->cmdPridat->isEnabled());
        form->pridat();
        EXPECT_EQ(r.texts().mid(before.size()), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
    // Four of the seven entries are added; the repeated flat, cb 9 and 0034 without its letter are
    // refused. The keys keep the blank in cp, as stored in the table.
    const QStringList want = {key("01", "01", "0012", "001"), key("01", "01", "0012", "002"),
                              key("01", "01", "0012", "1-A"), key("01", "01", "0034A", "001")};
    EXPECT_EQ(form->keys(), want);
    EXPECT_EQ(form->lstKlic->item(2)->text(), u("01-01-0012 -1-A"));
    // changing ko blanks kc and cp but keeps the list
    typeInto(form->txtKo, "2");
    EXPECT_EQ(form->txtKc->text(), QString());
    EXPECT_EQ(form->keys().size(), 4);
    // "Zrušit" on the chosen key; OK hands the whole keys back
    form->lstKlic->setCurrentRow(3);
    form->zrusit();
    // The last row was removed, so the choice moves up to the new last row.
    EXPECT_EQ(form->lstKlic->currentRow(), 2);
    form->ok();
    ASSERT_TRUE(form->result());
    // The result holds the three keys left, in full width and not as the dashed texts the list
    // shows.
    EXPECT_EQ(*form->result(), want.mid(0, 3));
}

} // namespace
