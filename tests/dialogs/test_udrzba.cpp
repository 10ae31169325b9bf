// The database maintenance from the menu over a copy of TABLENEW with flats, some deleted: the
// validation report, rebuilding and packing every table or the chosen ones, and a second process
// holding a table or the container (shared or exclusively): the exact messages, which tables
// ran, and the held files byte for byte as they were.
#include "../formbase/formtest.h"
#include "../register/flatfixture.h"
#include "formbase/grid/b_grid.h"
#include "frame/dialogs/framedialogs.h"
#include "frame/dialogs/seludrzb.h"
#include "frame/dialogs/udrzba.h"
#include "frame/dialogs/udrzbadb.h"
#include "frame/engineopener.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"
#include "frame/proced1.h"
#include "frame/tasks.h"
#include "xbase/dbc/database.h"
#include "xbase/session/datasession.h"
#include "xbase/session/tablecheck.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using formtest::u;
using frame::ScriptedResponder;

namespace {

QByteArray bytesOf(const QString& path) { return formtest::readFile(path); }

// Acts on the first visible top-level widget of type T as soon as one shows.
template <class T>
void onShown(std::function<void(T*)> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return act(t);
        if (triesLeft > 0)
            onShown<T>(act, triesLeft - 1);
    });
}

// Acts on the validation report's window as soon as it shows.
void onReport(std::function<void(QDialog*)> act, int triesLeft = 500)
{
    QTimer::singleShot(10, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w);
                d && d->isVisible() && d->objectName() == QLatin1String("Test_Dbc"))
                return act(d);
        if (triesLeft > 0)
            onReport(act, triesLeft - 1);
    });
}

struct Holder
{
    QProcess p;
    bool ready = false;
    Holder(const QString& program, const QStringList& args)
    {
        p.start(program, args);
        p.waitForReadyRead(10000);
        ready = p.readLine().trimmed() == "READY";
    }
    ~Holder()
    {
        p.write("quit\n");
        p.closeWriteChannel();
        if (!p.waitForFinished(5000))
            p.kill();
    }
};

struct Choice
{
    bool overit = false, indexy = false, odstranit = false, indexyVybrane = false, odstranitVybrane = false;
};

class Udrzba : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.app->setDataSetOpener(&opener);
        data = program.app->settings.paths.cdatapath;
        ASSERT_TRUE(flattest::makeDataSet(data, 2009, 10));
        // Every third flat deleted, so that packing has something to remove.
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
        for (qint64 r = 1; r <= t->recordCount(); r += 3)
            t->setDeleted(r, true);
        t.reset();
        opener.open(data + QStringLiteral("MORVADEL.DBC"));
        framedialogs::registerDialogs(*program.app);
    }
    void TearDown() override
    {
        opener.closeAll();
        for (const char* m : {"UdrzbaDB", "SelUdrzbaDbf", "Config", "zmenadr", "oaplik"})
            frame::FormRegistry::remove(QLatin1String(m));
    }
    std::map<QString, QByteArray> files(const QString& base) const
    {
        std::map<QString, QByteArray> all;
        for (const QString& f : QDir(data).entryList(QDir::Files))
            if (QFileInfo(f).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
                all[f] = bytesOf(data + f);
        return all;
    }
    qint64 dataRows()
    {
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        return t->recordCount();
    }
    // The dialog from the menu with the boxes ticked as given; `chooser` acts on a chooser that opens.
    void run(const Choice& c, std::function<void(framedialogs::seludrzb*)> chooser = {})
    {
        onShown<framedialogs::udrzbadb>([c, chooser](framedialogs::udrzbadb* f) {
            EXPECT_EQ(f->caption(), u("Údržba databáze "));
            EXPECT_FALSE(f->okButton()->isEnabled());
            f->overitBox()->setChecked(c.overit);
            f->indexyBox()->setChecked(c.indexy);
            f->odstranitBox()->setChecked(c.odstranit);
            f->indexyVybrane()->setChecked(c.indexyVybrane);
            f->odstranitVybrane()->setChecked(c.odstranitVybrane);
            if (chooser)
                onShown<framedialogs::seludrzb>(chooser);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        program.app->mainMenu()->trigger(frame::MenuBar::UdrzbaDB);
    }
    // A room appended past the index, as a writer that does not keep indexes leaves it: the index
    // is stale until it is rebuilt.
    void staleRooms()
    {
        auto t = xb::DbfTable::open(data + QStringLiteral("R_PLOCHY.DBF"), xb::DbfTable::Mode::Shared);
        QByteArray rec = t->blankRecord();
        t->setValue(rec.data(), t->fieldIndex(u"idc_data"), xb::Value(u("X000000001")));
        t->appendRecord(rec.constData());
        t.reset();
        ASSERT_FALSE(xb::checkTable(data + QStringLiteral("R_PLOCHY.DBF")).isEmpty());
    }
    int memberCount() const
    {
        return int(xb::DataSession::global().database() ? xb::DataSession::global().database()->tables().size() : -1);
    }
    static QStringList waits(const ScriptedResponder& r)
    {
        QStringList all;
        for (const frame::ShownMessage& m : r.shown())
            if (m.text.startsWith(u("Obnovuji")) || m.text.startsWith(u("Odstraňuji")))
                all << m.text;
        return all;
    }

    formtest::Program program{false};
    frame::EngineDataSetOpener opener;
    QString data;
};

TEST_F(Udrzba, OnlyValidationShowsTheReportAndDeletesIt)
{
    ScriptedResponder r;
    const auto before = files(u("DATA"));
    QString report;
    onReport([&](QDialog* d) {
        EXPECT_TRUE(QFile::exists(QDir(frame::privateTempFolder()).filePath(u("Test_Dbc.Txt"))));
        report = d->findChild<QPlainTextEdit*>()->toPlainText();
        EXPECT_TRUE(d->findChild<QPlainTextEdit*>()->isReadOnly());
        d->close();
    });
    run({.overit = true});
    EXPECT_TRUE(report.contains(u("Tabulka DATA (data.dbf): OK"), Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_TRUE(report.contains(u("Databáze je v pořádku."))) << report.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(frame::privateTempFolder()).filePath(u("Test_Dbc.Txt"))));
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
    EXPECT_TRUE(waits(r).isEmpty());
    EXPECT_EQ(files(u("DATA")), before);
    EXPECT_TRUE(opener.isOpen());
}

TEST_F(Udrzba, TheReportNamesADamagedIndex)
{
    opener.closeAll();
    {
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
        t->removeTag(QStringLiteral("rok"));
    }
    auto db = xb::Database::open(data + QStringLiteral("MORVADEL.DBC"), xb::Database::Mode::Exclusive);
    const QString report = framedialogs::validationReport(*db).join(u("\n"));
    EXPECT_TRUE(report.contains(u("index rok chybí v indexovém souboru"), Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_TRUE(report.contains(u("Chyby byly nalezeny v 1 tabulkách."))) << report.toStdString();
}

TEST_F(Udrzba, EveryTableIsRebuiltAndPackedWhenNobodyElseHoldsThem)
{
    ScriptedResponder r;
    const qint64 rows = dataRows();
    run({.indexy = true, .odstranit = true});
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
    EXPECT_TRUE(waits(r).contains(u("Obnovuji index tabulky: DATA.DBF")));
    EXPECT_TRUE(waits(r).contains(u("Obnovuji index tabulky: R_PLOCHY.DBF")));
    EXPECT_TRUE(
        waits(r).contains(u("Odstraňuji záznamy označené ke zrušení v tabulce: DATA.DBF"), Qt::CaseInsensitive));
    EXPECT_EQ(dataRows(), rows - (rows + 2) / 3);
    EXPECT_TRUE(xb::checkTable(data + QStringLiteral("DATA.DBF")).isEmpty());
    EXPECT_TRUE(opener.isOpen());
}

TEST_F(Udrzba, ASecondProcessHoldingATableOrTheContainer)
{
    struct Case
    {
        const char* what;
        const char* holder; // "table", "shared", "exclusive"
        Choice choice;
        QStringList messages;
        bool otherTablesRan;
    };
    const Case cases[] = {
        {"DATA held, reindex all",
         "table",
         {.indexy = true},
         {u("Tabulce \"DATA\" nelze obnovit index, pracuje s ní jiný uživatel v síti!")},
         true},
        {"DATA held, pack all",
         "table",
         {.odstranit = true},
         {u("V tabulce \"DATA\" nelze odstranit záznamy označené ke zrušení, pracuje s ní jiný uživatel v síti!")},
         true},
        {"a running copy, validation",
         "shared",
         {.overit = true},
         {u("Konzistenci databáze se nepodařilo ověřit. S databází pracuje jiný uživatel v síti.")},
         false},
        {"the container held exclusively, reindex all",
         "exclusive",
         {.indexy = true},
         {u("Indexy nelze obnovit! Databáze, v které jsou obsaženy tabulky, je otevevřena pro výhradní přístup "
            "některým uživatel v síti!")},
         false},
        {"the container held exclusively, pack all",
         "exclusive",
         {.odstranit = true},
         {u("Záznamy označené ke zrušení nelze odstranit! Databáze, ve které jsou obsaženy tabulky, je otevřena pro "
            "výhradní přístup některým uživatelem v síti!")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString holder = QLatin1String(c.holder);
        const bool exclusive = holder == QLatin1String("exclusive");
        if (exclusive)
            opener.closeAll(); // a container held exclusively elsewhere was never open here
        const auto before = files(u("DATA"));
        ScriptedResponder r;
        {
            Holder other(holder == QLatin1String("table") ? QStringLiteral(LOCKHELPER) : QStringLiteral(DBCHOLDER),
                         holder == QLatin1String("table") ? QStringList{data + QStringLiteral("DATA.DBF"), u("100")}
                         : exclusive                      ? QStringList{data + QStringLiteral("MORVADEL.DBC")}
                                     : QStringList{data + QStringLiteral("MORVADEL.DBC"), u("shared")});
            ASSERT_TRUE(other.ready);
            run(c.choice);
            EXPECT_EQ(r.texts(), c.messages);
            for (const frame::ShownMessage& m : r.boxes()) {
                EXPECT_TRUE(m.beeped);
                EXPECT_EQ(m.icon, frame::Icon::Warning);
            }
            if (holder == QLatin1String("table")) {
                EXPECT_EQ(r.boxes().value(0).title, u("Upozornění"));
            }
            EXPECT_EQ(files(u("DATA")), before);
            const QString rooms = c.choice.indexy ? u("Obnovuji index tabulky: R_PLOCHY.DBF")
                                                  : u("Odstraňuji záznamy označené ke zrušení v tabulce: R_PLOCHY.DBF");
            EXPECT_EQ(waits(r).contains(rooms, Qt::CaseInsensitive), c.otherTablesRan)
                << waits(r).join(u("|")).toStdString();
        }
        if (exclusive || !opener.isOpen())
            opener.open(data + QStringLiteral("MORVADEL.DBC"));
    }
}

// The real message boxes sit on the maintenance window that asks: parented to the main window,
// a box raises the main window over that window, which then stays hidden behind it.
TEST_F(Udrzba, AHeldTablesBoxSitsOnTheWindowThatAsks)
{
    struct Case
    {
        const char* what;
        Choice choice;
        const char* window;
    } cases[] = {
        {"the run over all tables", {.odstranit = true}, "framedialogs::udrzbadb"},
        {"the chooser", {.odstranit = true, .odstranitVybrane = true}, "framedialogs::seludrzb"},
    };
    frame::Responder* before = frame::Messages::setResponder(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Holder other(QStringLiteral(LOCKHELPER), {data + QStringLiteral("DATA.DBF"), u("100")});
        ASSERT_TRUE(other.ready);
        QString text, on;
        std::function<void(int)> answer = [&](int triesLeft) {
            QTimer::singleShot(10, [&, triesLeft] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    text = box->text();
                    QWidget* w = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                    on = w ? QString::fromLatin1(w->metaObject()->className()) : QString();
                    box->buttons().value(0)->click();
                } else if (triesLeft > 0) {
                    answer(triesLeft - 1);
                }
            });
        };
        answer(500);
        std::function<void(framedialogs::seludrzb*)> chooser;
        if (c.choice.odstranitVybrane)
            chooser = [](framedialogs::seludrzb* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); };
        run(c.choice, chooser);
        EXPECT_TRUE(text.startsWith(u("V tabulce \"DATA\""))) << text.toStdString();
        EXPECT_EQ(on.toStdString(), c.window);
    }
    frame::Messages::setResponder(before);
}

TEST_F(Udrzba, TheChooserForRebuildingThenEveryTablePacked)
{
    staleRooms();
    ScriptedResponder r;
    const qint64 rows = dataRows();
    QString caption;
    int shown = 0;
    run({.indexy = true, .odstranit = true, .indexyVybrane = true}, [&](framedialogs::seludrzb* f) {
        caption = f->caption();
        QAbstractItemModel* m = f->grid()->model();
        shown = m->rowCount();
        // Only R_PLOCHY stays ticked; the rows are in name order.
        QTest::mouseClick(f->odznacitButton(), Qt::LeftButton);
        QStringList names;
        for (int i = 0; i < shown; ++i)
            names << m->index(i, 1).data().toString().section(u(" - "), 0, 0);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.join(u(",")).toStdString();
        f->setChosen(int(names.indexOf(u("R_PLOCHY"))), true);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(caption, u("Obnova indexových souborů"));
    EXPECT_EQ(shown, memberCount());
    EXPECT_TRUE(xb::checkTable(data + QStringLiteral("R_PLOCHY.DBF")).isEmpty());
    EXPECT_TRUE(
        waits(r).contains(u("Odstraňuji záznamy označené ke zrušení v tabulce: DATA.DBF"), Qt::CaseInsensitive));
    EXPECT_EQ(dataRows(), rows - (rows + 2) / 3);
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
}

TEST_F(Udrzba, BothChosenOpenOneChooserThatPacksThenRebuildsAndUntickedRunsNothing)
{
    staleRooms();
    ScriptedResponder r;
    const qint64 rows = dataRows();
    QString caption, captionAfter;
    int barMax = -1, barValue = -1;
    auto untickAll = [&](framedialogs::seludrzb* f) {
        caption = f->caption();
        QTest::mouseClick(f->odznacitButton(), Qt::LeftButton);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        captionAfter = f->caption();
        barMax = f->progressBar()->maximum();
        barValue = f->progressBar()->value();
    };
    const Choice both{.indexy = true, .odstranit = true, .indexyVybrane = true, .odstranitVybrane = true};
    run(both, untickAll);
    EXPECT_EQ(caption, u("Odstranění zrušených záznamů"));
    EXPECT_EQ(captionAfter, u("Obnova indexových souborů"));
    EXPECT_EQ(barMax, memberCount());
    EXPECT_EQ(barValue, memberCount());
    EXPECT_EQ(dataRows(), rows);
    EXPECT_FALSE(xb::checkTable(data + QStringLiteral("R_PLOCHY.DBF")).isEmpty());

    // Everything ticked: DATA packed, R_PLOCHY rebuilt.
    run(both, [&](framedialogs::seludrzb* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); });
    EXPECT_EQ(dataRows(), rows - (rows + 2) / 3);
    EXPECT_TRUE(xb::checkTable(data + QStringLiteral("R_PLOCHY.DBF")).isEmpty());
    EXPECT_TRUE(xb::checkTable(data + QStringLiteral("DATA.DBF")).isEmpty());
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(u("|")).toStdString();
}

} // namespace
