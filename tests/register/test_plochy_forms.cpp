// The rooms form and the detail's page "Plochy" over a data set built here: the switches park and
// restore, the room number is padded, the coefficients' sum and a duplicate number refuse the
// save; the detail takes the rooms' area (and rent, once asked) after the form, also after "Zpět".
#include "register/frmdata_det.h"
#include "register/frmplochy.h"

#include "../formbase/formtest.h"
#include "bulkfixture.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/grid/b_grid.h"
#include "frame/application.h"
#include "frame/messages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace xb {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString(); }
} // namespace xb

using bulktest::u;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

using xb::Decimal;

Decimal d(const char* t) { return *Decimal::parse(std::string_view(t)); }
xb::Value text(const char* s) { return xb::Value(u(s)); }
const QString kKlic = QStringLiteral("01020012A003");

void typeInto(QLineEdit* box, const QString& value)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, value);
    QTest::keyClick(box, Qt::Key_Return);
}

// Acts on the modal rooms form once it is on screen (its exec runs the timer).
void whenOpen(std::function<void(reg::frmPlochy*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<reg::frmPlochy*>(w); f && f->isVisible() && f->isModal()) {
                timer->stop();
                timer->deleteLater();
                act(f);
                return;
            }
    });
    timer->start();
}

class PlochyForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = std::make_unique<bulktest::DataSet>(2008, program.app->settings.paths.cdatapath);
        set->add({{QStringLiteral("idc"), text("A000000001")},
                  {QStringLiteral("rok"), xb::Value(Decimal(2008))},
                  {QStringLiteral("ab_ulice"), text("Nová")},
                  {QStringLiteral("cb"), text("003")},
                  {QStringLiteral("ko"), text("01")},
                  {QStringLiteral("kc"), text("02")},
                  {QStringLiteral("cp"), text("0012A")},
                  {QStringLiteral("mesnajem"), xb::Value(d("3000.00"))},
                  {QStringLiteral("podlplocha"), xb::Value(d("40.00"))},
                  {QStringLiteral("cn"), xb::Value(d("60.00"))},
                  {QStringLiteral("plochy"), xb::Value::logical(true)}});
        // 01: the worked example; 02 deleted; 03 of another row of the flat.
        room("01", "", "Pokoj",
             {{"plocha", "20"},
              {"k_par3", "1.00"},
              {"sazba", "40.00"},
              {"k_strop", "1.00"},
              {"otap_sten", "2"},
              {"k_sten", "0.2"},
              {"plocha_tr", "0.5"},
              {"k_trub", "0.13"},
              {"plocha_naj", "20"},
              {"kc_plocha", "800.00"},
              {"plocha_vyt", "6.6"}});
        room("02", "", "Kuchyň", {{"plocha", "10"}}, true);
        room("03", "B000000002", "Koupelna", {{"plocha", "4.5"}, {"k_par3", "0.50"}, {"plocha_naj", "2.25"}});
    }

    void room(const char* cm, const char* idc, const char* nazev, std::vector<std::pair<const char*, const char*>> nums,
              bool deleted = false)
    {
        auto s = set->session();
        xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
        xb::Row row = r.table().blankRow();
        auto put = [&](const char* f, const xb::Value& v) { row.values[size_t(r.requireField(QLatin1String(f)))] = v; };
        put("ko", text("01"));
        put("kc", text("02"));
        put("cp", text("0012A"));
        put("cb", text("003"));
        put("cm", text(cm));
        put("nazev", text(nazev));
        put("idc_data", text(idc));
        for (const char* l : {"rocnisazba", "otapena", "nepocitat"})
            put(l, xb::Value::logical(false));
        for (auto& [f, v] : nums)
            put(f, xb::Value(d(v)));
        r.appendRow(row);
        if (deleted) {
            r.goBottom();
            r.remove();
        }
    }

    // The record number of the room with cm among the live rows.
    qint64 recnoOf(const char* cm)
    {
        auto s = set->session();
        xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
        for (r.goTop(); !r.eof(); r.skip())
            if (r.value(QStringLiteral("cm")).toString() == QLatin1String(cm))
                return r.recNo();
        return 0;
    }

    reg::frmPlochy* openRoom(qint64 recno)
    {
        formbase::DetailRequest request;
        request.recno = recno;
        request.suffix = QStringLiteral("_Plochy");
        request.flatKey = kKlic;
        return qobject_cast<reg::frmPlochy*>(reg::frmPlochy::create(request));
    }

    formtest::Program program{false};
    std::unique_ptr<bulktest::DataSet> set;
};

Decimal value(reg::frmPlochy* f, const char* field) { return f->mainCursor().value(QLatin1String(field)).toDecimal(); }

TEST_F(PlochyForms, SwitchesParkAndRestoreTheRoomsValues)
{
    QPointer<reg::frmPlochy> f = openRoom(recnoOf("01"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), u("Plochy  [Objekt: 01-02-0012A-003]"));
    ScriptedResponder r;
    const char* four[] = {"plocha_tr", "k_trub", "otap_sten", "k_sten"};
    const Decimal before[] = {d("0.5"), d("0.13"), d("2"), d("0.2")};

    // Heated: the four parked and 0, the heated area from k_otop (0 until a row is picked).
    f->check("otapena")->click();
    for (const char* field : four)
        EXPECT_EQ(value(f, field), Decimal(0)) << field;
    EXPECT_EQ(value(f, "k_otop"), Decimal(0));
    EXPECT_EQ(value(f, "plocha_vyt"), Decimal(0));
    EXPECT_FALSE(f->box("otap_sten")->isEnabled());
    ASSERT_GT(f->otopCombo()->count(), 0);
    f->otopCombo()->setCurrentIndex(0);
    emit f->otopCombo()->activated(0);
    EXPECT_EQ(value(f, "k_otop"), d("1.0"));
    EXPECT_EQ(value(f, "plocha_vyt"), d("20"));
    f->check("otapena")->click();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(value(f, four[i]), before[i]) << four[i];
    EXPECT_EQ(value(f, "k_otop"), Decimal(0));
    EXPECT_EQ(value(f, "plocha_vyt"), d("6.6"));

    // Typed areas: the eight parked and 0/false, then back.
    f->check("nepocitat")->click();
    EXPECT_EQ(value(f, "k_par3"), Decimal(0));
    EXPECT_EQ(value(f, "k_strop"), Decimal(0));
    EXPECT_FALSE(f->box("k_par3")->isEnabled());
    EXPECT_TRUE(f->box("plocha_naj")->isEnabled());
    typeInto(f->box("plocha_naj"), QStringLiteral("15.5"));
    EXPECT_EQ(value(f, "kc_plocha"), d("620.00")) << "the typed counted area still yields the payment";
    f->check("nepocitat")->click();
    EXPECT_EQ(value(f, "k_par3"), d("1.00"));
    EXPECT_EQ(value(f, "k_strop"), d("1.00"));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(value(f, four[i]), before[i]) << four[i];
    EXPECT_EQ(value(f, "plocha_naj"), d("20"));
    EXPECT_EQ(value(f, "kc_plocha"), d("800.00"));

    // A switch set from code runs no handler: the values stay.
    f->check("otapena")->setChecked(true);
    EXPECT_EQ(value(f, "k_trub"), d("0.13"));
    EXPECT_TRUE(r.texts().isEmpty());
    f->restore();
    f->zrusitform();
}

TEST_F(PlochyForms, NumberPaddedCoefficientsAndDuplicatesRefuseTheSave)
{
    // The pipes: 2 m2 on 20 m2 is held to 0.25; the walls give their step.
    {
        QPointer<reg::frmPlochy> f = openRoom(recnoOf("01"));
        ASSERT_TRUE(f);
        ScriptedResponder r({Answer::Yes});
        typeInto(f->box("plocha_tr"), QStringLiteral("2"));
        EXPECT_EQ(value(f, "k_trub"), d("0.25"));
        typeInto(f->box("otap_sten"), QStringLiteral("5"));
        EXPECT_EQ(value(f, "k_sten"), d("0.75"));
        EXPECT_EQ(value(f, "plocha_vyt"), d("20"));
        typeInto(f->box("k_sten"), QStringLiteral("0.80"));
        f->cmdOK->click();
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text,
                  u("Součet koeficientu neizolovaných stěn a koeficientu otápěných stěn nesmí být větší než 1!"));
        EXPECT_EQ(r.boxes()[0].title, u("Výtraha"));
        ASSERT_TRUE(f) << "the form stays open";
        typeInto(f->box("k_sten"), QStringLiteral("0.75"));
        f->cmdOK->click();
        EXPECT_EQ(r.boxes().size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f);
    }
    struct Case
    {
        const char* typed;
        const char* stored;
        bool saved;
    };
    const Case cases[] = {
        {"1", "01", false}, // the flat's room 01 without a link
        {"2", "02", true},  // the number of a deleted room is free
        {"3", "03", true},  // 03 is linked to another row: another key
        {"5", "05", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QPointer<reg::frmPlochy> f = openRoom(0);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->caption(), u("Plochy  [Nový záznam]"));
        ScriptedResponder r;
        typeInto(f->box("cm"), QString::fromLatin1(c.typed));
        EXPECT_EQ(f->mainCursor().value(QStringLiteral("cm")).toString(), QString::fromLatin1(c.stored));
        f->cmdOK->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.saved) {
            EXPECT_TRUE(r.boxes().isEmpty());
            EXPECT_FALSE(f);
            EXPECT_GT(recnoOf(c.stored), 0);
        } else {
            ASSERT_EQ(r.boxes().size(), 1);
            EXPECT_EQ(r.boxes()[0].text, u("Místnost s tímto číslem již existuje!"));
            EXPECT_EQ(r.boxes()[0].title, u("Chyba při vstupu dat"));
            ASSERT_TRUE(f);
            f->restore();
            f->zrusitform();
        }
    }
}

// The detail's page: the flat's rooms counted once each, the rent question once per run, and the
// area set from the rooms also after "Zpět".
TEST_F(PlochyForms, TheDetailTakesTheRoomsAfterTheForm)
{
    formbase::DetailRequest request;
    request.recno = 1;
    QPointer<reg::frmDetail_Det> det = qobject_cast<reg::frmDetail_Det*>(reg::frmDetail_Det::create(request));
    ASSERT_TRUE(det);
    ASSERT_EQ(det->pageCount(), 4);
    {
        ScriptedResponder none;
        det->pgfDetail->setCurrentIndex(3);
        EXPECT_TRUE(none.texts().isEmpty()) << none.texts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_NE(det->cntPlochy, nullptr);
    reg::plochy* page = det->cntPlochy;
    EXPECT_EQ(page->grid()->cursorModel()->rowCount(), 2) << "01 and 03; the deleted 02 not";
    EXPECT_EQ(page->total(1)->text(), QStringLiteral("22.2500"));

    program.app->n_prebrat_castku_z_ploch = 0;
    // "Zpět" on an unchanged room: the area still comes from the rooms; Yes to the rent.
    {
        ScriptedResponder r({Answer::Yes});
        whenOpen([](reg::frmPlochy* f) { f->cmdZpet->click(); });
        page->detailButton()->click();
        EXPECT_EQ(r.texts(), QStringList{u("Chcete přepisovat i částku měsíčního placeného nájemného?")});
        EXPECT_EQ(det->mainCursor().value(QStringLiteral("podlplocha")).toDecimal(), d("22.25"));
        EXPECT_EQ(det->mainCursor().value(QStringLiteral("mesnajem")).toDecimal(), d("800.00"));
        EXPECT_EQ(det->mainCursor().value(QStringLiteral("aktnajem")).toDecimal(), d("35.96"));
        EXPECT_EQ(program.app->n_prebrat_castku_z_ploch, 1);
    }
    // A new room through "Přidat", saved with OK: no second question.
    {
        ScriptedResponder r;
        whenOpen([](reg::frmPlochy* f) {
            typeInto(f->box("cm"), QStringLiteral("4"));
            typeInto(f->box("k_par3"), QStringLiteral("1"));
            typeInto(f->box("plocha"), QStringLiteral("10.1234"));
            typeInto(f->box("sazba"), QStringLiteral("480"));
            f->check("rocnisazba")->click();
            f->cmdOK->click();
        });
        page->pridatButton()->click();
        EXPECT_TRUE(r.texts().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(page->grid()->cursorModel()->rowCount(), 3);
        // 10.1234 x 480 / 12 = 404.936
        EXPECT_EQ(page->total(3)->text(), QStringLiteral("1204.94"));
        EXPECT_EQ(det->mainCursor().value(QStringLiteral("podlplocha")).toDecimal(), d("32.37"));
        EXPECT_EQ(det->mainCursor().value(QStringLiteral("mesnajem")).toDecimal(), d("1204.94"));
    }
    ScriptedResponder quiet({Answer::No});
    det->restore();
    det->zrusitform();
}

// The page as the user sees it: every column in sight without scrolling, and each total in the
// box under the column it sums (Celková, Započtená, Vytápěná, Úhrada za pl.), also after a column
// is widened.
TEST_F(PlochyForms, ThePageShowsEveryColumnWithItsTotalUnderIt)
{
    program.window->resize(1280, 900);
    program.window->show();
    formbase::DetailRequest request;
    request.recno = 1;
    QPointer<reg::frmDetail_Det> det = qobject_cast<reg::frmDetail_Det*>(reg::frmDetail_Det::create(request));
    ASSERT_TRUE(det);
    det->show();
    det->window()->show();
    det->pgfDetail->setCurrentIndex(3);
    reg::plochy* page = det->cntPlochy;
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    formbase::b_grid* grid = page->grid();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "no column hidden to the right";
    QHeaderView* header = grid->horizontalHeader();
    auto under = [&] {
        const int columns[] = {2, 3, 6, 7};
        for (int i = 0; i < 4; ++i) {
            const QWidget* box = page->total(i);
            const int x = box->mapTo(page, QPoint(0, 0)).x();
            const int column =
                grid->viewport()->mapTo(page, QPoint(header->sectionViewportPosition(columns[i]), 0)).x();
            EXPECT_EQ(x, column) << i;
            EXPECT_EQ(box->width(), header->sectionSize(columns[i])) << i;
        }
    };
    under();
    header->resizeSection(2, header->sectionSize(2) + 30);
    QCoreApplication::processEvents();
    under();
    ScriptedResponder quiet({Answer::No});
    det->restore();
    det->zrusitform();
}

} // namespace
