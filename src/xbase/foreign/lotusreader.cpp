/*
 * Reads a Lotus worksheet by letting libwps parse it and call back into a collector for each
 * sheet, row, cell and piece of text. readLotus() first probes the format, then rewinds the stream
 * and parses it with the collector as the receiver. Opening a cell resets the collector's state,
 * text callbacks add to it, and closing the cell stores the result in the table by row and column.
 * Both a wrong format and a failed parse end in a NotATable error.
 */
#include "xbase/foreign/lotusreader.h"

#include "xbase/error.h"

#include <QDate>

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

namespace xb::foreign {

namespace {

// Zero-based positions at or past these limits are dropped when a cell closes, so a wild row
// number in a damaged file cannot make the table grow without bound.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 256;

// Keeps the cells of the first sheet; everything about looks is ignored.
class CellCollector final : public librevenge::RVNGSpreadsheetInterface
{
public:
    // Filled cell by cell during the parse and moved out by readLotus() afterwards. Only its rows
    // are written here, so a line of headings in the sheet arrives as an ordinary row.
    SourceTable table;

    // Counts from 1, so the first sheet is the one for which openSheetCell() finds m_sheet == 1.
    void openSheet(const librevenge::RVNGPropertyList&) override { ++m_sheet; }
    void closeSheet() override {}
    void openSheetRow(const librevenge::RVNGPropertyList& p) override
    {
        // The position given by the parser wins, as it may skip empty rows. Without one the row
        // follows the last; the start value -1 makes the first row 0.
        if (p["librevenge:row"])
            m_row = p["librevenge:row"]->getInt();
        else
            ++m_row;
    }
    void closeSheetRow() override {}
    void openSheetCell(const librevenge::RVNGPropertyList& p) override
    {
        // Cells of later sheets still pass through here, but with m_inCell false their text is
        // ignored and closeSheetCell() stores nothing. The resets below keep text and value of the
        // previous cell from leaking into this one.
        m_inCell = m_sheet == 1;
        m_text.clear();
        m_hasText = false;
        m_value = Value();
        // A cell without its own column stands right of the last one: after column 4 comes 5. A
        // cell without its own row belongs to the row opened last.
        int col = p["librevenge:column"] ? p["librevenge:column"]->getInt() : m_col + 1;
        int row = p["librevenge:row"] ? p["librevenge:row"]->getInt() : m_row;
        m_col = col;
        m_cellRow = row;
        const librevenge::RVNGProperty* type = p["librevenge:value-type"];
        const QString kind = type ? QString::fromUtf8(type->getStr().cstr()) : QString();
        // A date is taken only when all three parts are there. If one is missing, the cell falls
        // to the next branch and its plain value, if it has one, is kept as a number.
        if (kind == u"date" && p["librevenge:year"] && p["librevenge:month"] && p["librevenge:day"]) {
            m_value = Value::date(
                QDate(p["librevenge:year"]->getInt(), p["librevenge:month"]->getInt(), p["librevenge:day"]->getInt()));
        } else if (const librevenge::RVNGProperty* v = p["librevenge:value"]) {
            // A cell marked as string or text gets no value here; its content comes through
            // insertText(). A cell with a value but no type is taken as a number.
            if (kind == u"boolean")
                m_value = Value::logical(v->getDouble() != 0);
            else if (kind != u"string" && kind != u"text")
                m_value = Value(Decimal::fromDouble(v->getDouble()));
        }
    }
    void closeSheetCell() override
    {
        if (!m_inCell)
            return;
        m_inCell = false;
        // Text counts only where no typed value was found, so the displayed text of a number or
        // date does not replace the value itself.
        if (m_value.isNull() && m_hasText)
            m_value = Value(m_text);
        // Neither value nor text: the cell is left out and does not lengthen the table.
        if (m_value.isNull())
            return;
        if (m_cellRow < 0 || m_cellRow >= MaxRows || m_col < 0 || m_col >= MaxColumns)
            return;
        // Rows are made on demand. A first cell at row 4, column 2 gives five rows: four without
        // cells, and a fifth with three cells of which the first two are null. Rows can therefore
        // differ in length, and a reader of the table must check each one.
        if (table.rows.size() <= size_t(m_cellRow))
            table.rows.resize(size_t(m_cellRow) + 1);
        // Taken after the resize above, which may move the rows and would leave an earlier
        // reference dangling.
        auto& r = table.rows[size_t(m_cellRow)];
        if (r.size() <= size_t(m_col))
            r.resize(size_t(m_col) + 1);
        // If the same position is sent twice, the later cell replaces the earlier one.
        r[size_t(m_col)] = m_value;
    }
    void insertText(const librevenge::RVNGString& s) override
    {
        // One cell's text may come in several pieces, so it is appended. m_hasText is kept apart
        // from the text because an empty piece still makes a text cell, not a missing one.
        if (m_inCell) {
            m_text += QString::fromUtf8(s.cstr());
            m_hasText = true;
        }
    }
    void insertTab() override { addChar(u'\t'); }
    void insertSpace() override { addChar(u' '); }
    void insertLineBreak() override { addChar(u'\n'); }

    // The empty overrides from here on are needed because these functions are pure virtual in the
    // interface: without them the class could not be instantiated.
    void setDocumentMetaData(const librevenge::RVNGPropertyList&) override {}
    void startDocument(const librevenge::RVNGPropertyList&) override {}
    void endDocument() override {}
    void definePageStyle(const librevenge::RVNGPropertyList&) override {}
    void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override {}
    void openPageSpan(const librevenge::RVNGPropertyList&) override {}
    void closePageSpan() override {}
    void openHeader(const librevenge::RVNGPropertyList&) override {}
    void closeHeader() override {}
    void openFooter(const librevenge::RVNGPropertyList&) override {}
    void closeFooter() override {}
    void defineSheetNumberingStyle(const librevenge::RVNGPropertyList&) override {}
    void defineChartStyle(const librevenge::RVNGPropertyList&) override {}
    void openChart(const librevenge::RVNGPropertyList&) override {}
    void closeChart() override {}
    void openChartTextObject(const librevenge::RVNGPropertyList&) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const librevenge::RVNGPropertyList&) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const librevenge::RVNGPropertyList&) override {}
    void openChartSerie(const librevenge::RVNGPropertyList&) override {}
    void closeChartSerie() override {}
    void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
    void openParagraph(const librevenge::RVNGPropertyList&) override {}
    void closeParagraph() override {}
    // Paragraphs and spans add nothing of their own; the text inside them reaches the cell through
    // insertText() and the tab, blank and line break calls.
    void defineCharacterStyle(const librevenge::RVNGPropertyList&) override {}
    void openSpan(const librevenge::RVNGPropertyList&) override {}
    void closeSpan() override {}
    void openLink(const librevenge::RVNGPropertyList&) override {}
    void closeLink() override {}
    void defineSectionStyle(const librevenge::RVNGPropertyList&) override {}
    void openSection(const librevenge::RVNGPropertyList&) override {}
    void closeSection() override {}
    void insertField(const librevenge::RVNGPropertyList&) override {}
    void openOrderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void openListElement(const librevenge::RVNGPropertyList&) override {}
    void closeListElement() override {}
    void openFootnote(const librevenge::RVNGPropertyList&) override {}
    void closeFootnote() override {}
    void openComment(const librevenge::RVNGPropertyList&) override {}
    void closeComment() override {}
    void openFrame(const librevenge::RVNGPropertyList&) override {}
    void closeFrame() override {}
    void insertBinaryObject(const librevenge::RVNGPropertyList&) override {}
    void openTextBox(const librevenge::RVNGPropertyList&) override {}
    void closeTextBox() override {}
    void openTable(const librevenge::RVNGPropertyList&) override {}
    void openTableRow(const librevenge::RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const librevenge::RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override {}
    void closeTable() override {}
    void openGroup(const librevenge::RVNGPropertyList&) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const librevenge::RVNGPropertyList&) override {}
    void drawRectangle(const librevenge::RVNGPropertyList&) override {}
    void drawEllipse(const librevenge::RVNGPropertyList&) override {}
    void drawPolygon(const librevenge::RVNGPropertyList&) override {}
    void drawPolyline(const librevenge::RVNGPropertyList&) override {}
    void drawPath(const librevenge::RVNGPropertyList&) override {}
    void drawConnector(const librevenge::RVNGPropertyList&) override {}
    void insertEquation(const librevenge::RVNGPropertyList&) override {}

private:
    void addChar(char16_t c)
    {
        // The same guard as in insertText(): characters outside a cell of the first sheet are
        // dropped.
        if (m_inCell) {
            m_text += QChar(c);
            m_hasText = true;
        }
    }
    int m_sheet = 0;
    int m_row = -1;
    int m_col = -1;
    // Kept apart from m_row, since a cell may name a row of its own without moving the current
    // one.
    int m_cellRow = -1;
    bool m_inCell = false;
    bool m_hasText = false;
    QString m_text;
    Value m_value;
};

} // namespace

SourceTable readLotus(const QByteArray& data, const ReadOptions& options)
{
    librevenge::RVNGStringStream input(reinterpret_cast<const unsigned char*>(data.constData()), unsigned(data.size()));
    // These are filled in by the probe; the values given here are only starting values.
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool needEncoding = false;
    // Being recognised by libwps is not enough: a text document is turned down too, as it has no
    // cells to collect.
    if (libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needEncoding) ==
            libwps::WPS_CONFIDENCE_NONE ||
        kind != libwps::WPS_SPREADSHEET)
        throw Error(err::NotATable, QStringLiteral("není to list tabulkového kalkulátoru Lotus"));
    // libwps takes the code page by name, so 1250 becomes "CP1250". For UTF-8 and 895 no name is
    // passed.
    const QByteArray encoding = options.codePage == Utf8CodePage || options.codePage == 895
                                    ? QByteArray()
                                    : "CP" + QByteArray::number(options.codePage);
    CellCollector cells;
    // The probe has read from this same stream, so parsing must start again from its beginning.
    input.seek(0, librevenge::RVNG_SEEK_SET);
    // The cells collected before a failure are thrown away with the collector, so a caller gets a
    // whole sheet or an error, never a part.
    if (libwps::WPSDocument::parse(&input, &cells, "", encoding.constData()) != libwps::WPS_OK)
        throw Error(err::NotATable, QStringLiteral("list tabulkového kalkulátoru je poškozený"));
    // A member of a local object is not moved by itself on return; without std::move all rows
    // would be copied.
    return std::move(cells.table);
}

} // namespace xb::foreign
