// The files of the report writer: the text grid against a golden file, PDF read back with
// pdftotext, appending to every type, LibreOffice's DOC and XLS, and the converter's codes.
#include "reporttest.h"

#include "report/converter.h"
#include "report/documents.h"
#include "report/engine.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace reporttest;

namespace {

// Sizes are in millimetres: 210 by 297 is A4, which the PDF test checks, and the 170 of the widest
// items is what the two margins of 20 leave. The summary adds up castka over all rows.
const char* kNotice = R"J({
  "paper": {"width": 210, "height": 297, "margins": {"left": 20, "top": 20, "right": 20, "bottom": 20}},
  "font": {"family": "DejaVu Serif", "size": 11},
  "bands": [
    {"type": "pageHeader", "height": 17, "items": [
      {"type": "text", "x": 0, "y": 0, "width": 170, "height": 6, "text": "Oznámení o zvýšení nájemného", "align": "center",
       "font": {"bold": true, "size": 14}},
      {"type": "line", "x": 0, "y": 8.5, "width": 170, "height": 0}]},
    {"type": "detail", "height": 8.5, "items": [
      {"type": "field", "x": 0, "y": 0, "width": 80, "height": 5, "expression": "ALLTRIM(jmeno) + ', ' + mesto"},
      {"type": "field", "x": 110, "y": 0, "width": 60, "height": 5, "expression": "castka", "format": "999 999.99", "align": "right"}]},
    {"type": "summary", "height": 12.7, "items": [
      {"type": "box", "x": 0, "y": 0, "width": 170, "height": 12.7},
      {"type": "text", "x": 5.08, "y": 4.23, "width": 50, "height": 5, "text": "Celkem"},
      {"type": "field", "x": 110, "y": 4.23, "width": 60, "height": 5, "expression": "castka", "aggregate": "sum",
       "format": "999 999.99", "align": "right"}]}
  ]})J";

// Amounts are in hellers: 123450 prints as 1 234.50 and 99 as 0.99, so the sum is 1 235.49. The
// names carry Czech letters that the PDF, HTML and RTF tests look for.
const std::vector<Row> kRows{{"Brno", "Jiří Šťastný", 123450}, {"Ústí nad Labem", "Žofie Říhová", 99}};

struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        // Needed before any layout is drawn, since fonts need a GUI application. Only the first
        // call creates one; later calls return at once.
        ensureApp();
        report::setOfficeProgram(QString());
    }
    // ConverterCodes points the office program at a path that does not exist. That setting
    // outlives the fixture, so it is reset after each test as well as before.
    void TearDown() override { report::setOfficeProgram(QString()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Builds session, cursor, layout and engine anew on each call, so two calls with the same rows
    // write the same document. The append tests count on this when they expect everything twice.
    report::WriteResult write(report::FileType type, const QString& file, bool append = false,
                              const std::vector<Row>& rows = kRows)
    {
        xb::DataSession s;
        xb::Cursor& c = makeCursor(s, rows);
        const report::Layout l = layout(kNotice);
        // The engine is given the layout and the cursor, so both are declared before it and
        // outlive it.
        report::Engine e(l, c);
        report::DocumentOptions o;
        o.append = append;
        // Intermediate files go into the test's own folder, which QTemporaryDir deletes with the
        // fixture.
        o.tempFolder = dir.path();
        return report::writeDocument(e, type, file, o);
    }
    QTemporaryDir dir;
};

using Documents = Fixture;

TEST_F(Documents, TextGridMatchesTheGoldenFile)
{
    const QString txt = path("TISK.TXT");
    ASSERT_EQ(write(report::FileType::Text, txt), report::WriteResult::Ok);
    const QByteArray golden = readFile(QStringLiteral(MORVADEL_SOURCE_DIR "/tests/report/golden/notice.txt"));

    // readFile returns an empty array for a file it cannot open, so a golden file that was not
    // found stops the test here.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(readFile(txt).toStdString(), golden.toStdString());
    // Appending puts a form feed before the new pages; overwriting starts again.
    ASSERT_EQ(write(report::FileType::Text, txt, true), report::WriteResult::Ok);
    EXPECT_EQ(readFile(txt), golden + "\f" + golden);
    // The file holds two documents at this point, so ending with just one shows that the old
    // content was dropped.
    ASSERT_EQ(write(report::FileType::Text, txt, false), report::WriteResult::Ok);
    EXPECT_EQ(readFile(txt), golden);
    // The output never begins with a form feed.
    EXPECT_FALSE(golden.startsWith('\f'));
}

TEST_F(Documents, PdfReadsBackWithItsCzechLettersAndAppends)
{
    // pdfinfo comes from the same package, so this one check also covers the page counts below;
    // without the tool pdfPages would give -1.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString pdf = path("tisk.pdf");
    ASSERT_EQ(write(report::FileType::Pdf, pdf), report::WriteResult::Ok);
    // Ligatures (the "fi" of "Žofie") come back as one letter; NFKC spells them out.
    const QString text = runTool("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(text.contains(u("Oznámení o zvýšení nájemného"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Jiří Šťastný, Brno"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Žofie Říhová, Ústí nad Labem"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("1 234.50"))) << text.toStdString();
    // The summary's total, 1 234.50 + 0.99, in the same format as the rows.
    EXPECT_TRUE(text.contains(u("1 235.49"))) << text.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString size = runTool("pdfinfo", {pdf});
    EXPECT_TRUE(size.contains(QStringLiteral("(A4)"))) << size.toStdString();
    ASSERT_EQ(write(report::FileType::Pdf, pdf, true), report::WriteResult::Ok);
    EXPECT_EQ(pdfPages(pdf), 2);
}

TEST_F(Documents, AMissingFontFallsBackWithEveryLetter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    xb::DataSession s;
    xb::Cursor& c = makeCursor(s, kRows);
    report::Layout l = layout(kNotice);
    l.font.family = u("Písmo Které Neexistuje");
    // The family is cleared in the items too, so that none of them names a font of its own and the
    // missing one of the layout applies. The layout must be changed before the engine is built
    // from it.
    for (report::Band& b : l.bands)
        for (report::Item& it : b.items)
            it.font.family.clear();
    report::Engine e(l, c);
    const QString pdf = path("nahradni.pdf");
    ASSERT_EQ(report::writeDocument(e, report::FileType::Pdf, pdf, {}), report::WriteResult::Ok);
    const QString text = runTool("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    for (const char* piece : {"Oznámení o zvýšení nájemného", "Jiří Šťastný", "Žofie Říhová, Ústí nad Labem"})
        EXPECT_TRUE(text.contains(u(piece))) << piece << "\n" << text.toStdString();
}

TEST_F(Documents, HtmlRtfAndPostScriptAppend)
{
    const QString htm = path("tisk.htm");
    ASSERT_EQ(write(report::FileType::Html, htm), report::WriteResult::Ok);
    QString h = QString::fromUtf8(readFile(htm));
    EXPECT_TRUE(h.contains(u("Jiří Šťastný, Brno")));
    EXPECT_EQ(h.count(QStringLiteral("class=\"page\"")), 1);
    ASSERT_EQ(write(report::FileType::Html, htm, true), report::WriteResult::Ok);
    h = QString::fromUtf8(readFile(htm));
    // Appending to HTML works inside the document: a second page is added, but there is still one
    // closing tag and it stays at the end.
    EXPECT_EQ(h.count(QStringLiteral("class=\"page\"")), 2);
    EXPECT_EQ(h.count(QStringLiteral("</html>")), 1);
    EXPECT_TRUE(h.trimmed().endsWith(QStringLiteral("</html>")));

    const QString rtf = path("tisk.rtf");
    ASSERT_EQ(write(report::FileType::Rtf, rtf), report::WriteResult::Ok);
    QByteArray r = readFile(rtf);
    EXPECT_TRUE(r.startsWith("{\\rtf1"));
    // Czech letters as Unicode escapes: Š is U+0160.
    EXPECT_TRUE(r.contains("\\u352?")) << r.toStdString();
    ASSERT_EQ(write(report::FileType::Rtf, rtf, true), report::WriteResult::Ok);
    r = readFile(rtf);
    // The appended pages join the one RTF document: a single header, one page break between the
    // two parts, and braces that still balance.
    EXPECT_EQ(r.count("{\\rtf1"), 1);
    EXPECT_EQ(r.count("\\page"), 1);
    EXPECT_EQ(r.count('{'), r.count('}'));

    // Skipping leaves the test at this point, so it stands after the HTML and RTF parts, which
    // need no outside tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftops")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString prn = path("TISK.PRN");
    ASSERT_EQ(write(report::FileType::Prn, prn), report::WriteResult::Ok);
    const QByteArray ps = readFile(prn);
    EXPECT_TRUE(ps.startsWith("%!PS-Adobe"));
    ASSERT_EQ(write(report::FileType::Prn, prn, true), report::WriteResult::Ok);
    // PostScript differs from HTML and RTF: the appended output is a whole document with its own
    // header, so two are found.
    EXPECT_EQ(readFile(prn).count("%!PS-Adobe"), 2);
}

TEST_F(Documents, OfficeFilesThroughLibreOffice)
{
    if (report::officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString doc = path("tisk.doc");
    ASSERT_EQ(write(report::FileType::Doc, doc), report::WriteResult::Ok);
    // A Word 97 file is an OLE compound document.
    EXPECT_TRUE(readFile(doc).startsWith("\xD0\xCF\x11\xE0"));
    // Only the result code and the file's signature are checked for an appended DOC; the XLS part
    // below looks at the content too.
    ASSERT_EQ(write(report::FileType::Doc, doc, true), report::WriteResult::Ok);
    EXPECT_TRUE(readFile(doc).startsWith("\xD0\xCF\x11\xE0"));

    const QString xls = path("tisk.xls");
    ASSERT_EQ(write(report::FileType::Xls, xls), report::WriteResult::Ok);
    EXPECT_TRUE(readFile(xls).startsWith("\xD0\xCF\x11\xE0"));
    // Appended rows follow the rows already there: read back through LibreOffice's CSV.
    ASSERT_EQ(write(report::FileType::Xls, xls, true), report::WriteResult::Ok);
    QTemporaryDir out;
    QProcess p;
    // The run gets a user profile of its own, as LibreOffice instances sharing one profile get in
    // each other's way. The 76 in the filter options asks for UTF-8, which the fromUtf8 below
    // relies on.
    p.start(report::officeProgram(),
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("p2")),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), out.path(), xls});
    p.waitForFinished(120000);
    const QString csv = QString::fromUtf8(readFile(out.filePath(QStringLiteral("tisk.csv"))));
    // The text comes once per document. If the conversion fails there is no CSV, readFile gives
    // nothing and the count is 0, so the test fails rather than passing unnoticed.
    EXPECT_EQ(csv.count(u("Žofie Říhová, Ústí nad Labem")), 2) << csv.toStdString();
}

TEST_F(Documents, ConverterCodes)
{
    struct Case
    {
        const char* what;
        const char* type;
        QString target;
        bool officeMissing;
        int code;
    };
    const QString ok = path("out.pdf");
    // Code 0 is success, -1 a type that needs the missing office program, -3 a target that cannot
    // be written and -4 an unknown type. PDF is tried with the program missing to show that it
    // does not depend on it.
    const Case cases[] = {
        {"PDF needs no office program", "PDF", ok, true, 0},
        {"DOC without LibreOffice", "DOC", path("out.doc"), true, -1},
        {"XLS without LibreOffice", "XLS", path("out.xls"), true, -1},
        {"a folder that does not exist", "PDF", path("none/out.pdf"), false, -3},
        {"a folder as the target", "PDF", dir.path(), false, -3},
        {"an unknown type", "ODT", ok, false, -4},
    };
    for (const Case& c : cases) {
        // A path where no file exists stands for an office program that is not installed.
        report::setOfficeProgram(c.officeMissing ? path("no-soffice") : QString());
        report::Converter conv;
        // The folder is passed with a trailing slash here and without one in the full run below;
        // open accepts both.
        EXPECT_EQ(conv.open(c.target, dir.path() + QLatin1Char('/'), true, true, true, QLatin1String(c.type), false),
                  c.code)
            << c.what;
    }
    // A full run: paper in ten-thousandths of an inch reaches the engine.
    report::setOfficeProgram(QString());
    const QString layoutFile = path("lay.json");
    ASSERT_TRUE(layout(kNotice).save(layoutFile));
    xb::DataSession s;
    xb::Cursor& cur = makeCursor(s, kRows);
    report::Converter conv;
    ASSERT_EQ(conv.open(ok, dir.path(), true, true, true, QStringLiteral("PDF"), false), 0);
    // 17 cm is 17 / 2.54 = 6.6929 inches, passed as 66929, and 12.5 cm becomes 49212. At 72 points
    // to the inch that gives the 481.89 by 354.33 looked for below, in place of the layout's A4.
    conv.setPaperSize(int(17 / 2.54 * 10000), int(12.5 / 2.54 * 10000));
    EXPECT_EQ(conv.process(layoutFile, cur, false), 0);
    // The PDF is read only after finish has reported success.
    EXPECT_EQ(conv.finish(), 0);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        const QString info = runTool("pdfinfo", {ok});
        // 170 x 125 mm is 481.9 x 354.3 points, landscape.
        EXPECT_TRUE(info.contains(QStringLiteral("482 x 354")) || info.contains(QStringLiteral("481.89 x 354.33")))
            << info.toStdString();
    }
}

} // namespace
