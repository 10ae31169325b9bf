// The band engine: where bands and items land on pages, page breaks, groups with their sums,
// one page per row, stretched text and the form's properties as data.
#include "reporttest.h"

#include "report/engine.h"
#include "xbase/error.h"

using namespace reporttest;
using report::Page;
using report::PageItem;

namespace {

// Details start at 20 mm (margin plus header) and the footer band at 297 - 10 - 10 = 277 mm, so
// row n ends at 20 + 5n. Row 51 ends at 275 and fits; row 52 would end at 280 and run into the
// footer. Changing a height or margin here moves the page break that the first test expects.
const char* kList = R"J({
  "paper": {"width": 210, "height": 297, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"type": "pageHeader", "height": 10, "items": [{"type": "text", "x": 0, "y": 0, "width": 100, "height": 5, "text": "Seznam"}]},
    {"type": "detail", "height": 5, "items": [{"type": "field", "x": 20, "y": 0, "width": 60, "height": 5, "expression": "jmeno"}]},
    {"type": "pageFooter", "height": 10, "items": [{"type": "field", "x": 0, "y": 2, "width": 40, "height": 5,
                                                     "expression": "'Strana ' + LTRIM(STR(_pageno))"}]}
  ]})J";

std::vector<Row> rows(int n)
{
    // Static, so that the character pointers taken from these strings outlive the call. The next
    // call clears the vector and ends them, so one result has to be used up before another is
    // asked for.
    static std::vector<std::string> names;
    names.clear();
    // Without the reserve a push_back could reallocate and move the strings. A short string keeps
    // its characters inside the object, so the c_str() pointers already given out would dangle.
    names.reserve(size_t(n));
    std::vector<Row> out;
    for (int i = 0; i < n; ++i) {
        names.push_back("Nájemce " + std::to_string(i + 1));
        out.push_back({"Brno", names.back().c_str(), 100 * (i + 1)});
    }
    return out;
}

// Compares the whole text of an item, its wrapped lines joined by newlines, and returns the first
// match or null. A text that was wrapped is therefore not found by its original wording. The
// pointer leads into the page and lives no longer than the page does.
const PageItem* find(const Page& p, const QString& text)
{
    for (const PageItem& i : p.items)
        if (i.kind == PageItem::Kind::Text && i.lines.join(QLatin1Char('\n')) == text)
            return &i;
    return nullptr;
}

TEST(Engine, PositionsAndPageBreaks)
{
    ensureApp();
    xb::DataSession s;
    // 257 mm between header and footer hold 51 rows of 5 mm.
    xb::Cursor& c = makeCursor(s, rows(60));
    const auto pages = report::renderPages(layout(kList), c);
    // A fatal check, because the lines below index both pages.
    ASSERT_EQ(pages.size(), 2u);
    const PageItem* first = find(pages[0], u("Nájemce 1"));
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->rect.left(), 30.0); // margin + x
    EXPECT_DOUBLE_EQ(first->rect.top(), 20.0);  // margin + page header
    const PageItem* row51 = find(pages[0], u("Nájemce 51"));
    ASSERT_TRUE(row51);
    // The 51st row has 50 rows above it: 20 + 250 = 270 mm.
    EXPECT_DOUBLE_EQ(row51->rect.top(), 20.0 + 50 * 5);
    EXPECT_FALSE(find(pages[0], u("Nájemce 52")));
    const PageItem* row52 = find(pages[1], u("Nájemce 52"));
    ASSERT_TRUE(row52);
    EXPECT_DOUBLE_EQ(row52->rect.top(), 20.0);
    // The page header repeats, the footer is at the bottom with its page number.
    EXPECT_TRUE(find(pages[1], u("Seznam")));
    const PageItem* footer = find(pages[1], u("Strana 2"));
    ASSERT_TRUE(footer);
    // The footer band sits against the bottom margin whatever the number of rows: 277 mm, plus the
    // item's own y of 2, gives 279, although this page holds only nine rows.
    EXPECT_DOUBLE_EQ(footer->rect.top(), 297.0 - 10 - 10 + 2);
    EXPECT_TRUE(find(pages[0], u("Strana 1")));
    // The cursor stays where it was.
    EXPECT_EQ(c.recNo(), 1);
}

TEST(Engine, GroupFootersCarryTheirSums)
{
    ensureApp();
    xb::DataSession s;
    // The rows of each city stand together. The amounts are whole hundredths: 1000 and 250 come
    // out as 12.50 in the footer of Brno.
    xb::Cursor& c = makeCursor(s, {{"Brno", "A", 1000},
                                   {"Brno", "B", 250},
                                   {"Jihlava", "C", 199},
                                   {"Zlín", "D", 1},
                                   {"Zlín", "E", 2},
                                   {"Zlín", "F", 3}});
    // The count field has an empty expression, since it counts rows and needs no value. The
    // group's sum has a format and the summary's has none, so both ways of writing a number are
    // covered.
    const report::Layout l = layout(R"J({
      "paper": {"width": 210, "height": 297, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "bands": [
        {"type": "groupHeader", "expression": "mesto", "height": 6,
         "items": [{"type": "field", "x": 0, "y": 0, "width": 50, "height": 5, "expression": "ALLTRIM(mesto)"}]},
        {"type": "detail", "height": 5, "items": [{"type": "field", "x": 10, "y": 0, "width": 50, "height": 5, "expression": "jmeno"}]},
        {"type": "groupFooter", "expression": "mesto", "height": 6,
         "items": [{"type": "field", "x": 0, "y": 0, "width": 60, "height": 5, "expression": "'Konec ' + ALLTRIM(mesto)"},
                   {"type": "field", "x": 60, "y": 0, "width": 30, "height": 5, "expression": "castka", "aggregate": "sum", "format": "999 999.99"},
                   {"type": "field", "x": 100, "y": 0, "width": 10, "height": 5, "expression": "", "aggregate": "count"}]},
        {"type": "summary", "height": 6,
         "items": [{"type": "field", "x": 60, "y": 0, "width": 30, "height": 5, "expression": "castka", "aggregate": "sum"}]}
      ]})J");
    const auto pages = report::renderPages(l, c);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList t = pages[0].texts();
    // Texts are expected in band order, and within a band in item order. Each sum starts again
    // with its group, so Jihlava shows 1.99 and not 14.49, while the summary runs over all rows:
    // 12.50 + 1.99 + 0.06 = 14.55. The formatted sums are padded on the left to the ten characters
    // of the format; the summary's is not.
    const QStringList expected{u("Brno"),       u("A"),          u("B"),
                               u("Konec Brno"), u("     12.50"), u("2"),
                               u("Jihlava"),    u("C"),          u("Konec Jihlava"),
                               u("      1.99"), u("1"),          u("Zlín"),
                               u("D"),          u("E"),          u("F"),
                               u("Konec Zlín"), u("      0.06"), u("3"),
                               u("14.55")};
    // Compared as one joined string, so a failure prints the whole sequence and shows where it
    // parts.
    EXPECT_EQ(t.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    // The footer follows the group's last detail row.
    const PageItem* b = find(pages[0], u("B"));
    const PageItem* end = find(pages[0], u("Konec Brno"));
    ASSERT_TRUE(b && end);
    EXPECT_DOUBLE_EQ(end->rect.top(), b->rect.top() + 5);
}

TEST(Engine, OnePagePerRowAndPaperOverride)
{
    ensureApp();
    xb::DataSession s;
    xb::Cursor& c = makeCursor(s, rows(3));
    // Three bands of 50 mm would fit on one page, so the page breaks can come only from newPage.
    // Three pages for three rows also means that no empty page precedes the first.
    report::Layout l = layout(R"J({
      "paper": {"width": 210, "height": 297},
      "bands": [{"type": "detail", "height": 50, "newPage": true,
                 "items": [{"type": "field", "x": 0, "y": 0, "width": 80, "height": 5, "expression": "jmeno"}]}]})J");
    auto pages = report::renderPages(l, c);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[size_t(i)].number, i + 1);
        EXPECT_EQ(pages[size_t(i)].texts(), QStringList{u("Nájemce %1").arg(i + 1)});
    }
    // An envelope: the paper given by the print form replaces the layout's, places stay.
    report::RunOptions o;
    o.paperWidth = 170;
    o.paperHeight = 125;
    pages = report::renderPages(l, c, nullptr, o);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_DOUBLE_EQ(pages[0].width, 170);
    EXPECT_DOUBLE_EQ(pages[0].height, 125);
    // The layout names no margins, and an item at y 0 is expected 15 mm from the top on the
    // smaller paper too.
    EXPECT_DOUBLE_EQ(pages[0].items[0].rect.top(), 15);
    // Landscape paper swaps the sides.
    l.paper.landscape = true;
    // Rendered without the options, so the layout's own 210 x 297 counts again and its longer side
    // becomes the width.
    pages = report::renderPages(l, c);
    EXPECT_DOUBLE_EQ(pages[0].width, 297);
}

TEST(Engine, PropertiesAreDataAndStretchPushesBandsDown)
{
    ensureApp();
    xb::DataSession s;
    xb::Cursor& c = makeCursor(s, {{"Brno", "A", 100}, {"Brno", "B", 200}});
    report::PropertyMap props;
    // A value that reads like an expression is shown as it is.
    props.set(QStringLiteral("kde"), xb::Value(u("V Brně dne \" + CHR(65) + \"")));
    props.set(QStringLiteral("odesilatel"), xb::Value(u("Bytové družstvo Žlutý kůň, Dlouhá 1, 602 00 Brno, "
                                                        "zastoupené předsedou představenstva")));
    // The properties are reached in three ways: through thisform, through m. and by the bare name,
    // the last one in a band where cursor fields are read as well. Pasted into the expression as
    // source text, the value of kde would close its own string and print "V Brně dne A".
    const report::Layout l = layout(R"J({
      "paper": {"width": 210, "height": 297, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "bands": [
        {"type": "title", "height": 10, "items": [
          {"type": "field", "x": 0, "y": 0, "width": 40, "height": 5, "expression": "thisform.odesilatel", "stretch": true},
          {"type": "field", "x": 100, "y": 0, "width": 80, "height": 5, "expression": "m.kde"}]},
        {"type": "detail", "height": 5, "items": [{"type": "field", "x": 0, "y": 0, "width": 40, "height": 5, "expression": "ALLTRIM(jmeno) + kde"}]}
      ]})J");
    const auto pages = report::renderPages(l, c, &props);
    ASSERT_EQ(pages.size(), 1u);
    const PageItem* kde = find(pages[0], u("V Brně dne \" + CHR(65) + \""));
    EXPECT_TRUE(kde);
    const PageItem* odes = nullptr;
    // A search by prefix, as the places where the text wraps depend on the font and find() needs
    // the exact lines.
    for (const PageItem& i : pages[0].items)
        if (i.lines.join(QLatin1Char(' ')).startsWith(u("Bytové")))
            odes = &i;
    ASSERT_TRUE(odes);
    ASSERT_GT(odes->lines.size(), 2);
    // Wrapping gives up only the blank at each break, so joining the lines with blanks must
    // restore the value.
    EXPECT_EQ(odes->lines.join(QLatin1Char(' ')), props.property(QStringLiteral("odesilatel")).toString());
    // The first detail row starts below the stretched text (the band keeps its space under it).
    const PageItem* a = find(pages[0], u("AV Brně dne \" + CHR(65) + \""));
    ASSERT_TRUE(a);
    // The title starts at the 10 mm margin, its text takes lines times line height, and the 5 mm
    // that the 10 mm band leaves under a 5 mm item stay. Three lines of 4 mm, say, would put the
    // row at 10 + 12 + 5 = 27 instead of 20.
    EXPECT_NEAR(a->rect.top(), 10 + odes->lines.size() * odes->lineHeight + 5, 0.01);
}

TEST(Engine, WrongExpressionsAreRefusedWithTheirNumber)
{
    ensureApp();
    xb::DataSession s;
    xb::Cursor& c = makeCursor(s, rows(1));
    // Renders a layout of one band with one field and gives back the number of the error raised,
    // or 0 when none is. Another kind of exception is not caught and fails the test.
    const auto number = [&](const char* expr) {
        report::Layout l;
        report::Band b;
        report::Item it;
        it.type = report::Item::Type::Field;
        it.expression = QString::fromUtf8(expr);
        b.items.append(it);
        l.bands.append(b);
        try {
            report::renderPages(l, c);
        } catch (const xb::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number("jmeno +"), 10);
    EXPECT_EQ(number("neznamy"), 12);
    EXPECT_EQ(number("castka + jmeno"), 107);
    // The control case: the same bare layout with a good expression raises nothing, so the numbers
    // above come from the expressions.
    EXPECT_EQ(number("jmeno"), 0);
}

TEST(Engine, WrapBreaksLongWordsAndKeepsEveryLetter)
{
    ensureApp();
    const report::FontSpec f{QStringLiteral("DejaVu Sans"), 10, false, false};
    // The last word has no blank to break at and is wider than a line, so it has to be split
    // inside.
    const QString text = u("Příliš žluťoučký kůň úpěl ďábelské ódy; Nejdelšíslovokteréseurčitěnevejde");
    const QStringList lines = report::Engine::wrap(text, f, 30);
    EXPECT_GT(lines.size(), 3);
    QString joined = lines.join(QString());
    QString plain = text;
    // Blanks are removed on both sides because a break may swallow one; the letters must still
    // agree in number and order.
    EXPECT_EQ(joined.remove(QLatin1Char(' ')), plain.remove(QLatin1Char(' ')));
    // An empty text gives one empty line, not an empty list.
    EXPECT_EQ(report::Engine::wrap(QString(), f, 30), QStringList{QString()});
}

} // namespace

namespace {

TEST(Engine, AStretchedTextPushesWhatFollowsInItsColumns)
{
    ensureApp();
    xb::DataSession s;
    xb::Cursor& c = makeCursor(s, {{"Brno", "A", 100}});
    report::PropertyMap props;
    props.set(QStringLiteral("dlouhy"), xb::Value(u("slovo ").repeated(60).trimmed()));
    // The stretched field covers x 0 to 60. "pod" (0 to 50) lies under it and "dole" (20 to 70)
    // partly under it, while "vedle" starts at 100 and shares no column with it.
    const report::Layout l = layout(R"J({
      "paper": {"width": 210, "height": 297, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "bands": [{"type": "detail", "height": 40, "items": [
        {"type": "field", "x": 0, "y": 0, "width": 60, "height": 5, "expression": "thisform.dlouhy", "stretch": true},
        {"type": "text", "x": 0, "y": 10, "width": 50, "height": 5, "text": "pod"},
        {"type": "text", "x": 100, "y": 10, "width": 50, "height": 5, "text": "vedle"},
        {"type": "text", "x": 20, "y": 20, "width": 50, "height": 5, "text": "dole"}]}]})J");
    const auto pages = report::renderPages(l, c, &props);
    ASSERT_EQ(pages.size(), 1u);
    const PageItem& text = pages[0].items[0];
    const double grew = text.lines.size() * text.lineHeight - 5;
    // Growth of more than 10 mm takes the text past 25 mm on the page, beyond the 20 mm where
    // "pod" was designed, so the two would really collide.
    ASSERT_GT(grew, 10);
    EXPECT_NEAR(find(pages[0], u("pod"))->rect.top(), 20 + grew, 1e-6);
    EXPECT_DOUBLE_EQ(find(pages[0], u("vedle"))->rect.top(), 20);
    // Moved by the full growth, like "pod", so the 10 mm between their tops is kept.
    EXPECT_NEAR(find(pages[0], u("dole"))->rect.top(), 30 + grew, 1e-6);
}

} // namespace
