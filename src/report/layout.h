// report::Layout: a report layout as its JSON file holds it. Lengths are millimetres, fonts are
// points. Positions of items are relative to their band's top and to the left margin.
//
// File shape (every key optional unless said):
//   { "paper": { "width": 210, "height": 297, "landscape": false,
//                "margins": { "left": 15, "top": 15, "right": 15, "bottom": 15 } },
//     "font": { "family": "DejaVu Sans", "size": 10 },
//     "bands": [ { "type": "detail", "height": 8, "newPage": false, "expression": "",
//                  "items": [ { "type": "field", "x": 0, "y": 0, "width": 50, "height": 5,
//                               "expression": "nazev", "format": "", "aggregate": "", "reset": "",
//                               "text": "", "align": "left", "stretch": false,
//                               "font": { "family": "DejaVu Serif", "size": 10, "bold": false,
//                                         "italic": false }, "pen": 0.3, "picture": "" } ] } ] }
// Band types: title, pageHeader, groupHeader, detail, groupFooter, pageFooter, summary. Group
// bands carry the group's expression; a group footer belongs to the group header with the same
// expression. Item types: text, field, line, box, picture.
#pragma once

#include <QList>
#include <QString>

class QJsonObject;

namespace report {

struct FontSpec
{
    QString family;  // "" = the layout's font
    double size = 0; // 0 = the layout's size
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

struct Item
{
    enum class Type
    {
        Text,
        Field,
        Line,
        Box,
        Picture
    };
    enum class Align
    {
        Left,
        Center,
        Right
    };
    // What a field sums up instead of showing the current row's value.
    enum class Aggregate
    {
        None,
        Sum,
        Count
    };
    // When a sum or count starts again: at every group of its band (the default in group bands),
    // every page, or once for the report.
    enum class Reset
    {
        Default,
        Group,
        Page,
        Report
    };

    Type type = Type::Text;
    double x = 0, y = 0, width = 30, height = 5;
    QString text;       // Text: the text shown
    QString expression; // Field: an expression over the cursor and the form's properties
    QString format;     // Field: a TRANSFORM picture ("" = the value's own text)
    Aggregate aggregate = Aggregate::None;
    Reset reset = Reset::Default;
    Align align = Align::Left;
    bool stretch = false; // text and fields grow downwards to hold every line
    FontSpec font;
    double pen = 0.3; // line and box width, mm
    QString picture;  // Picture: a file name (relative names beside the layout)

    bool operator==(const Item&) const = default;
};

struct Band
{
    enum class Type
    {
        Title,
        PageHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        PageFooter,
        Summary
    };
    Type type = Type::Detail;
    double height = 10;
    QString expression;   // group bands: the group's expression
    bool newPage = false; // detail: every row on a page of its own; group header: each group
    QList<Item> items;

    bool operator==(const Band&) const = default;
};

struct Paper
{
    double width = 210, height = 297; // as it lies in the printer, portrait
    bool landscape = false;
    double left = 15, top = 15, right = 15, bottom = 15;

    // The page as printed (landscape swaps the sides).
    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    bool operator==(const Paper&) const = default;
};

struct Layout
{
    Paper paper;
    FontSpec font{QStringLiteral("DejaVu Sans"), 10, false, false};
    QList<Band> bands;

    // The resolved font of an item (the layout's where the item leaves a part empty).
    FontSpec fontOf(const Item& item) const;
    QList<const Band*> bandsOf(Band::Type type) const;

    // Reads a layout file; false with a reason in *error when it cannot be read or is not a layout.
    static bool load(const QString& path, Layout* layout, QString* error = nullptr);
    static bool fromJson(const QByteArray& json, Layout* layout, QString* error = nullptr);
    QByteArray toJson() const;
    // Writes the file through a temporary one, so a failed save keeps the old layout.
    bool save(const QString& path, QString* error = nullptr) const;

    bool operator==(const Layout&) const = default;
};

QString bandTypeName(Band::Type type);
QString itemTypeName(Item::Type type);

} // namespace report
