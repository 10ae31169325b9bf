// "Oznámení, soupiska, obálky": the form's opening values, the allowed addressees, the paper of
// each document, the notices as a PDF read back, and the dates of sending, written only after a
// completed print and each under its row's lock.
#include "../selection/hostform.h"

#include "formbase/print/previewwindow.h"
#include "frame/mainmenu.h"
#include "register/frmsenamnaj.h"
#include "register/registerforms.h"
#include "report/converter.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using frame::Answer;
using frame::ScriptedResponder;
using reg::frmSenamNaj;
using seltest::u;

namespace {

// The text must be a valid number, because the parse result is used without a check.
xb::Value dec(const char* text) { return xb::Value(*xb::Decimal::parse(std::string_view(text))); }

// The stored figures of one flat's increase, kept as texts so that the decimals are exactly those
// written.
struct Money
{
    const char* idc;
    // The figures fit together. For D1, 2450.00 / 61.25 gives 40.00 (aktnajem), raised by 19.6 %
    // it is 47.84 (nsazba), and 47.84 x 61.25 = 2930.20 is held as 2930.00 (nnajem).
    const char *mesnajem, *podlplocha, *aktnajem, *cn, *mp, *nsazba, *nnajem;
};
// D1 and H1 go up; D2 does not.
const Money kMoney[] = {{"D1", "2450.00", "61.25", "40.00", "62.30", "19.6", "47.84", "2930.00"},
                        {"H1", "1200.50", "40.10", "29.94", "55.00", "20.3", "36.02", "1444.00"}};

// Each test gets its own program, data set for 2009 and folder of layouts, so dates written by one
// test are not seen by another.
struct Notices : ::testing::Test
{
    void SetUp() override
    {
        program = std::make_unique<formtest::Program>(false);
        const QString data = program->app->settings.paths.cdatapath;
        seltest::makeDataSet(data, 2009);
        auto t = xb::Table::open(QDir(data).filePath(QStringLiteral("DATA.DBF")), xb::OpenMode::Exclusive);
        // Finds a column by its name, so the order of columns in DATA does not matter.
        const auto f = [&](const char* n) { return size_t(t->fieldIndex(QLatin1String(n))); };
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            xb::Row row = t->read(r);
            // Both dates of sending are emptied in each row, so a date found later was written by
            // the test's own print.
            row.values[f("p1_odes")] = xb::Value::date(QDate());
            row.values[f("p2_odes")] = xb::Value::date(QDate());
            row.values[f("p1_psc")] = xb::Value(QStringLiteral("60200"));
            row.values[f("p1_ulice")] = xb::Value(u("Dlouhá"));
            row.values[f("p1_cp")] = xb::Value(QStringLiteral("12"));
            row.values[f("p1_obec")] = xb::Value(QStringLiteral("Brno"));
            // Matches on the trimmed idc; a flat not listed in kMoney keeps the amounts of the
            // data set.
            for (const Money& m : kMoney)
                if (row.values[f("idc")].toString().trimmed() == QLatin1String(m.idc)) {
                    row.values[f("mesnajem")] = dec(m.mesnajem);
                    row.values[f("podlplocha")] = dec(m.podlplocha);
                    row.values[f("aktnajem")] = dec(m.aktnajem);
                    row.values[f("cn")] = dec(m.cn);
                    row.values[f("mp")] = dec(m.mp);
                    row.values[f("nsazba")] = dec(m.nsazba);
                    row.values[f("nnajem")] = dec(m.nnajem);
                    row.values[f("obec")] = xb::Value(QStringLiteral("Brno"));
                    // ko, kc and cp return in the printed notice as the first three parts of
                    // "01-02-00012-1".
                    row.values[f("ko")] = xb::Value(QStringLiteral("01"));
                    row.values[f("kc")] = xb::Value(QStringLiteral("02"));
                    row.values[f("cp")] = xb::Value(QStringLiteral("00012"));
                }
            t->write(r, row);
        }
        // Closes the exclusive handle; the forms could not open DATA while it is held.
        t.reset();
        // The lines are divided by a carriage return here, while the form is expected to offer
        // them with a line feed.
        program->app->settings.odesilatel = u("Bytové družstvo Morava\rDlouhá 1, 602 00 Brno");
        const QString matrice = program->folder() + QStringLiteral("MATRICE/");
        QDir().mkpath(matrice);
        // The layouts are copied into the program's own folder, so printing works on copies and
        // not on the source tree.
        for (const char* l : {"_oznam.json", "_adres1.json", "_soupis.json"})
            QFile::copy(QStringLiteral(MORVADEL_SOURCE_DIR "/matrice/") + QLatin1String(l), matrice + QLatin1String(l));
        program->app->settings.paths.creportpath = matrice;
        program->app->settings.paths.cuserreportpath = program->folder() + QStringLiteral("VLASTNIMATRICE/");
    }
    // Opens the form for the notice and replaces the preview window by a function that returns at
    // once, so that nahled() runs to its end without a user.
    std::unique_ptr<frmSenamNaj> open()
    {
        auto f = std::make_unique<frmSenamNaj>(QVariantList{QStringLiteral("_oznam")});
        EXPECT_TRUE(f->openform());
        f->runPreview = [](formbase::PreviewWindow&) {};
        return f;
    }
    // Chooses addressees as the selection list's OK does: their keys in S_VYBRANO.
    static void choose(frmSenamNaj& f, const QStringList& keys)
    {
        // The form takes its addressees from this table. Rows are added to those already there, so
        // a second call widens the choice.
        xb::Cursor& s = f.session().at(QStringLiteral("S_VYBRANO"));
        for (const QString& k : keys) {
            xb::Row r = s.table().blankRow();
            r.values[size_t(s.fieldIndex(QStringLiteral("keyfield")))] = xb::Value(k);
            s.appendRow(r);
        }
        // Data prepared for an earlier choice would no longer match the keys, so it is marked as
        // not ready.
        f.setLdataready(false);
    }
    // Dates of sending as stored: idc -> (p1_odes, p2_odes).
    std::map<QString, std::pair<QDate, QDate>> sent() const
    {
        // Read through a handle of its own, so the result is what the table holds and not what the
        // form has in memory.
        auto t = xb::Table::open(QDir(program->app->settings.paths.cdatapath).filePath(QStringLiteral("DATA.DBF")),
                                 xb::OpenMode::Shared);
        std::map<QString, std::pair<QDate, QDate>> out;
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            const xb::Row row = t->read(r);
            const QDate a = row.values[size_t(t->fieldIndex(QStringLiteral("p1_odes")))].toDate();
            const QDate b = row.values[size_t(t->fieldIndex(QStringLiteral("p2_odes")))].toDate();
            // Flats without any date are left out, so an empty map means that nothing was
            // recorded.
            if (a.isValid() || b.isValid())
                out[row.values[size_t(t->fieldIndex(QStringLiteral("idc")))].toString().trimmed()] = {a, b};
        }
        return out;
    }
    QString path(const char* n) const { return program->folder() + QLatin1String(n); }
    std::unique_ptr<formtest::Program> program;
};

TEST_F(Notices, OpeningValuesAndTheAllowedAddressees)
{
    ScriptedResponder r;
    auto f = open();
    EXPECT_EQ(f->caption(), u("Tisk - Oznámení o zvýšení nájemného"));
    EXPECT_EQ(f->typreportu(), QStringLiteral("1"));
    // The increase is offered for the whole working year, from its first day to its last.
    EXPECT_EQ(f->datumodkdy(), QDate(2009, 1, 1));
    EXPECT_EQ(f->datumdokdy, QDate(2009, 12, 31));
    EXPECT_EQ(f->kde,
              u("V ................ dne ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + u("."));
    EXPECT_EQ(f->odesilatel, u("Bytové družstvo Morava\nDlouhá 1, 602 00 Brno"));
    EXPECT_FALSE(f->chkzaznamenat()->isChecked());
    EXPECT_FALSE(f->chkzaznamenat()->isHidden());
    // Paper size is entered just for the envelope, so the notice hides its boxes.
    EXPECT_TRUE(f->paperWidthBox()->isHidden());
    // FILTRTABLE: both addressees of the flats that go up, and nobody else.
    QStringList keys;
    xb::Cursor& ft = f->session().at(QStringLiteral("FILTRTABLE"));
    for (ft.goTop(); !ft.eof(); ft.skip())
        keys << ft.value(0).toString();
    // Sorted, as the order of the table is not what is checked. D2 must be missing because its
    // rent does not go up.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{seltest::tenant("D1", '1'), seltest::tenant("D1", '2'), seltest::tenant("H1", '1'),
                                 seltest::tenant("H1", '2')}));
    // A date of the next year moves the last day with it; an empty date refuses the notice.
    f->setDatumodkdy(QDate(2010, 3, 1));
    // The last day follows the year of the first: 1 March 2010 gives 31 December 2010.
    EXPECT_EQ(f->datumdokdy, QDate(2010, 12, 31));
    choose(*f, {seltest::tenant("D1", '1')});
    f->setDatumodkdy(QDate());
    EXPECT_FALSE(f->nahled());
    // The next line reads the last message, which needs at least one to be there.
    ASSERT_FALSE(r.shown().isEmpty());
    EXPECT_EQ(r.shown().last().text, u("Datum, odkdy bude nájemné zvýšeno, musí být uvedeno"));
    // The envelope and the post list print without it.
    f->setTypreportu(QStringLiteral("3"));
    EXPECT_TRUE(f->nahled());
}

// Follows the paper size through a series of switches on one form, since what is offered depends
// on what was entered earlier.
TEST_F(Notices, PaperOfEachDocument)
{
    ScriptedResponder r;
    auto f = open();
    struct Step
    {
        const char* type;
        double setW, setH; // entered after the switch (-1: nothing entered)
        double w, h;       // offered after the switch
    };
    // The envelope ("2") first offers 17 x 12.5. After 16 x 11 is entered, the other documents
    // show 0 x 0 and the envelope comes back with 16 x 11. An entry with width 0 is not kept:
    // after 0 x 11 the next envelope offers 16 x 11 again.
    const Step steps[] = {
        {"3", -1, -1, 0, 0},   {"2", -1, -1, 17, 12.5}, {"2", 16, 11, 17, 12.5}, {"1", -1, -1, 0, 0},
        {"2", -1, -1, 16, 11}, {"2", 0, 11, 16, 11},    {"3", -1, -1, 0, 0},     {"2", -1, -1, 16, 11},
    };
    for (const Step& s : steps) {
        f->setTypreportu(QLatin1String(s.type));
        EXPECT_DOUBLE_EQ(f->paperwidth, s.w) << s.type;
        EXPECT_DOUBLE_EQ(f->paperheight, s.h) << s.type;
        EXPECT_DOUBLE_EQ(f->paperWidthBox()->value(), s.w);
        // Entered through the boxes, as a user does, and after the checks, so it can first show in
        // a later step.
        if (s.setW >= 0) {
            f->paperWidthBox()->setValue(s.setW);
            f->paperHeightBox()->setValue(s.setH);
        }
    }
    // The last step left the form on the envelope: its size can be entered, and there is no date
    // of sending to record.
    EXPECT_FALSE(f->paperWidthBox()->isHidden());
    EXPECT_TRUE(f->chkzaznamenat()->isHidden());
    EXPECT_EQ(f->reportname(), QStringLiteral("_adres1"));
}

// Reads the PDF back as text from the tool's standard output. The NFKC form turns no-break spaces
// into plain ones and splits ligatures, so that "2 450,00" can be looked for as it is typed here.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

TEST_F(Notices, NoticesToPdfAndTheDatesOfSending)
{
    // Without the tool the text cannot be read back, so the test is skipped and not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto f = open();
    // One second addressee and one first, so that a date written to the wrong one of the two
    // columns is noticed.
    choose(*f, {seltest::tenant("D1", '2'), seltest::tenant("H1", '1')});
    f->chkzaznamenat()->setChecked(true);
    // The preview never writes a date.
    {
        // The responder lasts just for this block, so each print below has its own answers and
        // messages.
        ScriptedResponder r;
        EXPECT_TRUE(f->nahled());
    }
    // The box for recording was ticked, yet the preview must leave the dates alone.
    EXPECT_TRUE(sent().empty());
    // With 2 the notices go to the file set below; the later part of the test uses 1 for the
    // printer.
    f->setKamtisknout(2);
    f->setTypfile(5);
    const QString pdf = path("oznameni.pdf");
    f->setTiskovysoubor(pdf);
    {
        ScriptedResponder r;
        ASSERT_TRUE(f->tisknout());
    }
    const QDate today = QDate::currentDate();
    auto dates = sent();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[u("D1")], std::make_pair(QDate(), today)); // only the second addressee was chosen
    EXPECT_EQ(dates[u("H1")], std::make_pair(today, QDate()));
    // One page per addressee; every number of the calculation as the flat's record holds it.
    const QString text = pdfText(pdf);
    // pdftotext ends each page with a form feed, so two of them mean two pages.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
    // The amounts are those of kMoney in Czech notation: 2450.00 is looked for as "2 450,00".
    for (const char* piece : {"Oznámení o zvýšení nájemného z bytu",
                              "Nováková Eva",
                              "Šťastný Ivo",
                              "2 450,00",
                              "61,25",
                              "40,00",
                              "62,30",
                              "19,6",
                              "47,84",
                              "2 930,00",
                              "1 200,50",
                              "40,10",
                              "29,94",
                              "55,00",
                              "20,3",
                              "36,02",
                              "1 444,00",
                              "01.01.2009",
                              "Bytové družstvo Morava",
                              "602 00",
                              "01-02-00012-1",
                              "zákona č. 107/2006 Sb."})
        EXPECT_TRUE(text.contains(u(piece))) << piece << "\n" << text.toStdString();

    // A print that does not complete records nothing: Cancel on the existing file, a converter
    // error, a cancelled printer dialog.
    auto g = open();
    // The first addressee of D1 still has no date, so a date written by one of the failed prints
    // below would show up in p1_odes.
    choose(*g, {seltest::tenant("D1", '1')});
    g->chkzaznamenat()->setChecked(true);
    g->setKamtisknout(2);
    g->setTypfile(5);
    g->setTiskovysoubor(pdf);
    {
        // The file exists from the first print, so the form asks before overwriting it and gets
        // Cancel.
        ScriptedResponder r({Answer::Cancel});
        EXPECT_FALSE(g->tisknout());
    }
    // The folder "neni" is not created anywhere in this test, so the file cannot be written.
    g->setTiskovysoubor(path("neni/oznameni.pdf"));
    {
        ScriptedResponder r;
        EXPECT_FALSE(g->tisknout());
    }
    g->setKamtisknout(1);
    g->promptpages = true;
    // Stands for a user who cancels the printer dialog, which is reached because promptpages is
    // set.
    g->runPrintDialog = [](QPrinter&) { return false; };
    {
        ScriptedResponder r;
        EXPECT_FALSE(g->tisknout());
    }
    // After three prints that did not complete D1 still has just the date from the first form.
    EXPECT_EQ(sent()[u("D1")], std::make_pair(QDate(), today));
    // A printer that cannot be opened: the error, and no date.
    g->promptpages = false;
    // Printing to a PDF in the missing folder makes the printer fail to open without needing a
    // real one. promptpages is off, so the dialog function above is not what stops the print.
    g->printer().setOutputFormat(QPrinter::PdfFormat);
    g->printer().setOutputFileName(path("neni/tiskarna.pdf"));
    {
        ScriptedResponder r;
        EXPECT_FALSE(g->tisknout());
        EXPECT_EQ(r.texts(), QStringList{u("Tisk se nepodařil: tiskárnu nelze otevřít.")});
    }
    EXPECT_EQ(sent()[u("D1")], std::make_pair(QDate(), today));
    g->promptpages = true;
    // The printer to a PDF file: the job completes and the date is written.
    g->runPrintDialog = [](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        return true;
    };
    // The same printer now gets a path in an existing folder; the dialog function changes just the
    // format and accepts.
    g->printer().setOutputFileName(path("tiskarna.pdf"));
    {
        ScriptedResponder r;
        EXPECT_TRUE(g->tisknout());
    }
    // The completed print adds the first date and leaves the second one as it was.
    EXPECT_EQ(sent()[u("D1")], std::make_pair(today, today));
}

// Each date is written under the lock of its own row, so one busy flat must not hold back the
// others.
TEST_F(Notices, ALockedRowIsReportedAndTheOthersWritten)
{
    auto f = open();
    // Set on the form's own session, which is the one that will wait for the lock.
    f->session().settings().lockRetryMs = 100;
    choose(*f, {seltest::tenant("D1", '1'), seltest::tenant("H1", '1')});
    f->chkzaznamenat()->setChecked(true);
    f->setKamtisknout(2);
    f->setTiskovysoubor(path("oznameni.txt"));
    // Another user edits D1.
    xb::DataSession other;
    seltest::openHostTables(other, program->app->settings.paths.cdatapath);
    xb::Cursor& d = other.at(QStringLiteral("DATA"));
    ASSERT_TRUE(
        d.locate([](const xb::Cursor& c) { return c.value(QStringLiteral("idc")).toString().trimmed() == u("D1"); }));
    // Held by the second session until after the print, so the form cannot lock D1 when it records
    // the dates.
    d.lockRecord();
    ScriptedResponder r;
    // The print itself counts as done; the lock affects just the recording of the date.
    ASSERT_TRUE(f->tisknout());
    // Exactly one message: D1 is reported once and H1 not at all.
    EXPECT_EQ(r.texts(), QStringList{u("Se záznamem právě pracuje jiný uživatel v síti.")});
    d.unlockRecord();
    auto dates = sent();
    // count() is used because operator[] would add an entry for D1.
    EXPECT_EQ(dates.count(u("D1")), 0u);
    EXPECT_EQ(dates[u("H1")].first, QDate::currentDate());
}

TEST_F(Notices, ReachedFromTheMenu)
{
    ScriptedResponder r;
    bool seen = false;
    // Set up before the menu item is triggered, because the form runs modally there and the test
    // gets no turn until it closes.
    seltest::onModal<frmSenamNaj>([&](frmSenamNaj* f) {
        seen = true;
        EXPECT_EQ(f->reportname(), QStringLiteral("_oznam"));
        // Closing the form lets trigger() return; without it the test would stay in the modal
        // form.
        f->close();
    });
    // The forms have to be registered before the menu can open one of them.
    reg::registerForms(*program->app);
    ASSERT_TRUE(program->app->mainMenu()->trigger(frame::MenuBar::Oznameni));
    // Shows that the handler really ran, since its own check would otherwise be passed over in
    // silence.
    EXPECT_TRUE(seen);
}

} // namespace
