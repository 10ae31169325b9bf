// Kaverin's filter forms over the fixture folder (with a blank, a repeated and a quoted object
// type added): the key boxes' rules, what each ticked panel selects in "Výběr objektů" /
// "Výběr celků" and removes from "Vybrané objekty...", and the forms' own behaviour.
#include "kaverinhost.h"

#include "selection/kaverinlists.h"
#include "selection/kvr_fp_frmfiltr.h"

#include "frame/messages.h"
#include "xbase/session/table.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace selection;
using seltest::u;

namespace {

// Short names of the fixture's flats and of those added here.
const std::map<QString, QString>& flatKeys()
{
    // A key has twelve places: ko (2), kc (2), cp (5) and cb (3), so G is 01, 01, "0012 " and
    // "1-A". The blank in the fifth place of cp belongs to the key; without it cb would shift and
    // nothing would match. The map is ordered by label, which labels() relies on.
    static const std::map<QString, QString> k = {
        {"A", "01010012 001"}, {"B", "01010012 002"}, {"C", "01010034A001"}, {"D", "01010034A002"},
        {"E", "01020101 001"}, {"F", "01010012 003"}, {"G", "01010012 1-A"}, {"H", "01030077 001"},
        {"I", "01020200 001"}, {"J", "01020201 001"}, {"K", "01020202 001"}, {"L", "01020203 001"},
        {"M", "01020204 001"}, {"N", "01030077 002"}, {"O", "01030077 003"}, {"X", "09090009 009"},
    };
    return k;
}

// at() throws for a label that is not in the map, so a wrong letter ends the test instead of
// turning into an empty key.
QString keyOf(const QString& label) { return flatKeys().at(label); }

// Gives the letters in alphabetical order, whatever order the keys came in: "01010012 002" and
// "01010012 001" give "AB". A key outside flatKeys() adds nothing to the string, so a flat added
// to the fixture needs a letter there before these expectations can notice it.
QString labels(const QStringList& keys)
{
    QStringList out;
    for (const auto& [label, k] : flatKeys())
        if (keys.contains(keyOf(label)))
            out << label;
    return out.join(QString());
}

// The folder must end with a separator, as the file name is joined straight on, and each name must
// be a field of the table. Columns not named keep what newRow() gave them. ASSERT_EQ needs a
// function returning void, so the constructor can reach it through this helper but could not use
// it directly.
void appendRow(const QString& folder, const char* table, const std::vector<std::pair<const char*, xb::Value>>& values)
{
    // QDir compares name filters without regard to case by default, so "objekty.dbf" also finds
    // OBJEKTY.DBF on a case-sensitive file system; the table is then opened under the name found.
    const QStringList files =
        QDir(folder).entryList({QString::fromLatin1(table) + QStringLiteral(".dbf")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    auto t = xb::Table::open(folder + files.front(), xb::OpenMode::Exclusive);
    xb::Row r = t->newRow();
    for (const auto& [name, v] : values)
        r.values[size_t(t->fieldIndex(QString::fromLatin1(name)))] = v;
    t->append(r);
}

// A null pointer, kat 0 and predpis -1 leave a panel unticked, while "" ticks it with an empty
// value: .ulice = "" asks for flats without a street. The cases use designated initializers, which
// must follow the order of declaration, so the fields cannot be reordered freely.
struct Panels
{
    const char* ko = nullptr; // key panel ticked when given
    const char* kc = "";
    const char* cp = "";
    bool keyNot = false;
    const char* ulice = nullptr;
    int kat = 0;                // 1..7: Kategorie ticked
    const char* typ = nullptr;  // Typ objektu / Typ celku ticked; "-" ticks it with nothing chosen
    int predpis = -1;           // Objekty ticked: bit 1 "s předpisem", bit 2 "bez předpisu"
    const char* koDo = nullptr; // fil_cel's upper bound
    const char* kcDo = "";
    const char* cpDo = "";
    bool typNot = false;
};

class KaverinFilters : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { formtest::ensureApp(); }
    KaverinFilters()
    {
        // The added rows bring the edge cases: 002 (N) has a blank type, 003 (O) a type with
        // quotes and an operator and no prescription, and unit 01030078 has nothing but its key.
        // No tenancy is added for the two flats, so they can show up in removal but not in the
        // pick list.
        const auto c = [](const char* s) { return xb::Value(u(s)); };
        appendRow(prog.folder, "objekty",
                  {{"ko", c("01")},
                   {"kc", c("03")},
                   {"cp", c("0077")},
                   {"cb", c("002")},
                   {"kat", xb::Value(xb::Decimal(1))}});
        appendRow(prog.folder, "objekty",
                  {{"ko", c("01")},
                   {"kc", c("03")},
                   {"cp", c("0077")},
                   {"cb", c("003")},
                   {"kat", xb::Value(xb::Decimal(1))},
                   {"no_predpis", xb::Value::logical(true)},
                   {"typ_objekt", c("Byt \"1\" ') .OR.")}});
        appendRow(prog.folder, "celky", {{"ko", c("01")}, {"kc", c("03")}, {"cp", c("0078")}});
    }

    // QLineEdit::setText() emits neither textEdited nor editingFinished, so both are sent by hand,
    // as if the user typed and then left the box. Leaving is what turns an empty ko into "00".
    static void set(QLineEdit* box, const char* text)
    {
        box->setText(u(text));
        emit box->textEdited(box->text());
        emit box->editingFinished();
    }
    void fill(kvr::fp_frmfiltr& f, const Panels& p)
    {
        if (p.ko || p.koDo) {
            // The tick comes first because the boxes are disabled without it, and the parts follow
            // from ko to cp because kc opens once ko is given.
            f.keyPlati->setChecked(true);
            f.keyNOT->setChecked(p.keyNot);
            set(f.txtKO, p.ko ? p.ko : "");
            set(f.txtKC, p.kc);
            set(f.txtCp, p.cp);
            if (f.txtKO_Do) {
                set(f.txtKO_Do, p.koDo ? p.koDo : "");
                set(f.txtKC_Do, p.kcDo);
                set(f.txtCP_Do, p.cpDo);
            }
        }
        if (p.ulice) {
            f.uliPlati->setChecked(true);
            set(f.txtHodnota, p.ulice);
        }
        if (p.kat) {
            f.katPlati->setChecked(true);
            // Categories count from 1 and combo rows from 0, so .kat = 2 picks row 1.
            f.cboKategorie->setCurrentIndex(p.kat - 1);
        }
        if (p.typ) {
            f.typPlati->setChecked(true);
            f.typNOT->setChecked(p.typNot);
            // "-" leaves the index at -1. findText() compares the whole text, so "" finds the
            // blank type; a text that is not in the list also gives -1 and would act like "-".
            if (QLatin1String(p.typ) != QLatin1String("-"))
                f.cboTyp->setCurrentIndex(f.cboTyp->findText(u(p.typ)));
        }
        // 0 is a case of its own, the panel ticked with neither box, hence -1 for a panel not
        // used. With 3 both tests are non-zero (3 & 1 = 1, 3 & 2 = 2) and both boxes get ticked.
        if (p.predpis >= 0) {
            f.predPlati->setChecked(true);
            f.chkSPredpisem->setChecked(p.predpis & 1);
            f.chkBezPredpisu->setChecked(p.predpis & 2);
        }
    }
    // A new form for each call keeps ticks from carrying over between cases. The result has to be
    // read right after confirm(), before the event loop gets a chance to delete the form.
    FilterResult result(kvr::fp_frmfiltr::Kind kind, bool removal, const Panels& p)
    {
        auto* f = formbase::openForm(new kvr::fp_frmfiltr(kind, removal));
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        fill(*f, p);
        EXPECT_TRUE(f->cmbOK->isEnabled());
        f->confirm(); // releases the form later
        return f->result();
    }
    QString picked(PickListDef def, const FilterResult& where)
    {
        // Read before std::move(def) hands the definition over. Unit keys have no letters in
        // flatKeys(), so they are returned as text in the list's own order, while flat keys become
        // sorted letters.
        const bool units = def.key == UnitKey;
        auto* pick = formbase::openForm(new frmvyber_cosp(std::move(def)));
        pick->applyFilter(where);
        pick->vybratVse();
        const QStringList keys = pick->chosenKeys();
        pick->storno();
        return units ? keys.join(u(",")) : labels(keys);
    }
    // The list starts with all sixteen flats, also those a pick list does not offer, so the
    // letters returned are exactly what the filter left. The list closes before the host, whose
    // session it uses.
    QString kept(const FilterResult& where)
    {
        auto* host = formbase::openForm(new seltest::KaverinHost(prog.folder));
        auto* list = formbase::openForm(new frmtiskvyber(tv_objs(), host->session()));
        QStringList all;
        for (const auto& [label, k] : flatKeys())
            all << keyOf(label);
        list->pridejvybrane(all, false);
        list->zrusit(where);
        const QStringList out = list->keys();
        list->storno();
        host->zrusitform();
        return labels(out);
    }
    seltest::KaverinProgram prog;
    frame::ScriptedResponder quiet;
};

// Numbers are filled with zeros from the left: "12" becomes four digits and a blank fifth place.
// In "12  A" the first four places hold the number and the fifth the letter. A cp of zero counts
// as empty, yet with a letter, "0000A", it stays.
TEST(KaverinKeyBoxes, FillingOnLeaving)
{
    struct Case
    {
        const char* text;
        bool cp, emptyAsZeros;
        const char* left;
    } cases[] = {
        {"", false, true, "00"},         {"", false, false, ""},       {"1", false, false, "01"},
        {" 7", false, true, "07"},       {"12", true, false, "0012 "}, {"12  A", true, false, "0012A"},
        {"0", true, false, ""},          {"", true, false, ""},        {"0000A", true, false, "0000A"},
        {" 34 B", true, false, "0034B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cp ? kvr::fillCp(u(c.text)) : kvr::fillKo(u(c.text), c.emptyAsZeros), u(c.left)) << c.text;
    // The parts are joined and the trailing blank of cp is dropped. Empty parts add nothing, which
    // leaves a shorter key standing for everything that begins with it.
    EXPECT_EQ(kvr::enteredKey(u("01"), u("02"), u("0012 ")), u("01020012"));
    EXPECT_EQ(kvr::enteredKey(u("01"), QString(), QString()), u("01"));
}

TEST_F(KaverinFilters, FlatPanelsSelectAndRemove)
{
    // select: flats with a tenancy offered by "Výběr objektů"; removal: what stays of every flat
    struct Case
    {
        // F, N and O have no tenancy, so they are missing from the select column but take part in
        // removal: category 1 selects A, I, L and M, and removes N and O as well.
        const char* what;
        Panels p;
        const char* select;
        const char* keptAfterRemoval;
    } cases[] = {
        {"ko only", {.ko = "01", .kc = "02"}, "EIJKLM", "ABCDFGHNOX"},
        {"the key of a loaded key alone", {.ko = "09"}, "", "ABCDEFGHIJKLMNO"},
        {"ko negated", {.ko = "01", .kc = "02", .keyNot = true}, "ABCDGH", "EIJKLM"},
        {"cp of two digits", {.ko = "1", .kc = "1", .cp = "12"}, "ABG", "CDEHIJKLMNOX"},
        {"cp 0034 with a letter", {.ko = "01", .kc = "01", .cp = "34  A"}, "CD", "ABEFGHIJKLMNOX"},
        {"empty street", {.ulice = ""}, "H", "ABCDEFGIJKLM"},
        {"street prefix", {.ulice = "Č"}, "J", "ABCDEFGHIKLMNOX"},
        {"street with quotes", {.ulice = "\") .OR. .T."}, "", "ABCDEFGHIJKLMNOX"},
        {"category", {.kat = 1}, "AILM", "BCDEFGHJKX"},
        {"type repeated", {.typ = "Byt 1+1"}, "BGK", "ACDEFHIJLMNOX"},
        {"type quoted", {.typ = "Byt \"1\" ') .OR."}, "", "ABCDEFGHIJKLMNX"},
        {"type blank", {.typ = ""}, "", "ABCDEFGHIJKLMO"},
        {"type none chosen", {.typ = "-"}, "ABCDEGHIJKLM", ""},
        {"type none chosen, negated", {.typ = "-", .typNot = true}, "", "ABCDEFGHIJKLMNOX"},
        {"street and category", {.ulice = "Údolní", .kat = 2}, "", "DEHIKLMNOX"},
    };
    // the loaded key X has no OBJEKTY row: removed by key, kept by everything else it lacks
    for (const Case& c : cases) {
        EXPECT_EQ(picked(vybobjek(), result(kvr::fp_frmfiltr::Kind::Objekty, false, c.p)), u(c.select)) << c.what;
        // Two panels combine differently here: no offered flat has both "Údolní" and category 2,
        // but removal takes A, B, C, F, G and J, which meet one or the other.
        EXPECT_EQ(kept(result(kvr::fp_frmfiltr::Kind::Objekty, true, c.p)), u(c.keptAfterRemoval)) << c.what;
    }
}

TEST_F(KaverinFilters, PrescriptionByModes)
{
    // bit 1 "s předpisem", bit 2 "bez předpisu"; E, G and O are without a prescription
    struct Case
    {
        int boxes;
        const char* select;
        const char* keptAfterRemoval;
    } cases[] = {
        {0, "", "ABCDEFGHIJKLMNOX"},
        {3, "ABCDEGHIJKLM", ""},
        {1, "ABCDHIJKLM", "EGO"},
        {2, "EG", "ABCDFHIJKLMNX"},
    };
    for (const Case& c : cases) {
        // X has no OBJEKTY row and counts as having a prescription: boxes 1 remove it, boxes 2
        // keep it. With neither box ticked nothing meets the filter, so nothing is selected and
        // nothing removed.
        Panels p;
        p.predpis = c.boxes;
        EXPECT_EQ(picked(vybobjek(), result(kvr::fp_frmfiltr::Kind::Objekty, false, p)), u(c.select)) << c.boxes;
        EXPECT_EQ(kept(result(kvr::fp_frmfiltr::Kind::Objekty, true, p)), u(c.keptAfterRemoval)) << c.boxes;
    }
}

TEST_F(KaverinFilters, UnitBoundsAndTypes)
{
    // Both bounds are inclusive and may be shorter than a key. The upper bound 0101 still takes in
    // 01010034A, although the longer text sorts after it. A cp of "200" is filled to 0200, so the
    // lower bound 01020200 leaves out 01020101.
    struct Case
    {
        const char* what;
        Panels p;
        const char* units;
    } cases[] = {
        {"lower 01",
         {.ko = "01"},
         "01010012 ,0101034A,01020101 ,01020200 ,01020201 ,01020202 ,01020203 ,01020204 ,010300780"},
        {"upper 0101", {.koDo = "01", .kcDo = "01"}, "01010012 ,0101034A"},
        {"0102 to 0102",
         {.ko = "01", .kc = "02", .koDo = "01", .kcDo = "02"},
         "01020101 ,01020200 ,01020201 ,01020202 ,01020203 ,01020204 "},
        {"01020200 up",
         {.ko = "01", .kc = "02", .cp = "200"},
         "01020200 ,01020201 ,01020202 ,01020203 ,01020204 ,010300780"},
        {"upper 01020201",
         {.koDo = "01", .kcDo = "02", .cpDo = "201"},
         "01010012 ,0101034A,01020101 ,01020200 ,01020201 "},
        {"range negated",
         {.ko = "01", .kc = "02", .keyNot = true, .koDo = "01", .kcDo = "02"},
         "01010012 ,0101034A,010300780"},
        {"lower above upper", {.ko = "01", .kc = "03", .koDo = "01", .kcDo = "01"}, ""},
        {"blank type", {.typ = ""}, "010300780"},
        {"type", {.typ = "Dům s obchody"}, "01020101 "},
    };
    for (const Case& c : cases) {
        QString expected = u(c.units);
        // The table spells unit 01010034A as 0101034A, and writes a 0 for the blank last place of
        // 01030078; both go back to nine-place keys before the comparison.
        expected.replace(u("0101034A"), u("01010034A")).replace(u("010300780"), u("01030078 ")); // short to read
        EXPECT_EQ(picked(vybcelku(), result(kvr::fp_frmfiltr::Kind::Celky, false, c.p)), expected) << c.what;
    }
}

TEST_F(KaverinFilters, TicksEnableValuesAndEscOrAMissingFolderGiveCancelled)
{
    auto* f = formbase::openForm(new kvr::fp_frmfiltr(kvr::fp_frmfiltr::Kind::Objekty, true));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), u("Podmínky pro zrušení záznamů..."));
    EXPECT_EQ(f->cmbOK->text(), u("OK"));
    EXPECT_FALSE(f->cmbOK->isEnabled());
    EXPECT_FALSE(f->txtKO->isEnabled());
    f->keyPlati->setChecked(true);
    EXPECT_TRUE(f->txtKO->isEnabled());
    EXPECT_TRUE(f->keyNOT->isEnabled());
    EXPECT_FALSE(f->txtKC->isEnabled()); // until ko is given
    // The tick alone is not enough for OK, since ko must be given first. Leaving ko empty counts
    // as giving it, because the box then holds "00".
    EXPECT_FALSE(f->cmbOK->isEnabled());
    set(f->txtKO, "");
    EXPECT_EQ(f->txtKO->text(), u("00"));
    EXPECT_TRUE(f->txtKC->isEnabled());
    EXPECT_TRUE(f->cmbOK->isEnabled());
    // typed as a user types: the mask's fifth place only after four, leaving fills the box
    f->show();
    f->activateWindow();
    // Focus moves between boxes as for a user when the window is active; without that, leaving
    // txtKC might not turn "2" into "02".
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->txtKC->setFocus();
    QTest::keyClicks(f->txtKC, u("2"));
    f->txtCp->setFocus();
    EXPECT_EQ(f->txtKC->text(), u("02"));
    // The A is refused in the third place and "34" stays. Two blanks then take places three and
    // four, so the next A lands in the fifth.
    QTest::keyClicks(f->txtCp, u("34A"));
    EXPECT_EQ(f->txtCp->text(), u("34"));
    QTest::keyClicks(f->txtCp, u("  A"));
    f->txtKC->setFocus();
    EXPECT_EQ(f->txtCp->text(), u("0034A"));
    f->keyNOT->setChecked(true);
    f->keyPlati->setChecked(false);
    EXPECT_FALSE(f->keyNOT->isChecked()); // shown unticked while off, and remembered
    EXPECT_FALSE(f->cmbOK->isEnabled());
    f->keyPlati->setChecked(true);
    EXPECT_TRUE(f->keyNOT->isChecked());
    // the type list: ascending, the blank and the quoted type once each, nothing chosen
    QStringList types;
    for (int i = 0; i < f->cboTyp->count(); ++i)
        types << f->cboTyp->itemText(i);
    // The quotation mark sorts before the digits, so the quoted type stands ahead of "Byt 1+0". B,
    // G and K share "Byt 1+1", which is listed once.
    EXPECT_EQ(types, QStringList({u(""), u("Byt \"1\" ') .OR."), u("Byt 1+0"), u("Byt 1+1"), u("Byt 1+kk"),
                                  u("Byt 2+1"), u("Byt 2+kk"), u("Byt 3+1"), u("Prodejna")}));
    EXPECT_EQ(f->cboTyp->currentIndex(), -1);
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_TRUE(f->result().cancelled);

    prog.own.program.app->settings.kaverin.cdatapathkvr.clear();
    frame::ScriptedResponder r;
    // With no folder set, each of the two calls gives one message and a cancelled result, which
    // makes the two texts counted below.
    EXPECT_TRUE(kvr::fil_obj(false, nullptr).cancelled);
    EXPECT_TRUE(kvr::fil_cel(nullptr).cancelled);
    EXPECT_EQ(r.texts().size(), 2);
}

} // namespace
