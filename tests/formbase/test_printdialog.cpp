// The print dialog as its user meets it: readiness, the layout choice, the output file's question
// and extension, the converter's calls and paper size, printing to a PDF-file printer, the
// run-wide settings, the designer, and the universal print form over the messenger's list.
#include "formtest.h"

#include "formbase/controls/basecontrols.h"
#include "formbase/print/bcontroltiskform.h"
#include "formbase/print/layoutdesigner.h"
#include "formbase/print/previewwindow.h"
#include "formbase/print/unitisk.h"
#include "frame/messages.h"
#include "report/converter.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace formtest;
using formbase::bcontroltiskform;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

const char* kLayout = R"J({"paper": {"width": 210, "height": 297},
  "bands": [{"type": "detail", "height": 8, "items": [
    {"type": "field", "x": 0, "y": 0, "width": 80, "height": 5, "expression": "ALLTRIM(jmeno) + ' ' + thisform.kde"}]}]})J";

// A print form over a cursor of names it builds in pripravitdata.
class TestPrint : public bcontroltiskform
{
public:
    explicit TestPrint(const QVariantList& args, int rows = 2) : bcontroltiskform(args), m_rows(rows)
    {
        addReportProperty(QStringLiteral("kde"), [this] { return xb::Value(kde); });
        runPreview = [this](formbase::PreviewWindow& w) {
            ++previews;
            previewPages = w.pageCount();
            if (w.pageCount() > 0)
                previewImage = formbase::PreviewWindow::pageImage(lastPages(w), 1);
        };
    }
    bool pripravitdata() override
    {
        ++prepared;
        xb::Cursor& c = session().createCursor(QStringLiteral("C_JMENA"), {{QStringLiteral("jmeno"), 'C', 20}});
        for (int i = 0; i < m_rows; ++i) {
            xb::Row r = c.table().blankRow();
            r.values[0] = xb::Value(u("Řehoř %1").arg(i + 1));
            c.appendRow(r);
        }
        session().select(QStringLiteral("C_JMENA"));
        return true;
    }
    static report::Page lastPages(formbase::PreviewWindow&) { return {}; }
    QString kde = u("v Brně");
    int prepared = 0;
    int previews = 0;
    int previewPages = 0;
    QImage previewImage;

private:
    int m_rows;
};

// Records the calls the dialog makes and converts for real.
struct Calls
{
    QStringList log;
};
class RecordingConverter : public report::Converter
{
public:
    explicit RecordingConverter(Calls& c) : m_c(c) {}
    void setLog(bool on) override { m_c.log << QStringLiteral("log %1").arg(on); }
    int open(const QString& target, const QString& temp, bool noViewer, bool s1, bool s2, const QString& type,
             bool append) override
    {
        m_c.log << QStringLiteral("open %1 viewer=%2 append=%3").arg(type).arg(!noViewer).arg(append);
        // A preview must not start a desktop program in a test.
        return report::Converter::open(target, temp, true, s1, s2, type, append);
    }
    void setPaperSize(int w, int h) override
    {
        m_c.log << QStringLiteral("paper %1 %2").arg(w).arg(h);
        report::Converter::setPaperSize(w, h);
    }
    void setSheetPerPage(bool on) override { m_c.log << QStringLiteral("sheets %1").arg(on); }
    int process(const QString& layout, xb::Cursor& c, bool noBreak) override
    {
        m_c.log << QStringLiteral("process nobreak=%1").arg(noBreak);
        return report::Converter::process(layout, c, noBreak);
    }

private:
    Calls& m_c;
};

struct PrintDialog : ::testing::Test
{
    void SetUp() override
    {
        program = std::make_unique<Program>(false);
        QDir(program->folder()).mkpath(QStringLiteral("MATRICE"));
        QDir(program->folder()).mkpath(QStringLiteral("VLASTNIMATRICE"));
        program->app->settings.paths.creportpath = program->folder() + QStringLiteral("MATRICE/");
        program->app->settings.paths.cuserreportpath = program->folder() + QStringLiteral("VLASTNIMATRICE/");
        writeLayout(program->app->settings.paths.creportpath + QStringLiteral("_seznam.json"));
        bcontroltiskform::setCopies(1);
        bcontroltiskform::setFormFeed(bcontroltiskform::FormFeed::None);
    }
    static void writeLayout(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLayout);
    }
    std::unique_ptr<TestPrint> open(const QString& layout = QStringLiteral("_seznam"), int rows = 2)
    {
        auto f = std::make_unique<TestPrint>(QVariantList{layout}, rows);
        EXPECT_TRUE(f->openform());
        f->makeConverter = [this] { return std::make_unique<RecordingConverter>(calls); };
        return f;
    }
    QString path(const char* name) const { return program->folder() + QLatin1String(name); }
    std::unique_ptr<Program> program;
    Calls calls;
};

TEST_F(PrintDialog, ReadinessAndTheLayoutChoice)
{
    const QString missing = u("Tisková matrice nebyla nalezena, sestavu nelze vytisknout!");
    const QString empty = u("Prázdná sestava, žádný výběr nesplňuje zadané podmínky");
    {
        ScriptedResponder r;
        auto f = open(QStringLiteral("_neni"));
        EXPECT_FALSE(f->nahled());
        EXPECT_EQ(r.texts(), QStringList{missing});
        EXPECT_EQ(f->prepared, 0); // no data is prepared for a missing layout
    }
    {
        ScriptedResponder r;
        auto f = open(QStringLiteral("_seznam"), 0);
        EXPECT_FALSE(f->nahled());
        EXPECT_FALSE(f->tisknout());
        EXPECT_EQ(r.texts(), (QStringList{empty, empty}));
        EXPECT_EQ(f->prepared, 1);
    }
    {
        // Option 2 without user layouts: an empty list, and the layout is missing.
        ScriptedResponder r;
        auto f = open();
        EXPECT_FALSE(f->userLayoutChosen());
        EXPECT_TRUE(f->userLayouts().isEmpty());
        f->chooseUserLayout(true);
        EXPECT_FALSE(f->nahled());
        EXPECT_EQ(r.texts(), QStringList{missing});
    }
    // A user layout whose name differs only in case is preselected, in upper case.
    writeLayout(program->app->settings.paths.cuserreportpath + QStringLiteral("_Jiny.json"));
    writeLayout(program->app->settings.paths.cuserreportpath + QStringLiteral("_SEZNAM.JSON"));
    {
        ScriptedResponder r;
        auto f = open();
        EXPECT_TRUE(f->userLayoutChosen());
        EXPECT_EQ(f->userLayouts(), (QStringList{QStringLiteral("_JINY.JSON"), QStringLiteral("_SEZNAM.JSON")}));
        EXPECT_EQ(f->cboUserMatrice()->currentText(), QStringLiteral("_SEZNAM.JSON"));
        EXPECT_FALSE(f->cboUserMatrice()->isHidden());
        EXPECT_TRUE(f->programLayoutName()->isHidden());
        EXPECT_TRUE(f->nahled());
        EXPECT_EQ(f->aktreport, program->app->settings.paths.cuserreportpath + QStringLiteral("_SEZNAM.JSON"));
        // Preview and print share one preparation; a changed option prepares again.
        f->setKamtisknout(2);
        f->setTiskovysoubor(path("vystup.txt"));
        EXPECT_TRUE(f->tisknout());
        EXPECT_EQ(f->prepared, 1);
        f->setLdataready(false);
        EXPECT_TRUE(f->nahled());
        EXPECT_EQ(f->prepared, 2);
        // Two exports from the same dialog take the data prepared for the preview.
        EXPECT_EQ(f->pripravitexport(), QStringLiteral("C_JMENA"));
        EXPECT_EQ(f->pripravitexport(), QStringLiteral("C_JMENA"));
        EXPECT_EQ(f->prepared, 2);
        EXPECT_EQ(f->previews, 2);
        EXPECT_EQ(f->previewPages, 1);
        EXPECT_TRUE(r.texts().isEmpty());
        // A user layout that matches nothing leaves the first one chosen in the hidden list.
        f->setReportname(QStringLiteral("_oznam"));
        EXPECT_FALSE(f->userLayoutChosen());
        EXPECT_EQ(f->cboUserMatrice()->currentText(), QStringLiteral("_JINY.JSON"));
    }
}

TEST_F(PrintDialog, OutputFileQuestionAndExtension)
{
    auto f = open();
    EXPECT_EQ(f->tiskovysoubor(), QStringLiteral("TISK.TXT"));
    f->setKamtisknout(2);
    const QString txt = path("tisk.txt");
    f->setTiskovysoubor(txt);
    {
        ScriptedResponder r;
        ASSERT_TRUE(f->tisknout());
        EXPECT_TRUE(r.texts().isEmpty()); // a new file asks nothing
    }
    const QByteArray once = readFile(txt);
    EXPECT_TRUE(once.contains(u("Řehoř 2 v Brně").toUtf8()));
    struct Case
    {
        Answer answer;
        bool written;
        QByteArray after;
    };
    const Case cases[] = {
        {Answer::Cancel, false, once}, {Answer::No, true, once + "\f" + once}, {Answer::Yes, true, once}};
    for (const Case& c : cases) {
        ScriptedResponder r({c.answer});
        EXPECT_EQ(f->tisknout(), c.written);
        EXPECT_EQ(r.texts(), QStringList{u("Soubor do kterého se bude tisknout již existuje!\n"
                                           "Má se přepsat (Ano), nebo nová data k němu připojit?")});
        EXPECT_EQ(readFile(txt), c.after);
    }
    // The type changes only the extension of the file's own name.
    struct Ext
    {
        QString file;
        int type;
        QString expected;
    };
    const Ext exts[] = {{u("/tmp/a.b/TISK"), 5, u("/tmp/a.b/TISK.PDF")},
                        {u("/tmp/a.b/TISK.TXT"), 4, u("/tmp/a.b/TISK.HTM")},
                        {u("/tmp/a.b/x.y.TXT"), 2, u("/tmp/a.b/x.y.PRN")},
                        {u("TISK.PRN"), 7, u("TISK.XLS")}};
    for (const Ext& e : exts) {
        f->setTiskovysoubor(e.file);
        f->setTypfile(e.type);
        EXPECT_EQ(f->tiskovysoubor(), e.expected);
        EXPECT_EQ(f->souborEdit()->text(), e.expected);
    }
    // The options follow the output kind and the type.
    f->setTypfile(4);
    EXPECT_TRUE(f->chkPlain()->isEnabled());
    f->setTypfile(5);
    EXPECT_FALSE(f->chkPlain()->isEnabled());
    EXPECT_TRUE(f->chkExtView()->isEnabled());
    EXPECT_FALSE(f->copiesSpinner()->isEnabled());
    f->setKamtisknout(1);
    EXPECT_FALSE(f->chkExtView()->isEnabled());
    EXPECT_FALSE(f->cboFileTyp()->isEnabled());
    EXPECT_TRUE(f->copiesSpinner()->isEnabled());
}

TEST_F(PrintDialog, ConverterCallsAndPaperSize)
{
    struct Case
    {
        int type;
        bool preview;
        QStringList log;
    };
    const QString paper = QStringLiteral("paper 66929 49213");
    const Case cases[] = {
        {3, false, {u("open DOC viewer=0 append=0"), paper, u("process nobreak=0")}},
        {4, false, {u("open HTML viewer=0 append=0"), u("process nobreak=1")}},
        {5, false, {u("open PDF viewer=0 append=0"), paper, u("process nobreak=0")}},
        {6, false, {u("open RTF viewer=0 append=0"), paper, u("process nobreak=0")}},
        {7, false, {u("log 1"), u("open XLS viewer=0 append=0"), u("sheets 1"), u("process nobreak=0")}},
        {4, true, {u("open HTML viewer=1 append=0"), paper, u("process nobreak=1")}},
        {5, true, {u("open PDF viewer=1 append=0"), paper, u("process nobreak=0")}},
    };
    for (const Case& c : cases) {
        ScriptedResponder r;
        auto f = open();
        f->paperwidth = 17;
        f->paperheight = 12.5;
        f->setKamtisknout(2);
        f->chkPlain()->setChecked(true);
        f->setTiskovysoubor(path("doklad"));
        f->setTypfile(c.type);
        calls.log.clear();
        const bool office = c.type == 3 || c.type == 7;
        if (office && report::officeProgram().isEmpty())
            continue;
        EXPECT_TRUE(c.preview ? f->nahled() : f->tisknout()) << c.type;
        EXPECT_EQ(calls.log, c.log) << c.type;
        if (!c.preview) {
            EXPECT_TRUE(QFileInfo::exists(f->tiskovysoubor()));
            EXPECT_TRUE(r.texts().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
        }
    }
    // Appending to an existing PDF passes the flag.
    {
        ScriptedResponder r({Answer::No});
        auto f = open();
        f->setKamtisknout(2);
        f->setTiskovysoubor(path("doklad"));
        f->setTypfile(5);
        calls.log.clear();
        EXPECT_TRUE(f->tisknout());
        EXPECT_EQ(calls.log.value(0), u("open PDF viewer=0 append=1"));
    }
    // Two previews of a type share one file; closing the dialog removes it.
    {
        ScriptedResponder r;
        auto f = open();
        f->setKamtisknout(2);
        f->setTypfile(5);
        EXPECT_TRUE(f->nahled());
        const QString first = f->filename[2];
        EXPECT_TRUE(QFileInfo::exists(first));
        EXPECT_TRUE(f->nahled());
        EXPECT_EQ(f->filename[2], first);
        f->chkExtView()->setChecked(false);
        const int before = f->previews;
        EXPECT_TRUE(f->nahled());
        EXPECT_EQ(f->previews, before + 1); // the standard preview
        EXPECT_TRUE(f->QueryUnload());
        EXPECT_FALSE(QFileInfo::exists(first));
    }
}

TEST_F(PrintDialog, ConverterFailuresAreAnswered)
{
    report::setOfficeProgram(path("no-soffice"));
    struct Case
    {
        int type;
        bool preview;
        std::vector<Answer> answers;
        QString text;
        int previews;
    };
    const Case cases[] = {
        {3, false, {}, u("Nemohu spustit aplikaci MS Word!"), 0},
        {7, false, {}, u("Nemohu spustit aplikaci MS Exel!"), 0},
        {3, true, {Answer::Yes}, u("Nemohu spustit aplikaci MS Word pro náhled. Chcete ho zobrazit standardně?"), 1},
        {7, true, {Answer::No}, u("Nemohu spustit aplikaci MS Exel pro náhled. Chcete ho zobrazit standardně?"), 0},
    };
    for (const Case& c : cases) {
        ScriptedResponder r(c.answers);
        auto f = open();
        f->setKamtisknout(2);
        f->setTiskovysoubor(path("doklad"));
        f->setTypfile(c.type);
        EXPECT_FALSE(!c.preview && f->tisknout());
        if (c.preview)
            f->nahled();
        EXPECT_EQ(r.texts(), QStringList{c.text});
        EXPECT_EQ(f->previews, c.previews);
        EXPECT_FALSE(r.texts().contains(u("Hotovo")));
    }
    {
        // A target that cannot be written.
        report::setOfficeProgram(QString());
        ScriptedResponder r;
        auto f = open();
        f->setKamtisknout(2);
        f->setTiskovysoubor(path("neni/doklad.pdf"));
        f->setTypfile(5);
        EXPECT_FALSE(f->tisknout());
        EXPECT_EQ(r.texts(), QStringList{u("Soubor ") + path("neni/doklad.PDF") + u(" není přístupný!")});
    }
    report::setOfficeProgram(QString());
}

TEST_F(PrintDialog, PrinterJobWithCopiesAndFormFeeds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    ScriptedResponder r;
    auto f = open();
    const QString pdf = path("tiskarna.pdf");
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(pdf);
    f->copiesSpinner()->setValue(2);
    f->chkPo()->setChecked(true);
    // A cancelled printer dialog prints nothing.
    f->promptpages = true;
    f->runPrintDialog = [](QPrinter&) { return false; };
    EXPECT_FALSE(f->tisknout());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    f->runPrintDialog = [](QPrinter&) { return true; };
    ASSERT_TRUE(f->tisknout());
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Two copies of the page and the form feed after them.
    EXPECT_EQ(text.count(u("Řehoř 1 v Brně")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3);
    // The run-wide settings go to the next dialog; the spinner stays within 1 to 99.
    auto next = open();
    EXPECT_EQ(next->copiesSpinner()->value(), 2);
    EXPECT_FALSE(next->chkPred()->isChecked());
    EXPECT_TRUE(next->chkPo()->isChecked());
    next->copiesSpinner()->setValue(0);
    EXPECT_EQ(next->copiesSpinner()->value(), 1);
    next->copiesSpinner()->setValue(100);
    EXPECT_EQ(next->copiesSpinner()->value(), 99);
}

// A printer that cannot be opened (no printer installed) is reported and gets nothing, whether
// printed from the dialog or from the preview's "Tisk".
TEST_F(PrintDialog, APrinterThatCannotBeOpenedIsReported)
{
    auto f = open();
    const QString pdf = path("neni/tiskarna.pdf");
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(pdf);
    f->promptpages = false;
    const QString text = u("Tisk se nepodařil: tiskárnu nelze otevřít.");
    {
        ScriptedResponder r;
        EXPECT_FALSE(f->tisknout());
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes().first().text, text);
        EXPECT_EQ(r.boxes().first().title, u("Chyba"));
    }
    {
        ScriptedResponder r;
        f->runPreview = [](formbase::PreviewWindow& w) {
            for (QPushButton* b : w.findChildren<QPushButton*>())
                if (b->text() == u("Tisk"))
                    b->click();
        };
        EXPECT_TRUE(f->nahled());
        EXPECT_EQ(r.texts(), QStringList{text});
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(PrintDialog, DesignerSavesAMovedItemThatTheNextPreviewShows)
{
    ScriptedResponder r;
    auto f = open();
    QString opened;
    f->openDesigner = [&](const QString& layoutPath) {
        opened = layoutPath;
        formbase::LayoutDesigner d(layoutPath, f.get());
        d.show();
        ASSERT_EQ(d.items().size(), 1);
        EXPECT_FALSE(d.isModified());
        formbase::DesignItem* item = d.items().first();
        // Drag the field 20 mm right and 4 mm down with the mouse.
        QWidget* vp = d.view()->viewport();
        const QPoint from = d.view()->mapFromScene(item->sceneBoundingRect().center());
        const QPoint to =
            from + QPoint(int(20 * formbase::LayoutDesigner::kScale), int(4 * formbase::LayoutDesigner::kScale));
        QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
        EXPECT_TRUE(d.isModified());
        ASSERT_TRUE(d.save());
        d.close();
    };
    ASSERT_TRUE(f->editormatrice());
    EXPECT_EQ(opened, program->app->settings.paths.creportpath + QStringLiteral("_seznam.json"));
    report::Layout saved;
    ASSERT_TRUE(report::Layout::load(opened, &saved));
    ASSERT_EQ(saved.bands.size(), 1);
    ASSERT_EQ(saved.bands[0].items.size(), 1);
    EXPECT_DOUBLE_EQ(saved.bands[0].items[0].x, 20);
    EXPECT_DOUBLE_EQ(saved.bands[0].items[0].y, 4);
    // The next preview lays the field where it was moved to.
    xb::DataSession s;
    xb::Cursor& c = s.createCursor(QStringLiteral("x"), {{QStringLiteral("jmeno"), 'C', 10}});
    c.appendRow(c.table().blankRow());
    report::PropertyMap props;
    props.set(QStringLiteral("kde"), xb::Value(QString()));
    const auto pages = report::renderPages(saved, c, &props);
    EXPECT_DOUBLE_EQ(pages.at(0).items.at(0).rect.left(), 15 + 20);
    EXPECT_DOUBLE_EQ(pages.at(0).items.at(0).rect.top(), 15 + 4);
    // A missing layout opens no designer.
    f->setReportname(QStringLiteral("_neni"));
    opened.clear();
    EXPECT_FALSE(f->editormatrice());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(r.texts(), QStringList{u("Tisková matrice nebyla nalezena, sestavu nelze vytisknout!")});
}

TEST_F(PrintDialog, UniversalPrintFormPrintsTheMessengersList)
{
    // The program's own _ErrMess layout.
    QFile::copy(QStringLiteral(MORVADEL_SOURCE_DIR "/matrice/_ErrMess.json"),
                program->app->settings.paths.creportpath + QStringLiteral("_ErrMess.json"));
    formbase::registerPrintForms();
    xb::DataSession& g = xb::DataSession::global();
    xb::Cursor& m = g.createCursor(QStringLiteral("C_ERRMESS"),
                                   {{QStringLiteral("typ"), 'C', 1}, {QStringLiteral("errormess"), 'C', 254}});
    xb::Cursor& t = g.createCursor(QStringLiteral("C_ERRTITLE"), {{QStringLiteral("errortitle"), 'C', 254}});
    xb::Row tr = t.table().blankRow();
    tr.values[0] = xb::Value(u("Zařazení domů"));
    t.appendRow(tr);
    {
        ScriptedResponder r;
        formbase::unitisk f(QVariantList{1, QStringLiteral("_ErrMess"), QStringLiteral("C_ERRMESS")});
        ASSERT_TRUE(f.openform());
        EXPECT_EQ(f.pgfStranky()->currentIndex(), 1);
        EXPECT_FALSE(f.exportButton()->isVisibleTo(&f));
        EXPECT_FALSE(f.nahled());
        EXPECT_EQ(r.texts(), QStringList{u("Prázdná sestava, žádný výběr nesplňuje zadané podmínky")});
    }
    for (const char* text : {"Byt 01-02-00012-001 nemá plochu", "Dům Dlouhá 5 nemá záznam v tabulce MMR"}) {
        xb::Row row = m.table().blankRow();
        row.values[0] = xb::Value(QStringLiteral("2"));
        row.values[1] = xb::Value(u(text));
        m.appendRow(row);
    }
    ScriptedResponder r;
    formbase::unitisk f(QVariantList{1, QStringLiteral("_ErrMess"), QStringLiteral("C_ERRMESS")});
    ASSERT_TRUE(f.openform());
    f.setKamtisknout(2);
    f.setTiskovysoubor(path("chyby.txt"));
    ASSERT_TRUE(f.tisknout());
    const QString text = QString::fromUtf8(readFile(path("chyby.txt")));
    EXPECT_TRUE(text.contains(u("Úloha: Zařazení domů"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u("2 +Byt 01-02-00012-001 nemá plochu\r\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u("2 +Dům Dlouhá 5 nemá záznam v tabulce MMR"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u("2 +hlášení celkem")))) << text.toStdString();
    EXPECT_TRUE(r.texts().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
    g.close(QStringLiteral("C_ERRMESS"));
    g.close(QStringLiteral("C_ERRTITLE"));
}

} // namespace
