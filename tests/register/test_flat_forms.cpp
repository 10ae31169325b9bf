// The flat list and the flat detail as a user meets them: the list of the working year from the
// menu, the detail's recompute, its buttons against the list's registry, the remembered page, the
// refusal without the year's MMR table, and a flat edited in two sessions and two processes.
#include "flatfixture.h"
#include "xbase/utf8.h"

#include "formbase/bnavigationform.h"
#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "register/frmdata_det.h"
#include "register/frmdata_nav.h"
#include "register/registerforms.h"
#include "xbase/session/cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using frame::Answer;
using frame::ScriptedResponder;
using reg::frmData_Nav;
using reg::frmDetail_Det;

namespace xb {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString(); }
} // namespace xb

namespace {

using ::xb::u;

void ensureApp()
{
    if (qApp)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "flattest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// What the windows posted to each other (a detail's request to its list), then the releases.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr int kRok = 2009;
constexpr int kPerYear = 40;

// The program over a program folder with ULOHY and a data folder of two years of flats.
struct FlatProgram
{
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;

    // programFolder empty: a new one with a new data set.
    explicit FlatProgram(const QString& programFolder = {})
    {
        ensureApp();
        folder = programFolder.isEmpty() ? dir.path() : programFolder;
        window = std::make_unique<frame::MainWindow>();
        window->resize(1280, 900);
        window->show();
        app = std::make_unique<frame::Application>(window.get(), folder, QString());
        if (programFolder.isEmpty()) {
            flattest::makeDataSet(app->settings.paths.cdatapath, kRok, kPerYear);
            flattest::copyTaskTable(folder);
        }
        reg::registerForms(*app);
    }
    ~FlatProgram()
    {
        // A test that stopped halfway may leave a changed detail: closing it reverts, unasked.
        ScriptedResponder quiet(std::vector<Answer>(64, Answer::No));
        app.reset();
        window.reset();
        settle();
        frame::FormRegistry::remove(QStringLiteral("data_nav"));
        formbase::DetailRegistry::remove(QStringLiteral("Data_Det"));
        frame::FormRegistry::remove(QStringLiteral("SetYear"));
    }

    template <class T>
    T* form() const
    {
        for (QMdiSubWindow* s : window->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<T*>(s->widget()))
                return f;
        return nullptr;
    }
    // The list, opened from the menu as the user does.
    frmData_Nav* openList()
    {
        app->mainMenu()->trigger(frame::MenuBar::PrehledBytu);
        return form<frmData_Nav>();
    }
    xb::Row stored(qint64 recno) const
    {
        auto t = xb::Table::open(app->settings.paths.cdatapath + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        return t->read(recno);
    }
    xb::Value storedField(qint64 recno, const char* field) const
    {
        auto t = xb::Table::open(app->settings.paths.cdatapath + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        return t->read(recno).values[size_t(t->fieldIndex(QLatin1String(field)))];
    }
};

frmDetail_Det* detailOf(const formbase::bnavigationform* list, size_t row = 0)
{
    const auto& rows = list->oarrayformdetail();
    if (row >= rows.size())
        return nullptr;
    return qobject_cast<frmDetail_Det*>(rows[row].window.data());
}

// Types a value into a text box and leaves it with Enter, as the user does.
void typeInto(QLineEdit* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    // Key by key with its text, Czech letters too.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
    QTest::keyClick(box, Qt::Key_Return);
}

xb::Decimal dec(const char* s) { return *xb::Decimal::parse(std::string_view(s)); }
xb::Decimal field(const frmDetail_Det* f, const char* name)
{
    return f->mainCursor().value(QLatin1String(name)).toDecimal();
}

// The first row of the list (in its order) whose record satisfies `pred`; its record number.
qint64 findRow(frmData_Nav* list, const std::function<bool(const xb::Cursor&)>& pred)
{
    xb::Cursor& c = list->mainCursor();
    for (c.goTop(); !c.eof(); c.skip(1))
        if (pred(c))
            return c.recNo();
    return 0;
}

qint64 openDetailOn(frmData_Nav* list, qint64 recno)
{
    list->refreshgridu(recno);
    list->cmdDetail->click();
    return recno;
}

class FlatForms : public ::testing::Test
{
protected:
    FlatProgram program;
};

TEST_F(FlatForms, ListShowsTheWorkingYearInStreetOrder)
{
    frmData_Nav* list = program.openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->caption(), u("Přehled bytů a nájemců"));
    EXPECT_EQ(list->rok(), kRok);
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    ASSERT_EQ(model->rowCount(), kPerYear);
    QStringList streets;
    for (int row = 0; row < model->rowCount(); ++row) {
        const qint64 recno = model->recordAt(row);
        EXPECT_EQ(program.storedField(recno, "rok").toDecimal(), xb::Decimal(kRok));
        const QString s = model->data(model->index(row, frmData_Nav::colUlice)).toString().trimmed();
        if (streets.isEmpty() || streets.last() != s)
            streets << s;
    }
    // Czech order: C before Č, H before CH, Ř after R, Š after S, Ž last.
    EXPECT_EQ(streets,
              (QStringList{u("Arnoldova"), u("Bratislavská"), u("Cihlářská"), u("Čechova"), u("Horní"), u("Chodská"),
                           u("Ibsenova"), u("Nerudova"), u("Řeznická"), u("Šafaříkova"), u("Údolní"), u("Žižkova")}));
    // The key column puts the four parts together as stored.
    const qint64 first = model->recordAt(0);
    auto part = [&](const char* f) { return program.storedField(first, f).toString(); };
    EXPECT_EQ(frmData_Nav::klicText(model->index(0, frmData_Nav::colKlic)),
              part("ko") + "-" + part("kc") + "-" + part("cp") + "-" + part("cb"));
}

TEST_F(FlatForms, MissingMmrTableOpensNoDetail)
{
    ASSERT_TRUE(QFile::remove(program.app->settings.paths.cdatapath + QStringLiteral("MMR2009.DBF")));
    frmData_Nav* list = program.openList();
    ASSERT_NE(list, nullptr);
    ScriptedResponder r;
    list->cmdDetail->click();
    list->cmdPridat->click();
    ASSERT_EQ(r.boxes().size(), 2);
    for (const frame::ShownMessage& m : r.boxes()) {
        EXPECT_EQ(m.text, u("Soubor: ") + program.app->settings.paths.cdatapath + u("MMR2009.DBF nebyl nalezen!"));
        EXPECT_EQ(m.title, u("Chyba"));
        EXPECT_TRUE(m.beeped);
    }
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_FALSE(list->novy);
    EXPECT_TRUE(list->cmdPridat->isEnabled());
    EXPECT_EQ(program.window->mdiArea()->subWindowList().size(), 1);
    // Nothing was appended for the refused new flat.
    auto t = xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
    EXPECT_EQ(t->recordCount(), 2 * kPerYear);
}

TEST_F(FlatForms, ChangedRentRecomputesAndOkSaves)
{
    frmData_Nav* list = program.openList();
    const qint64 recno = findRow(list, [](const xb::Cursor& c) {
        return !c.value(QStringLiteral("vazbammr")).toString().trimmed().isEmpty() &&
               !c.value(QStringLiteral("bytnizkval")).toBool();
    });
    ASSERT_GT(recno, 0);
    openDetailOn(list, recno);
    frmDetail_Det* d = detailOf(list);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), u("Detail  [Záznam číslo: %1]").arg(recno));
    ScriptedResponder r;

    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("25.49"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("600"));
    EXPECT_EQ(field(d, "aktnajem"), dec("23.54"));
    EXPECT_EQ(field(d, "mp"), dec("59.7"));
    EXPECT_EQ(field(d, "nsazba"), dec("37.59"));
    EXPECT_EQ(field(d, "nnajem"), dec("958.16"));
    EXPECT_EQ(d->control(QStringLiteral("nnajem"))->text().trimmed(), QStringLiteral("958.16"));
    // Nothing is written before OK.
    EXPECT_NE(program.storedField(recno, "nnajem").toDecimal(), dec("958.16"));

    // An area typed with more decimals than the field keeps counts as it will be stored.
    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("10.004"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("1000"));
    EXPECT_EQ(field(d, "aktnajem"), dec("100.00"));
    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("25.49"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("600"));

    // A rent of 0 leaves the results as they were.
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("0"));
    EXPECT_EQ(field(d, "nnajem"), dec("958.16"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("600"));
    typeInto(d->control(QStringLiteral("ab_ulice")), u("Alšova"));

    QPointer<frmDetail_Det> alive(d);
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(r.unanswered().isEmpty());
    EXPECT_EQ(program.storedField(recno, "nnajem").toDecimal(), dec("958.16"));
    EXPECT_EQ(program.storedField(recno, "mesnajem").toDecimal(), dec("600.00"));
    EXPECT_EQ(list->detailCount(), 0);
    // The list is on the saved flat and shows its new street, first in the Czech order.
    EXPECT_EQ(list->mainCursor().recNo(), recno);
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    EXPECT_EQ(model->recordAt(0), recno);
    EXPECT_EQ(model->data(model->index(0, frmData_Nav::colUlice)).toString().trimmed(), u("Alšova"));
}

// The list reads its rows once when it opens. Opening a detail reads nothing; a detail that saves
// or deletes puts only its flat where it now belongs, and the list shows what a fresh reading would.
TEST_F(FlatForms, TheListReadsItsRowsOnceAndAfterASaveOnlyTheSavedFlat)
{
    auto* list = new frmData_Nav;
    QSignalSpy reads(list->grdNavigace->cursorModel(), &QAbstractItemModel::modelReset);
    ASSERT_EQ(formbase::openForm(list), list);
    list->showModeless();
    EXPECT_EQ(reads.count(), 1);
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    ASSERT_EQ(model->rowCount(), kPerYear);
    auto showsAFreshReading = [&](const char* after) {
        xb::Cursor& c = list->mainCursor();
        const qint64 at = c.eof() ? 0 : c.recNo();
        const std::vector<qint64> rows = c.visibleRecords();
        if (at > 0)
            c.go(at);
        ASSERT_EQ(model->rowCount(), int(rows.size())) << after;
        for (int i = 0; i < int(rows.size()); ++i)
            ASSERT_EQ(model->recordAt(i), rows[size_t(i)]) << after << " row " << i;
    };
    ScriptedResponder r;

    const qint64 recno = model->recordAt(3);
    openDetailOn(list, recno);
    list->cmdPridat->click();
    EXPECT_EQ(reads.count(), 1);
    frmDetail_Det* d = detailOf(list, 0);
    frmDetail_Det* added = detailOf(list, 1);
    ASSERT_TRUE(d && added);

    // A new street moves the flat towards the end of the Czech order; the list goes with it.
    typeInto(d->control(QStringLiteral("ab_ulice")), u("Žitná"));
    d->cmdOK->click();
    settle();
    EXPECT_EQ(list->mainCursor().recNo(), recno);
    EXPECT_GT(model->rowOf(recno), 3);
    EXPECT_EQ(list->grdNavigace->currentRowIndex(), model->rowOf(recno));
    EXPECT_EQ(model->data(model->index(model->rowOf(recno), frmData_Nav::colUlice)).toString(), u("Žitná"));
    showsAFreshReading("OK");

    typeInto(added->control(QStringLiteral("ab_ulice")), u("Adamova"));
    added->cmdOK->click();
    settle();
    EXPECT_EQ(model->rowCount(), kPerYear + 1);
    EXPECT_EQ(model->data(model->index(0, frmData_Nav::colUlice)).toString(), u("Adamova"));
    showsAFreshReading("new flat");

    // Deleted in a detail while the list stands on another flat: the flat goes, the list stays.
    const qint64 other = model->recordAt(5);
    openDetailOn(list, recno);
    list->refreshgridu(other);
    r.addAnswers({frame::Answer::Yes});
    detailOf(list)->cmdZrusit->click();
    settle();
    EXPECT_EQ(model->rowOf(recno), -1);
    EXPECT_EQ(list->mainCursor().recNo(), other);
    showsAFreshReading("deleted");
    EXPECT_EQ(reads.count(), 1);
    EXPECT_TRUE(r.unanswered().isEmpty());
}

TEST_F(FlatForms, QualityFlagRefreshesTheTargetOfAnAssignedFlat)
{
    frmData_Nav* list = program.openList();
    auto assigned = [](bool yes) {
        return [yes](const xb::Cursor& c) {
            return c.value(QStringLiteral("vazbammr")).toString().trimmed().isEmpty() != yes &&
                   !c.value(QStringLiteral("bytnizkval")).toBool();
        };
    };
    const qint64 flat = findRow(list, assigned(true));
    const qint64 loose = findRow(list, assigned(false));
    ScriptedResponder r;

    openDetailOn(list, flat);
    frmDetail_Det* d = detailOf(list);
    auto* kval = d->findChild<formbase::b_checkbox*>(QStringLiteral("chkBytnizkval"));
    ASSERT_NE(kval, nullptr);
    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("25.49"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("600"));
    kval->click();
    EXPECT_EQ(field(d, "cn"), dec("50.00"));
    EXPECT_EQ(field(d, "mp"), dec("45.7"));
    EXPECT_EQ(field(d, "nnajem"), dec("874.30"));
    // A link whose MMR row is gone: the wait window, and the target 0.
    d->mainCursor().replace(QStringLiteral("vazbammr"), xb::Value(QStringLiteral("999")));
    kval->click();
    EXPECT_EQ(field(d, "cn"), dec("0"));
    EXPECT_EQ(field(d, "mp"), dec("0"));
    EXPECT_GT(field(d, "aktnajem"), dec("0"));
    ASSERT_FALSE(r.shown().isEmpty());
    EXPECT_EQ(r.shown().last().kind, frame::ShownMessage::Kind::Wait);
    EXPECT_EQ(r.shown().last().text, u("Nedohledán záznam v tabulce sazeb"));
    d->restore();
    d->cmdZpet->click();
    settle();

    // Not assigned: the flag changes nothing else.
    openDetailOn(list, loose);
    d = detailOf(list);
    kval = d->findChild<formbase::b_checkbox*>(QStringLiteral("chkBytnizkval"));
    const xb::Decimal cn = field(d, "cn"), mp = field(d, "mp"), akt = field(d, "aktnajem");
    kval->click();
    EXPECT_TRUE(d->mainCursor().value(QStringLiteral("bytnizkval")).toBool());
    EXPECT_EQ(field(d, "cn"), cn);
    EXPECT_EQ(field(d, "mp"), mp);
    EXPECT_EQ(field(d, "aktnajem"), akt);
    d->restore();
}

TEST_F(FlatForms, NewFlatGetsTheWorkingYearAndAFreshId)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdPridat->click();
    frmDetail_Det* d = detailOf(list);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(list->novy);
    EXPECT_FALSE(list->cmdPridat->isEnabled());
    EXPECT_EQ(d->caption(), u("Detail  [Nový záznam]"));
    EXPECT_FALSE(d->cmdZrusit->isVisible());
    EXPECT_EQ(field(d, "rok"), xb::Decimal(kRok));
    typeInto(d->control(QStringLiteral("ab_ulice")), u("Arnoldova"));

    d->cmdPouzit->click();
    const qint64 recno = d->mainCursor().recNo();
    ASSERT_GT(recno, 2 * kPerYear);
    EXPECT_EQ(d->caption(), u("Detail  [Záznam číslo: %1]").arg(recno));
    EXPECT_TRUE(d->cmdZrusit->isVisibleTo(d));
    EXPECT_FALSE(list->novy);
    EXPECT_TRUE(list->cmdPridat->isEnabled());
    EXPECT_EQ(list->oarrayformdetail()[0].recno, recno);
    EXPECT_EQ(program.storedField(recno, "rok").toDecimal(), xb::Decimal(kRok));
    const QString idc = program.storedField(recno, "idc").toString().trimmed();
    EXPECT_EQ(idc.size(), 10);
    for (qint64 i = 1; i < recno; ++i)
        EXPECT_NE(program.storedField(i, "idc").toString().trimmed(), idc);
    EXPECT_EQ(list->grdNavigace->cursorModel()->rowCount(), kPerYear + 1);

    d->cmdOK->click();
    settle();
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_EQ(list->mainCursor().recNo(), recno);
}

// "Zpět", "Zrušit", the close box and the previous/next buttons against the list's registry.
TEST_F(FlatForms, ButtonsKeepTheListRight)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    xb::Cursor& c = list->mainCursor();
    c.goTop();
    const qint64 first = c.recNo();
    c.skip(1);
    const qint64 second = c.recNo();

    // Unchanged: "Zpět" closes without a question.
    openDetailOn(list, first);
    detailOf(list)->cmdZpet->click();
    settle();
    EXPECT_TRUE(r.boxes().isEmpty());
    EXPECT_EQ(list->detailCount(), 0);

    // Changed: the question; No reverts.
    openDetailOn(list, first);
    typeInto(detailOf(list)->control(QStringLiteral("udaj1")), QStringLiteral("X1"));
    r.addAnswers({Answer::No});
    detailOf(list)->cmdZpet->click();
    settle();
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Chcete nejdříve uložit změny?"));
    EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::YesNoCancel);
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_TRUE(program.storedField(first, "udaj1").toString().trimmed().isEmpty());

    // A new-record window stays registered under 0 while an existing one closes by "Zpět".
    openDetailOn(list, first);
    list->cmdPridat->click();
    ASSERT_EQ(list->detailCount(), 2);
    detailOf(list, 0)->cmdZpet->click();
    settle();
    EXPECT_EQ(list->detailCount(), 1);
    EXPECT_TRUE(list->novy);
    EXPECT_FALSE(list->cmdPridat->isEnabled());
    // Its close box: the year filled in makes the new flat one to ask about; No drops it and the
    // list enables "Přidat" again.
    QPointer<frmDetail_Det> nw(detailOf(list, 0));
    r.addAnswers({Answer::No});
    qobject_cast<QMdiSubWindow*>(nw->parentWidget())->close();
    settle();
    EXPECT_TRUE(nw.isNull());
    EXPECT_EQ(r.boxes().last().text, u("Chcete nejdříve uložit změny?"));
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_FALSE(list->novy);
    EXPECT_TRUE(list->cmdPridat->isEnabled());

    // Next: the window of the second flat replaces the first one; previous on the first beeps.
    openDetailOn(list, first);
    QPointer<frmDetail_Det> one(detailOf(list));
    one->findChild<QPushButton*>(QStringLiteral("cmdDalsi"))->click();
    settle();
    EXPECT_TRUE(one.isNull());
    ASSERT_EQ(list->detailCount(), 1);
    EXPECT_EQ(list->oarrayformdetail()[0].recno, second);
    EXPECT_EQ(detailOf(list)->mainCursor().recNo(), second);
    QPointer<frmDetail_Det> two(detailOf(list));
    two->findChild<QPushButton*>(QStringLiteral("cmdPredchozi"))->click();
    settle();
    two = detailOf(list);
    const int beeps = r.beeps();
    two->findChild<QPushButton*>(QStringLiteral("cmdPredchozi"))->click();
    settle();
    EXPECT_EQ(r.beeps(), beeps + 1);
    EXPECT_FALSE(two.isNull());
    EXPECT_EQ(two->mainCursor().recNo(), first);

    // Changed before moving: Cancel stays on the flat.
    typeInto(two->control(QStringLiteral("udaj2")), QStringLiteral("Y"));
    r.addAnswers({Answer::Cancel});
    two->findChild<QPushButton*>(QStringLiteral("cmdDalsi"))->click();
    settle();
    EXPECT_FALSE(two.isNull());
    EXPECT_TRUE(two->datachanged());
    two->restore();

    // "Zrušit" and Yes: the flat leaves the list, the window closes.
    const int rows = list->grdNavigace->cursorModel()->rowCount();
    r.addAnswers({Answer::Yes});
    two->cmdZrusit->click();
    settle();
    EXPECT_TRUE(two.isNull());
    EXPECT_EQ(list->detailCount(), 0);
    EXPECT_EQ(list->grdNavigace->cursorModel()->rowCount(), rows - 1);
    EXPECT_TRUE(program.stored(first).deleted);
    EXPECT_TRUE(r.unanswered().isEmpty());
}

TEST_F(FlatForms, ActivePageIsRemembered)
{
    frmData_Nav* list = program.openList();
    auto page = [&](const char* stored) {
        if (stored)
            program.app->SaveToIni(QString::fromLatin1(stored), QStringLiteral("ActivePage"),
                                   QStringLiteral("AktivniZalozka"));
        list->cmdDetail->click();
        frmDetail_Det* d = detailOf(list);
        const int shown = d->pgfDetail->currentIndex() + 1;
        EXPECT_EQ(d->aktpage, shown);
        return shown;
    };
    const struct
    {
        const char* stored;
        int shown;
    } cases[] = {{"2", 2}, {"3", 3}, {"4", 3}, {"0", 1}, {"x", 1}, {"5", 1}};
    ScriptedResponder r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(page(c.stored), c.shown);
        detailOf(list)->cmdZpet->click();
        settle();
    }
    // The page the window is closed on is saved as one digit.
    EXPECT_EQ(page(nullptr), 1);
    detailOf(list)->pgfDetail->setCurrentIndex(1);
    detailOf(list)->cmdZpet->click();
    settle();
    EXPECT_EQ(program.app->ReadFromIni(QString(), QStringLiteral("ActivePage"), QStringLiteral("AktivniZalozka")),
              QStringLiteral("2"));
    EXPECT_EQ(page(nullptr), 2);
}

// Tabbing or clicking out of the rent or the area without typing recomputes a stale stored rate.
TEST_F(FlatForms, LeavingTheRentOrAreaUntouchedRecomputes)
{
    frmData_Nav* list = program.openList();
    const qint64 recno = findRow(list, [](const xb::Cursor& c) {
        return c.value(QStringLiteral("mesnajem")).toDecimal().sign() > 0 &&
               c.value(QStringLiteral("podlplocha")).toDecimal().sign() > 0;
    });
    ASSERT_GT(recno, 0);
    const struct
    {
        const char* box;
        Qt::FocusReason reason;
    } cases[] = {
        {"mesnajem", Qt::TabFocusReason},
        {"podlplocha", Qt::BacktabFocusReason},
        {"mesnajem", Qt::MouseFocusReason},
    };
    ScriptedResponder r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        openDetailOn(list, recno);
        frmDetail_Det* d = detailOf(list);
        ASSERT_NE(d, nullptr);
        d->show();
        d->mainCursor().replace(QStringLiteral("aktnajem"), xb::Value(dec("1.00")));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(d->control(QLatin1String(c.box)), &in);
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(d->control(QLatin1String(c.box)), &out);
        EXPECT_EQ(field(d, "aktnajem"), field(d, "mesnajem").divide(field(d, "podlplocha"), 2));
        d->restore();
        d->cmdZpet->click();
        settle();
    }
}

TEST_F(FlatForms, SmallMainWindowKeepsTheButtonsInReach)
{
    program.window->resize(800, 600);
    program.window->show();
    frmData_Nav* list = program.openList();
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    auto* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget());
    ASSERT_NE(sub, nullptr);
    QCoreApplication::processEvents();
    const QRect area = program.window->mdiArea()->viewport()->rect();
    ASSERT_LT(area.width(), 940);
    // Opened as large as the area holds, and inside it.
    EXPECT_TRUE(area.contains(sub->geometry()))
        << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
    EXPECT_EQ(sub->width(), area.width());
    sub->showMaximized();
    QCoreApplication::processEvents();
    // The window fits the area, its buttons inside it; the fields keep their size and scroll.
    auto* fields = d->findChild<QScrollArea*>();
    ASSERT_NE(fields, nullptr);
    EXPECT_LE(sub->width(), area.width());
    EXPECT_LE(sub->height(), area.height());
    for (QWidget* b :
         {static_cast<QWidget*>(d->cmdOK), static_cast<QWidget*>(d->cmdZpet), static_cast<QWidget*>(d->cmdZrusit)}) {
        const QRect r(b->mapTo(program.window->mdiArea()->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(area.contains(r)) << b->objectName().toStdString();
        EXPECT_FALSE(
            r.intersects(QRect(fields->mapTo(program.window->mdiArea()->viewport(), QPoint(0, 0)), fields->size())))
            << b->objectName().toStdString();
    }
    // The fields reflow into the width there is: nothing scrolls sideways, and on every page each
    // label and check box shows its whole text inside the fields' area.
    QWidget* body = fields->widget();
    EXPECT_LE(body->width(), fields->viewport()->width());
    for (int page = 0; page < d->pageCount(); ++page) {
        d->pgfDetail->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (QWidget* w : body->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(body) || !(qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)))
                continue;
            const QString what =
                QString::number(page) + QStringLiteral(": ") +
                (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QCheckBox*>(w)->text());
            EXPECT_GE(w->width(), w->sizeHint().width()) << what.toStdString();
            const QRect inBody(w->mapTo(body, QPoint(0, 0)), w->size());
            EXPECT_LE(inBody.right(), body->width()) << what.toStdString();
        }
    }
    // The second addressee goes under the first.
    auto* first = d->findChild<QWidget*>(QStringLiteral("grpPrijemce1"));
    auto* second = d->findChild<QWidget*>(QStringLiteral("grpPrijemce2"));
    d->pgfDetail->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_GE(second->mapTo(body, QPoint(0, 0)).y(), first->mapTo(body, QPoint(0, first->height())).y());
    ScriptedResponder r;
    d->cmdZpet->click();
    settle();
}

TEST_F(FlatForms, CategoryZeroShowsBlankAndIsWrittenOnlyWhenPicked)
{
    frmData_Nav* list = program.openList();
    const qint64 recno =
        findRow(list, [](const xb::Cursor& c) { return c.value(QStringLiteral("kat")).toDecimal().isZero(); });
    ASSERT_GT(recno, 0);
    ScriptedResponder r;
    openDetailOn(list, recno);
    frmDetail_Det* d = detailOf(list);
    auto* kat = d->findChild<formbase::b_combobox*>(QStringLiteral("cboKat"));
    ASSERT_NE(kat, nullptr);
    EXPECT_EQ(kat->currentIndex(), -1);
    EXPECT_TRUE(kat->currentText().isEmpty());
    EXPECT_FALSE(d->datachanged());
    kat->setCurrentIndex(2);
    emit kat->activated(2);
    EXPECT_EQ(field(d, "kat"), xb::Decimal(3));
    d->cmdOK->click();
    settle();
    EXPECT_EQ(program.storedField(recno, "kat").toDecimal(), xb::Decimal(3));
}

TEST_F(FlatForms, AddressButtons)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    xb::Cursor& c = d->mainCursor();
    c.replace({{QStringLiteral("p1_adr1"), xb::Value(u("Nájemce"))},
               {QStringLiteral("p1_adr2"), xb::Value(u("k rukám"))},
               {QStringLiteral("p1_psc"), xb::Value(QStringLiteral("60200"))},
               {QStringLiteral("p2_adr1"), xb::Value(u("Manželka"))},
               {QStringLiteral("p2_adr2"), xb::Value(u("druhá"))}});
    auto text = [&](const char* f) { return c.value(QLatin1String(f)).toString().trimmed(); };

    d->findChild<QToolButton*>(QStringLiteral("cmdAdresaBytu1"))->click();
    EXPECT_EQ(text("p1_ulice"), text("ab_ulice"));
    EXPECT_EQ(text("p1_cp"), text("ab_cp"));
    EXPECT_EQ(text("p1_co"), text("ab_co"));
    EXPECT_EQ(text("p1_obec"), text("ab_obec"));
    EXPECT_EQ(text("p1_psc"), QStringLiteral("60200"));
    EXPECT_EQ(text("p1_adr1"), u("Nájemce"));
    EXPECT_EQ(d->control(QStringLiteral("p1_obec"))->text().trimmed(), text("ab_obec"));

    // Addressee 1 to 2: street, numbers, postcode and municipality; not the two name lines.
    d->findChild<QToolButton*>(QStringLiteral("cmdAdresaPrijemce2"))->click();
    for (const char* f : {"ulice", "cp", "co", "psc", "obec"})
        EXPECT_EQ(text((QByteArray("p2_") + f).constData()), text((QByteArray("p1_") + f).constData())) << f;
    EXPECT_EQ(text("p2_adr1"), u("Manželka"));
    EXPECT_EQ(text("p2_adr2"), u("druhá"));

    c.replace(QStringLiteral("p2_ulice"), xb::Value(u("Jiná")));
    d->findChild<QToolButton*>(QStringLiteral("cmdAdresaPrijemce1"))->click();
    EXPECT_EQ(text("p1_ulice"), u("Jiná"));
    EXPECT_EQ(text("p1_adr2"), u("k rukám"));

    d->findChild<QToolButton*>(QStringLiteral("cmdAdresaBytu2"))->click();
    EXPECT_EQ(text("p2_ulice"), text("ab_ulice"));
    d->restore();
}

TEST_F(FlatForms, TwoSessionsOnOneFlat)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* a = detailOf(list);
    const qint64 recno = a->mainCursor().recNo();
    typeInto(a->control(QStringLiteral("udaj1")), QStringLiteral("A"));
    EXPECT_TRUE(a->datachanged());

    // A second window on the same flat, as from another list.
    formbase::DetailRequest request;
    request.recno = recno;
    request.suffix = QStringLiteral("_X");
    frame::TaskForm* other = reg::frmDetail_Det::create(request);
    ASSERT_NE(other, nullptr);
    auto* b = qobject_cast<frmDetail_Det*>(other->formWidget());
    b->session().settings().lockRetryMs = 200;
    other->showModeless();
    typeInto(b->control(QStringLiteral("mesnajem")), QStringLiteral("777"));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
    EXPECT_FALSE(b->datachanged());
    EXPECT_NE(field(b, "mesnajem"), dec("777"));
    b->cmdZpet->click();

    a->cmdOK->click();
    settle();
    EXPECT_EQ(program.storedField(recno, "udaj1").toString().trimmed(), QStringLiteral("A"));
}

TEST_F(FlatForms, TwoProcessesOnOneFlat)
{
    frmData_Nav* list = program.openList();
    const qint64 recno = list->mainCursor().recNo();
    // The other user: tests/register/flateditor, the flat detail in a process of its own.
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(FLATEDITOR), {program.folder, QString::number(recno)});
    ASSERT_TRUE(editor.waitForStarted());
    QByteArray out;
    while (!out.contains("editing") && !out.contains("failed") && editor.waitForReadyRead(10000))
        out += editor.readAllStandardOutput();
    ASSERT_TRUE(out.contains("editing")) << out.constData();

    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    d->session().settings().lockRetryMs = 300;
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("1234"));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    EXPECT_FALSE(d->datachanged());

    // Once the other user has saved, the flat can be changed here and keeps the other's change.
    editor.closeWriteChannel();
    ASSERT_TRUE(editor.waitForFinished(10000));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("1234"));
    EXPECT_TRUE(d->datachanged());
    d->cmdOK->click();
    settle();
    EXPECT_EQ(program.storedField(recno, "mesnajem").toDecimal(), dec("1234.00"));
    EXPECT_EQ(program.storedField(recno, "udaj3").toString().trimmed(), QStringLiteral("B"));
}

} // namespace

namespace {

// Typing at the end of a padded value, where the cursor lands after a click: the text goes in
// where the user sees the end, and the padding makes room.
TEST_F(FlatForms, TypingAtTheEndOfAPaddedField)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    QLineEdit* street = d->control(QStringLiteral("ab_ulice"));
    const QString before = d->mainCursor().value(QStringLiteral("ab_ulice")).toString().trimmed();
    street->setFocus();
    QTest::mouseClick(street, Qt::LeftButton, Qt::NoModifier, QPoint(street->width() - 4, street->height() / 2));
    QTest::qWait(1);
    for (QChar ch : QStringLiteral("ova")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(street, &press);
    }
    QTest::keyClick(street, Qt::Key_Return);
    EXPECT_EQ(d->mainCursor().value(QStringLiteral("ab_ulice")).toString().trimmed(), before + QStringLiteral("ova"))
        << street->text().toStdString();
    d->restore();
}

} // namespace

namespace {

QMdiSubWindow* frameOf(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

// A deleted flat is never shown for editing: the list leaves its row, a detail asked for it does
// not open, and a window that still shows it cannot save into it.
TEST_F(FlatForms, ADeletedFlatIsNeverEdited)
{
    frmData_Nav* list = program.openList();
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    ScriptedResponder r;
    const qint64 recno = openDetailOn(list, model->recordAt(3));
    const qint64 next = model->recordAt(4);
    // A second window on the same flat, as another list or another user has it.
    formbase::DetailRequest request;
    request.recno = recno;
    request.suffix = QStringLiteral("_X");
    QPointer<formbase::bdetailform> other(frmDetail_Det::create(request));
    ASSERT_TRUE(other);
    other->showModeless();

    r.addAnswers({Answer::Yes});
    detailOf(list)->cmdZrusit->click();
    settle();
    EXPECT_TRUE(program.stored(recno).deleted);
    // The list stands on the next flat, and "Detail" opens that one.
    EXPECT_EQ(list->mainCursor().recNo(), next);
    EXPECT_EQ(model->recordAt(list->grdNavigace->currentRowIndex()), next);
    EXPECT_TRUE(list->cmdDetail->isEnabled());
    list->cmdDetail->click();
    ASSERT_NE(detailOf(list), nullptr);
    EXPECT_EQ(detailOf(list)->mainCursor().recNo(), next);
    detailOf(list)->cmdZpet->click();
    settle();

    // The window that still shows the flat: its change is refused, nothing is written.
    const xb::Row before = program.stored(recno);
    typeInto(qobject_cast<frmDetail_Det*>(other.data())->control(QStringLiteral("udaj4")), QStringLiteral("Z"));
    const qsizetype shown = r.boxes().size();
    other->cmdOK->click();
    settle();
    ASSERT_TRUE(other);
    ASSERT_EQ(r.boxes().size(), shown + 1);
    EXPECT_EQ(r.boxes().last().text, u("Záznam byl mezitím zrušen, změny nelze uložit."));
    EXPECT_FALSE(r.texts().contains(u("Změny byly uloženy.")));
    EXPECT_EQ(program.stored(recno).values, before.values);
    other->restore();
    other->cmdZpet->click();
    settle();

    // Asked for again, the deleted flat's window does not open.
    EXPECT_EQ(frmDetail_Det::create(request), nullptr);
    EXPECT_EQ(r.boxes().last().text, u("Záznam byl zrušen, nelze jej upravovat."));
    EXPECT_TRUE(r.unanswered().isEmpty());
}

// A detail that refuses to close (Cancel to the save question) stays in front with the focus, also
// when the main window comes back to the front after the question's box.
TEST_F(FlatForms, ADetailThatRefusedToCloseKeepsTheFocus)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    ASSERT_NE(d, nullptr);
    typeInto(d->control(QStringLiteral("udaj1")), QStringLiteral("Q"));
    r.addAnswers({Answer::Cancel});
    d->cmdZpet->click();
    settle();
    ASSERT_EQ(detailOf(list), d);
    EXPECT_EQ(r.boxes().last().text, u("Chcete nejdříve uložit změny?"));
    // What Qt tells every widget of the main window when it is active again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list, &activate);
    EXPECT_EQ(program.window->mdiArea()->activeSubWindow(), frameOf(d));
    EXPECT_FALSE(list->grdNavigace->hasFocus());
    EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(d->datachanged());
    d->restore();
}

// A rent and area whose results do not fit their fields clear the results with a message of the
// form, never the error dialog, and what is saved holds no old rate beside the new values.
TEST_F(FlatForms, ResultsThatDoNotFitAreCleared)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    list->cmdDetail->click();
    frmDetail_Det* d = detailOf(list);
    ASSERT_NE(d, nullptr);
    const qint64 recno = d->mainCursor().recNo();
    d->pgfDetail->setCurrentIndex(1);
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("600"));
    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("20"));
    ASSERT_EQ(field(d, "aktnajem"), dec("30.00"));
    typeInto(d->control(QStringLiteral("mesnajem")), QStringLiteral("999999"));
    typeInto(d->control(QStringLiteral("podlplocha")), QStringLiteral("0.01"));
    ASSERT_FALSE(r.boxes().isEmpty());
    EXPECT_EQ(r.boxes().last().text, u("Výsledek výpočtu se nevejde do svého pole, výsledky výpočtu byly vymazány.\n"
                                       "Zkontrolujte nájemné a podlahovou plochu."));
    EXPECT_EQ(r.boxes().last().title, u("Upozornění"));
    for (const auto& box : r.boxes())
        EXPECT_NE(box.title, u("Objevila se chyba"));
    for (const char* name : {"aktnajem", "mp", "nsazba", "nnajem"})
        EXPECT_EQ(field(d, name), dec("0")) << name;
    EXPECT_EQ(d->control(QStringLiteral("aktnajem"))->text().trimmed().remove(QLatin1Char(' ')).toDouble(), 0.0);
    d->cmdOK->click();
    settle();
    EXPECT_EQ(program.storedField(recno, "mesnajem").toDecimal(), dec("999999.00"));
    for (const char* name : {"aktnajem", "mp", "nsazba", "nnajem"})
        EXPECT_EQ(program.storedField(recno, name).toDecimal(), dec("0")) << name;
}

// Only the list can be maximised; a second detail opens a title bar below the first, not on it.
TEST_F(FlatForms, DetailWindowsCannotBeMaximisedAndOpenCascaded)
{
    frmData_Nav* list = program.openList();
    ScriptedResponder r;
    EXPECT_TRUE(frameOf(list)->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    // The details share one remembered position: the first one closed leaves it for both.
    openDetailOn(list, model->recordAt(1));
    frameOf(detailOf(list))->move(40, 30);
    detailOf(list)->cmdZpet->click();
    settle();
    openDetailOn(list, model->recordAt(1));
    openDetailOn(list, model->recordAt(2));
    ASSERT_EQ(list->detailCount(), 2);
    QMdiSubWindow* a = frameOf(detailOf(list, 0));
    QMdiSubWindow* b = frameOf(detailOf(list, 1));
    for (QMdiSubWindow* sub : {a, b}) {
        EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }
    EXPECT_EQ(a->pos(), QPoint(40, 30));
    EXPECT_NE(a->pos(), b->pos());
    EXPECT_GT(b->y(), a->y());
}

// Next and previous from a detail move through the list's order without reading its rows again.
TEST_F(FlatForms, NextAndPreviousDoNotReadTheListAgain)
{
    frmData_Nav* list = program.openList();
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    QSignalSpy reads(model, &QAbstractItemModel::modelReset);
    ScriptedResponder r;
    openDetailOn(list, model->recordAt(5));
    for (int step : {+1, +1, -1, +1}) {
        detailOf(list)
            ->findChild<QPushButton*>(step > 0 ? QStringLiteral("cmdDalsi") : QStringLiteral("cmdPredchozi"))
            ->click();
        settle();
    }
    ASSERT_EQ(list->detailCount(), 1);
    EXPECT_EQ(detailOf(list)->mainCursor().recNo(), model->recordAt(7));
    EXPECT_EQ(model->recordAt(list->grdNavigace->currentRowIndex()), model->recordAt(7));
    EXPECT_EQ(reads.count(), 0);
}

} // namespace

namespace {

// The year's rows come from the tag on rok when the list opens. Another user moving a shown flat
// out of the year takes it off the list as soon as it is shown again; one moved into the year
// comes with the list's next refresh.
TEST_F(FlatForms, AFlatAnotherUserMovesIntoOrOutOfTheYear)
{
    frmData_Nav* list = program.openList();
    formbase::CursorModel* model = list->grdNavigace->cursorModel();
    ASSERT_EQ(model->rowCount(), kPerYear);
    auto table =
        xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
    const int rok = table->fieldIndex(QStringLiteral("rok"));
    auto moveTo = [&](qint64 recno, int year) {
        xb::Row row = table->read(recno);
        row.values[size_t(rok)] = xb::Value(xb::Decimal(year));
        table->write(recno, row);
    };
    const qint64 leaving = model->recordAt(2);
    const qint64 after = model->recordAt(3);
    moveTo(leaving, kRok - 1);
    // Shown again: the row is checked and leaves.
    EXPECT_FALSE(model->data(model->index(2, frmData_Nav::colUlice)).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(model->rowCount(), kPerYear - 1);
    EXPECT_EQ(model->rowOf(leaving), -1);
    EXPECT_EQ(model->recordAt(2), after);

    // A flat of the year before comes in at the next refresh, in its place in the order.
    qint64 coming = 0;
    for (qint64 r = 1; r <= table->recordCount() && !coming; ++r)
        if (r != leaving && table->read(r).values[size_t(rok)].toDecimal() == xb::Decimal(kRok - 1))
            coming = r;
    ASSERT_GT(coming, 0);
    moveTo(coming, kRok);
    EXPECT_EQ(model->rowOf(coming), -1);
    list->grdNavigace->refresh();
    EXPECT_EQ(model->rowCount(), kPerYear);
    ASSERT_GE(model->rowOf(coming), 0);
    EXPECT_EQ(model->rowOf(leaving), -1);
    xb::Cursor& c = list->mainCursor();
    const qint64 at = c.eof() ? 0 : c.recNo();
    const std::vector<qint64> rows = c.visibleRecords();
    if (at > 0)
        c.go(at);
    ASSERT_EQ(int(rows.size()), model->rowCount());
    for (int i = 0; i < model->rowCount(); ++i)
        EXPECT_EQ(model->recordAt(i), rows[size_t(i)]) << i;

    // In every order a header gives, both ways, the rows are those the cursor walks.
    ScriptedResponder r;
    for (int column : {int(frmData_Nav::colObec), int(frmData_Nav::colCp), int(frmData_Nav::colPrijemce1),
                       int(frmData_Nav::colUlice)}) {
        for (int click = 0; click < 2; ++click) {
            list->grdNavigace->setindex(column, list->grdNavigace->column(column).headerTag);
            const qint64 on = c.eof() ? 0 : c.recNo();
            const std::vector<qint64> walked = c.visibleRecords();
            if (on > 0)
                c.go(on);
            ASSERT_EQ(int(walked.size()), model->rowCount()) << column << " " << click;
            for (int i = 0; i < model->rowCount(); ++i)
                ASSERT_EQ(model->recordAt(i), walked[size_t(i)]) << column << " " << click << " row " << i;
            EXPECT_EQ(model->rowOf(on), list->grdNavigace->currentRowIndex());
        }
    }
}

} // namespace
