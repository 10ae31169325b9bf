// The bulk forms of the date of the increase and of the four data items, one table over both: the
// set-all after "Jen nevyplněné", a missing row logged while the others are written, a flat locked
// by another user rolling the whole run back; then what only one of them does: 12 characters
// write 10, item 1 then item 3 in one open form under one messenger handle, an emptied date.
#include "register/setudaj.h"

#include "../formbase/formtest.h"
#include "bulkfixture.h"
#include "formbase/grid/b_grid.h"
#include "frame/errormessager.h"
#include "frame/messages.h"
#include "xbase/dbf/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

using bulktest::u;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

xb::Value text(const char* s) { return xb::Value(u(s)); }
xb::Value date(int y, int m, int d) { return xb::Value::date(QDate(y, m, d)); }
// A stored value as the grid shows it: dates as day.month.year, text without its padding.
QString shown(const xb::Value& v)
{
    return v.type() == xb::Value::Type::Date ? v.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                             : v.toString().trimmed();
}

class SetUdaj : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = std::make_unique<bulktest::DataSet>(2008, program.app->settings.paths.cdatapath);
        auto flat = [&](const char* idc, const char* cb, bulktest::Fields extra) {
            bulktest::Fields f = {
                {QStringLiteral("idc"), text(idc)},   {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
                {QStringLiteral("cb"), text(cb)},     {QStringLiteral("ab_ulice"), text("Nová")},
                {QStringLiteral("ab_cp"), text("1")}, {QStringLiteral("ab_obec"), text("Brno")}};
            for (auto& e : extra)
                f.push_back(e);
            set->add(f);
        };
        flat("A000000001", "1",
             {{QStringLiteral("zvysnaj"), date(2008, 1, 1)}, {QStringLiteral("udaj2"), text("staré")}});
        flat("B000000002", "2", {});
        flat("C000000003", "3", {});
    }

    static void choose(reg::bulkform* f, const std::vector<std::pair<QString, QString>>& keys)
    {
        xb::Cursor& c = f->session().createCursor(
            QStringLiteral("S_VYBRANO"), {{QStringLiteral("keyfield"), 'C', 10}, {QStringLiteral("adresa"), 'C', 80}});
        for (const auto& [key, adresa] : keys) {
            c.append();
            c.replace({{QStringLiteral("keyfield"), xb::Value(key)}, {QStringLiteral("adresa"), xb::Value(adresa)}});
        }
        f->obnovtlacitka();
    }
    static void chooseThree(reg::bulkform* f)
    {
        choose(f, {{QStringLiteral("A000000001"), QStringLiteral("A")},
                   {QStringLiteral("Z000000009"), QStringLiteral("Zmizelá")},
                   {QStringLiteral("B000000002"), QStringLiteral("B")},
                   {QStringLiteral("C000000003"), QStringLiteral("C")}});
    }

    QString stored(const char* idc, const QString& field) const
    {
        return shown(set->rows(QString::fromLatin1(idc)).at(0).at(field));
    }
    QStringList messages(int h) const
    {
        QStringList out;
        for (const auto& m : program.app->oErrMess().messages(h))
            out << m.text;
        return out;
    }

    formtest::Program program{false};
    std::unique_ptr<bulktest::DataSet> set;
};

struct Form
{
    const char* name;
    std::function<reg::frmSetHodnota*()> make;
    QString field;
    xb::Value value;   // the set-all value
    xb::Value storedA; // what A holds from the start
    QString task;
};

std::vector<Form> bothForms()
{
    return {
        {"setdzvys",
         [] {
             auto* f = formbase::openForm(new reg::setdzvys);
             f->datum = QDate(2008, 7, 1);
             return f;
         },
         QStringLiteral("zvysnaj"), date(2008, 7, 1), date(2008, 1, 1), u("Zápis data zvýšení nájemného")},
        {"setudaj",
         [] {
             auto* f = formbase::openForm(new reg::setudaj);
             f->udajChoice()->setCurrentIndex(1);
             f->hodn_udaj = u("nové");
             return f;
         },
         QStringLiteral("udaj2"), text("nové"), text("staré"), u("Zápis Údaje2")},
    };
}

// What the set-all button does once the small form answered.
void nastavVsem(reg::frmSetHodnota* f, const Form&) { f->nastavvsem(f->hodnotavsem()); }

TEST_F(SetUdaj, BothFormsSetAllToEmptyRowsLogAMissingRowAndWriteTheOthers)
{
    for (const Form& form : bothForms()) {
        SCOPED_TRACE(form.name);
        QPointer<reg::frmSetHodnota> f = form.make();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name(), QStringLiteral("frmSetDate"));
        chooseThree(f);
        ASSERT_TRUE(f->pokracovatButton()->isEnabled());
        f->pokracovat();
        ASSERT_EQ(f->pages()->currentIndex(), 1);
        EXPECT_EQ(f->grid()->model()->rowCount(), 4);

        f->jenNevyplnene()->setChecked(true);
        EXPECT_EQ(f->grid()->model()->rowCount(), 3) << "A has a value";
        nastavVsem(f, form);
        EXPECT_EQ(f->grid()->model()->rowCount(), 0);
        ScriptedResponder r({Answer::Yes});
        EXPECT_TRUE(f->spustit());
        EXPECT_EQ(stored("A000000001", form.field), shown(form.storedA)) << "a filled row keeps its value";
        EXPECT_EQ(stored("B000000002", form.field), shown(form.value));
        EXPECT_EQ(stored("C000000003", form.field), shown(form.value));
        frame::ErrorMessager& mess = program.app->oErrMess();
        ASSERT_EQ(mess.handles().size(), 1);
        const int h = mess.handles().first();
        EXPECT_EQ(mess.taskName(h), form.task);
        EXPECT_EQ(messages(h),
                  QStringList{u("Objekt : Zmizelá") + QString(73, QLatin1Char(' ')) + u(" nebyl nalezen!")});
        mess.CloseHandle(h);
        if (f)
            f->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SetUdaj, BothFormsRollTheRunBackWhenAFlatIsLocked)
{
    for (const Form& form : bothForms()) {
        SCOPED_TRACE(form.name);
        const auto before = set->files();
        auto other = set->session();
        xb::Cursor& theirs = other->useTable(QStringLiteral("DATA"));
        ASSERT_TRUE(theirs.seek(xb::Value(QStringLiteral("C000000003")), QStringLiteral("IDC")));
        theirs.lockRecord();

        QPointer<reg::frmSetHodnota> f = form.make();
        ASSERT_TRUE(f);
        f->session().settings().lockRetryMs = 100;
        chooseThree(f);
        f->pokracovat();
        nastavVsem(f, form);
        ScriptedResponder r({Answer::Yes});
        EXPECT_FALSE(f->spustit());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(f) << "a failed run leaves the form open";
        EXPECT_EQ(f->pages()->currentIndex(), 1);
        theirs.unlockAll();
        other.reset();
        EXPECT_EQ(set->files(), before) << "B's value, written before the lock, is undone";
        for (int h : program.app->oErrMess().handles())
            program.app->oErrMess().CloseHandle(h);
        f->zrusitform();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SetUdaj, TwoItemsInOneOpenFormUnderOneHandleAndTwelveCharactersWriteTen)
{
    QPointer<reg::setudaj> f = formbase::openForm(new reg::setudaj);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), u("Hromadné nastavení údaje 1 - 4"));
    EXPECT_EQ(f->nastavVsem()->text(), u("Nastav všem "));
    chooseThree(f);
    EXPECT_FALSE(f->pokracovatButton()->isEnabled()) << "no item chosen yet";

    f->udajChoice()->setCurrentIndex(0);
    ASSERT_TRUE(f->pokracovatButton()->isEnabled());
    f->pokracovat();
    EXPECT_EQ(f->grid()->column(1).header, u("Údaj 1"));
    f->hodn_udaj = u("dvanáctznak");
    f->hodn_udaj += QStringLiteral("y");
    ASSERT_EQ(f->hodn_udaj.size(), 12);
    f->nastavvsem(f->hodnotavsem());
    {
        ScriptedResponder r({Answer::Yes});
        EXPECT_TRUE(f->spustit());
        EXPECT_EQ(r.texts().value(0), u("Chcete opravdu zapsat k vybraným objektům Údaj1?"));
    }
    EXPECT_EQ(stored("B000000002", QStringLiteral("udaj1")), u("dvanáctzna"));
    // Back on page 1 with the same selection and no item.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pages()->currentIndex(), 0);
    EXPECT_EQ(f->udaj, 0);
    EXPECT_FALSE(f->pokracovatButton()->isEnabled());
    EXPECT_EQ(f->pocetvybranych(), 4);
    frame::ErrorMessager& mess = program.app->oErrMess();
    ASSERT_EQ(mess.handles().size(), 1);
    const int h = mess.handles().first();

    f->udajChoice()->setCurrentIndex(2);
    f->pokracovat();
    EXPECT_EQ(f->grid()->column(1).header, u("Údaj 3"));
    // The grid's editor keeps to 10 characters and to what the table's code page holds.
    QWidget* editor = f->grid()->itemDelegate()->createEditor(f->grid(), {}, f->grid()->model()->index(0, 1));
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->maxLength(), 10);
    QString foreign = QStringLiteral("a\u00f1");
    ASSERT_FALSE(f->codePage().canEncode(foreign));
    int pos = 0;
    EXPECT_EQ(line->validator()->validate(foreign, pos), QValidator::Invalid);
    QString czech = u("žluť");
    EXPECT_EQ(line->validator()->validate(czech, pos), QValidator::Acceptable);
    delete editor;
    ASSERT_TRUE(f->grid()->model()->setData(f->grid()->model()->index(0, 1), u("třetí"), Qt::EditRole));
    {
        ScriptedResponder r({Answer::Yes});
        EXPECT_TRUE(f->spustit());
    }
    EXPECT_EQ(stored("A000000001", QStringLiteral("udaj3")), u("třetí"));
    EXPECT_EQ(stored("A000000001", QStringLiteral("udaj1")), u("dvanáctzna")) << "item 1 stays";
    EXPECT_EQ(stored("A000000001", QStringLiteral("udaj2")), u("staré"));
    ASSERT_EQ(mess.handles(), QList<int>{h}) << "the second run's line joins the first's";
    EXPECT_EQ(messages(h).size(), 2);
    EXPECT_EQ(mess.taskName(h), u("Zápis Údaje1"));

    // Storno of page 2 returns to page 1 and writes nothing.
    f->udajChoice()->setCurrentIndex(3);
    f->pokracovat();
    f->storno2Button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pages()->currentIndex(), 0);
    EXPECT_EQ(f->session().cursor(QStringLiteral("C_DATUM")), nullptr);
}

TEST_F(SetUdaj, AnEmptiedDateClearsTheIncreaseDate)
{
    QPointer<reg::setdzvys> f = formbase::openForm(new reg::setdzvys);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), u("Hromadné nastavení data realizace zvýšení nájemného"));
    choose(f, {{QStringLiteral("A000000001"), QStringLiteral("A")}});
    f->pokracovat();
    EXPECT_EQ(f->grid()->model()->index(0, 1).data().toString(), QStringLiteral("01.01.2008"));
    f->datum = QDate();
    f->nastavvsem(f->hodnotavsem());
    ScriptedResponder r({Answer::Yes});
    EXPECT_TRUE(f->spustit());
    EXPECT_EQ(r.texts().value(0), u("Chcete opravdu zapsat k vybraným objektům datum zvýšení nájemného?"));
    EXPECT_EQ(stored("A000000001", QStringLiteral("zvysnaj")), QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!f || !f->isVisible()) << "the date form closes after its run";
}

} // namespace
