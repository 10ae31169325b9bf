// The filter forms as a user ticks them, applied by a pick list (select mode) and by a selection
// list (removal mode) over a small data set: which flats and tenants each set of panels keeps.
// Typed values are operands only: quotes, brackets and operators are compared as characters.
#include "hostform.h"

#include "selection/flatlists.h"
#include "selection/fp_frmfiltr.h"

#include "formbase/grid/b_seekgrid.h"
#include "frame/messages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace selection;
using seltest::idc;
using seltest::u;

namespace {

// Streets that share beginnings, an empty one, and values that would end or extend a literal.
const std::vector<seltest::Flat>& filterFlats()
{
    static const std::vector<seltest::Flat> f = {
        {"NV", 2009, "Nová Ves", "1", "1", "Brno", "Adam", "Bára", 1, false},
        {"N", 2009, "Nová", "2", "2", "Brno", "Cyril", "", 2, true},
        {"NK", 2009, "Novákova", "3", "3", "Šlapanice", "Dana", "Eva", 3, false},
        {"E", 2009, "", "4", "4", "Lhota", "Filip", "", 2, false},
        {"Q", 2009, "O\"Brien's ]", "5", "5", "Brno", "Gita", "Hana", 1, true},
        {"OR", 2009, ") .OR. .T.", "6", "6", "Brno", "Ivan", "", 4, false},
    };
    return f;
}

struct Tick
{
    const char* panel;
    const char* value = nullptr;  // text or date from
    const char* value2 = nullptr; // date to
    bool negace = false;
    int number = 0;    // Kategorie
    bool flag = false; // nízké kvality / Příjemci 2
};

class Filters : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { formtest::ensureApp(); }
    Filters() : prog(2009, filterFlats()) {}

    // The filter as the user leaves it with the confirm button.
    FilterResult fill(FilterKind kind, bool removal, const std::vector<Tick>& ticks)
    {
        // released by its own confirm, later, from the event loop
        fp_frmfiltr& form = *new fp_frmfiltr(kind, removal);
        EXPECT_FALSE(form.cmbOK->isEnabled());
        for (const Tick& t : ticks) {
            fp_frmfiltr::Panel* p = form.panel(u(t.panel));
            EXPECT_NE(p, nullptr) << t.panel;
            if (!p) {
                delete &form;
                return {};
            }
            p->chkPlati->setChecked(true);
            if (p->text)
                p->text->setText(t.value ? u(t.value) : QString());
            if (p->text2)
                p->text2->setText(t.value2 ? u(t.value2) : QString());
            if (p->spin)
                p->spin->setValue(t.number);
            if (p->check)
                p->check->setChecked(t.flag);
            if (p->second)
                p->second->setChecked(t.flag);
            p->chkNOT->setChecked(t.negace);
        }
        EXPECT_TRUE(form.cmbOK->isEnabled());
        form.confirm();
        return form.result();
    }
    QStringList pickKeys(PickListDef def, const FilterResult& where)
    {
        auto* pick = formbase::openForm(new frmvyber_cosp(std::move(def)));
        pick->applyFilter(where);
        pick->vybratVse();
        QStringList keys = pick->chosenKeys();
        pick->storno();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    QStringList keptKeys(SelectionListDef def, const QStringList& keys, const FilterResult& where)
    {
        auto* host = formbase::openForm(new seltest::HostForm(PanelKind::Objekty));
        auto* list = formbase::openForm(new frmtiskvyber(std::move(def), host->session()));
        list->pridejvybrane(keys, false);
        list->zrusit(where);
        const QStringList out = list->keys();
        list->storno();
        host->zrusitform();
        return out;
    }
    seltest::SelectionProgram prog;
    frame::ScriptedResponder quiet;
};

QStringList ids(std::initializer_list<const char*> labels)
{
    QStringList out;
    for (const char* l : labels)
        out << idc(l);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Filters, PanelsSelectTheSameFlatsInAPickListAsTheyKeepInASelectionList)
{
    const QStringList all = ids({"NV", "N", "NK", "E", "Q", "OR"});
    struct Case
    {
        const char* name;
        std::vector<Tick> ticks;
        QStringList selected; // in select mode; removal mode keeps the others
    };
    // one panel at a time: removal keeps exactly what select mode does not choose
    const Case cases[] = {
        {"empty street", {{"Ulice"}}, ids({"E"})},
        {"empty street, negated", {{"Ulice", nullptr, nullptr, true}}, ids({"NV", "N", "NK", "Q", "OR"})},
        {"Nová begins Nová Ves and Novákova", {{"Ulice", " Nová "}}, ids({"NV", "N", "NK"})},
        {"a value longer than the column: its first 25 characters count",
         {{"Ulice", "Novákova                 X"}},
         ids({"NK"})},
        {"a value longer than the column that differs there", {{"Ulice", "Nová Ves a mnoho dalšího textu navíc"}}, {}},
        {"quotes and a bracket, literally", {{"Ulice", "O\"Brien's ]"}}, ids({"Q"})},
        {"an operator, literally", {{"Ulice", ") .OR. .T."}}, ids({"OR"})},
        {"category 2", {{"Kategorie", nullptr, nullptr, false, 2}}, ids({"N", "E"})},
        {"lower quality", {{"Kvalita bytu", nullptr, nullptr, false, 0, true}}, ids({"N", "Q"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickKeys(tf_obj(), fill(FilterKind::Objekty, false, c.ticks)), c.selected);
        QStringList kept = all;
        for (const QString& k : c.selected)
            kept.removeAll(k);
        EXPECT_EQ(keptKeys(tv_obj(), all, fill(FilterKind::Objekty, true, c.ticks)), kept);
    }
    // two panels: selected when both hold, removed when either does
    EXPECT_EQ(pickKeys(tf_obj(), fill(FilterKind::Objekty, false, {{"Ulice", "Nov"}, {"Obec", "Brno"}})),
              ids({"NV", "N"}));
    EXPECT_EQ(keptKeys(tv_obj(), all, fill(FilterKind::Objekty, true, {{"Ulice", "Nov"}, {"Obec", "Brno"}})),
              ids({"E"}));
    // removal by town or category removes a flat meeting either
    EXPECT_EQ(
        keptKeys(tv_obj(), all,
                 fill(FilterKind::Objekty, true, {{"Obec", "Šlapanice"}, {"Kategorie", nullptr, nullptr, false, 1}})),
        ids({"N", "E", "OR"}));
}

TEST_F(Filters, TenantPanelsAndDateRanges)
{
    // dates of sending of the fixture: first addressees 1.3.2009, second 2.3.2009
    const auto tenants = [&](const std::vector<Tick>& ticks) {
        return pickKeys(tf_najem(), fill(FilterKind::Najemci, false, ticks));
    };
    const QStringList second = tenants({{"Příjemci", nullptr, nullptr, false, 0, true}});
    EXPECT_EQ(second.size(), 3);
    for (const QString& k : second)
        EXPECT_TRUE(k.endsWith(QLatin1Char('2')));
    // 2.3.2009 - 1.3.2009 is taken as 1.3.2009 - 2.3.2009: every tenant
    EXPECT_EQ(tenants({{"Datum odeslání", "2.3.2009", "1.3.2009"}}).size(), 9);
    EXPECT_EQ(tenants({{"Datum odeslání", "2.3.2009", ""}}), second);
    EXPECT_TRUE(tenants({{"Datum odeslání", "1.1.2008", "31.12.2008"}}).isEmpty());
    EXPECT_EQ(tenants({{"Datum odeslání", "1.1.2008", "31.12.2008", true}}).size(), 9);
    EXPECT_TRUE(tenants({{"Datum doručení", "1.1.2008", ""}}).isEmpty()); // empty dates are earlier
    EXPECT_EQ(tenants({{"Datum doručení"}}).size(), 9);                   // no bound: an empty date
    // flat part and tenant part together
    EXPECT_EQ(tenants({{"Ulice", "Nová Ves"}, {"Příjemci", nullptr, nullptr, false, 0, true}}),
              QStringList{seltest::tenant("NV", '2')});
    // an impossible date keeps the form open
    fp_frmfiltr form(FilterKind::Najemci, false);
    fp_frmfiltr::Panel* p = form.panel(u("Datum odeslání"));
    p->chkPlati->setChecked(true);
    p->text->setText(u("31.02.2008"));
    form.confirm(); // refused: the form stays
    EXPECT_TRUE(form.result().cancelled);
}

TEST_F(Filters, TicksEnableTheValuesAndEscGivesCancelled)
{
    fp_frmfiltr& form = *new fp_frmfiltr(FilterKind::Objekty, false);
    EXPECT_EQ(form.caption(), u("Podmínky pro výběr položek..."));
    EXPECT_EQ(form.cmbOK->text(), u("Vybrat"));
    fp_frmfiltr::Panel* ulice = form.panel(u("Ulice"));
    EXPECT_FALSE(ulice->text->isEnabled());
    EXPECT_FALSE(ulice->chkNOT->isEnabled());
    ulice->chkPlati->setChecked(true);
    EXPECT_TRUE(ulice->text->isEnabled());
    EXPECT_TRUE(ulice->chkNOT->isEnabled());
    EXPECT_TRUE(form.cmbOK->isEnabled());
    ulice->chkNOT->setChecked(true);
    ulice->chkPlati->setChecked(false);
    EXPECT_TRUE(ulice->chkNOT->isChecked()); // kept while disabled
    EXPECT_FALSE(form.cmbOK->isEnabled());
    ulice->chkPlati->setChecked(true);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape); // "Zpět": the form releases itself
    EXPECT_TRUE(form.result().cancelled);

    fp_frmfiltr removal(FilterKind::Najemci, true);
    EXPECT_EQ(removal.caption(), u("Podmínky pro zrušení záznamů..."));
    EXPECT_EQ(removal.cmbOK->text(), u("OK"));
}

} // namespace
