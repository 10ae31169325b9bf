/*
 * Turns a Layout into JSON text and back, and resolves the fonts and bands asked of it. Loading
 * parses the bytes into a local Layout band by band and item by item, and hands it to the caller
 * only once all of it was accepted. Saving walks the same tree the other way and leaves out most
 * values that reading would fill in by itself. Both directions share the name tables below, so the
 * defaults in the structs and the spellings in the tables together make up the file format.
 */
#include "layout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace report {

namespace {

// Pairs an enum value with its spelling in the file; one table serves both fromName and toName.
template <class E>
struct Names
{
    E value;
    const char* name;
};

// These spellings are what stored layouts contain, so changing one makes existing files fail to
// load. A new band type needs a row here: without it toName gives an empty string, which fromJson
// then refuses as an unknown type.
const Names<Band::Type> kBandTypes[] = {
    {Band::Type::Title, "title"},
    {Band::Type::PageHeader, "pageHeader"},
    {Band::Type::GroupHeader, "groupHeader"},
    {Band::Type::Detail, "detail"},
    {Band::Type::GroupFooter, "groupFooter"},
    {Band::Type::PageFooter, "pageFooter"},
    {Band::Type::Summary, "summary"},
};
const Names<Item::Type> kItemTypes[] = {
    {Item::Type::Text, "text"}, {Item::Type::Field, "field"},     {Item::Type::Line, "line"},
    {Item::Type::Box, "box"},   {Item::Type::Picture, "picture"},
};
const Names<Item::Align> kAligns[] = {
    {Item::Align::Left, "left"}, {Item::Align::Center, "center"}, {Item::Align::Right, "right"}};
// The empty name stands for the default, so a missing key, read as an empty string, matches None.
const Names<Item::Aggregate> kAggregates[] = {
    {Item::Aggregate::None, ""}, {Item::Aggregate::Sum, "sum"}, {Item::Aggregate::Count, "count"}};
const Names<Item::Reset> kResets[] = {{Item::Reset::Default, ""},
                                      {Item::Reset::Group, "group"},
                                      {Item::Reset::Page, "page"},
                                      {Item::Reset::Report, "report"}};

// Looks a name up without regard to case, so "PAGEHEADER" finds pageHeader. On no match *out stays
// untouched, which lets readItem ignore the result and keep the default.
template <class E, size_t N>
bool fromName(const Names<E> (&table)[N], const QString& name, E* out)
{
    for (const auto& n : table)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *out = n.value;
            return true;
        }
    return false;
}

template <class E, size_t N>
QString toName(const Names<E> (&table)[N], E value)
{
    for (const auto& n : table)
        if (n.value == value)
            return QLatin1String(n.name);
    return {};
}

// Missing keys give an empty family, size 0 and false; fontOf and fromJson take the first two as
// "not set".
FontSpec readFont(const QJsonObject& o)
{
    FontSpec f;
    f.family = o.value(QLatin1String("family")).toString();
    f.size = o.value(QLatin1String("size")).toDouble();
    f.bold = o.value(QLatin1String("bold")).toBool();
    f.italic = o.value(QLatin1String("italic")).toBool();
    return f;
}

// Writes only what readFont would not produce from a missing key, so a font with nothing set
// becomes an empty object.
QJsonObject writeFont(const FontSpec& f)
{
    QJsonObject o;
    if (!f.family.isEmpty())
        o.insert(QLatin1String("family"), f.family);
    if (f.size > 0)
        o.insert(QLatin1String("size"), f.size);
    if (f.bold)
        o.insert(QLatin1String("bold"), true);
    if (f.italic)
        o.insert(QLatin1String("italic"), true);
    return o;
}

// Fills a local item and copies it out at the end, so *item is unchanged on failure. error must
// not be null here; fromJson passes a reference that is always bound.
bool readItem(const QJsonObject& o, Item* item, QString* error)
{
    Item it;
    // The fallback "text" covers a type that is missing or not a string; any other string not in
    // the table rejects the whole layout.
    if (!fromName(kItemTypes, o.value(QLatin1String("type")).toString(QStringLiteral("text")), &it.type)) {
        *error = QStringLiteral("unknown item type %1").arg(o.value(QLatin1String("type")).toString());
        return false;
    }
    // Each number falls back to the Item default when it is missing or not a JSON number: "width":
    // "50" is a string and gives 30.
    it.x = o.value(QLatin1String("x")).toDouble(it.x);
    it.y = o.value(QLatin1String("y")).toDouble(it.y);
    it.width = o.value(QLatin1String("width")).toDouble(it.width);
    it.height = o.value(QLatin1String("height")).toDouble(it.height);
    it.text = o.value(QLatin1String("text")).toString();
    it.expression = o.value(QLatin1String("expression")).toString();
    it.format = o.value(QLatin1String("format")).toString();
    it.picture = o.value(QLatin1String("picture")).toString();
    it.stretch = o.value(QLatin1String("stretch")).toBool();
    it.pen = o.value(QLatin1String("pen")).toDouble(it.pen);
    // Unlike the type, an unknown name in these three is no error: "align": "middle" leaves Left.
    fromName(kAligns, o.value(QLatin1String("align")).toString(), &it.align);
    fromName(kAggregates, o.value(QLatin1String("aggregate")).toString(), &it.aggregate);
    fromName(kResets, o.value(QLatin1String("reset")).toString(), &it.reset);
    it.font = readFont(o.value(QLatin1String("font")).toObject());
    *item = it;
    return true;
}

// Type and geometry are always written, the rest only when it differs from what readItem assumes.
// A default changed in Item therefore also changes the meaning of files that omit the key.
QJsonObject writeItem(const Item& it)
{
    QJsonObject o;
    o.insert(QLatin1String("type"), toName(kItemTypes, it.type));
    o.insert(QLatin1String("x"), it.x);
    o.insert(QLatin1String("y"), it.y);
    o.insert(QLatin1String("width"), it.width);
    o.insert(QLatin1String("height"), it.height);
    if (!it.text.isEmpty())
        o.insert(QLatin1String("text"), it.text);
    if (!it.expression.isEmpty())
        o.insert(QLatin1String("expression"), it.expression);
    if (!it.format.isEmpty())
        o.insert(QLatin1String("format"), it.format);
    if (it.aggregate != Item::Aggregate::None)
        o.insert(QLatin1String("aggregate"), toName(kAggregates, it.aggregate));
    if (it.reset != Item::Reset::Default)
        o.insert(QLatin1String("reset"), toName(kResets, it.reset));
    if (it.align != Item::Align::Left)
        o.insert(QLatin1String("align"), toName(kAligns, it.align));
    if (it.stretch)
        o.insert(QLatin1String("stretch"), true);
    // On other item types the pen is not stored and reads back as the default.
    if (it.type == Item::Type::Line || it.type == Item::Type::Box)
        o.insert(QLatin1String("pen"), it.pen);
    if (!it.picture.isEmpty())
        o.insert(QLatin1String("picture"), it.picture);
    const QJsonObject f = writeFont(it.font);
    if (!f.isEmpty())
        o.insert(QLatin1String("font"), f);
    return o;
}

} // namespace

// Family and size are resolved separately: an item with only a family set takes the layout's size,
// or 10 if that is not above 0 either. Bold and italic come from the item alone.
FontSpec Layout::fontOf(const Item& item) const
{
    FontSpec f = item.font;
    if (f.family.isEmpty())
        f.family = font.family;
    if (f.size <= 0)
        f.size = font.size > 0 ? font.size : 10;
    return f;
}

// Keeps the order of the file. The pointers refer into this layout's own list, so they must not be
// used after bands is changed or the layout is gone.
QList<const Band*> Layout::bandsOf(Band::Type type) const
{
    QList<const Band*> out;
    for (const Band& b : bands)
        if (b.type == type)
            out.append(&b);
    return out;
}

// Builds the result in l and assigns *layout last, so a failed read leaves the caller's layout as
// it was.
bool Layout::fromJson(const QByteArray& json, Layout* layout, QString* error)
{
    QString dummy;
    QString& err = error ? *error : dummy;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Valid JSON whose top level is an array has no parse error to report, hence the separate
    // text.
    if (!doc.isObject()) {
        err = pe.error == QJsonParseError::NoError ? QStringLiteral("not a layout") : pe.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    Layout l;
    const QJsonObject paper = root.value(QLatin1String("paper")).toObject();
    l.paper.width = paper.value(QLatin1String("width")).toDouble(l.paper.width);
    l.paper.height = paper.value(QLatin1String("height")).toDouble(l.paper.height);
    l.paper.landscape = paper.value(QLatin1String("landscape")).toBool();
    const QJsonObject m = paper.value(QLatin1String("margins")).toObject();
    l.paper.left = m.value(QLatin1String("left")).toDouble(l.paper.left);
    l.paper.top = m.value(QLatin1String("top")).toDouble(l.paper.top);
    l.paper.right = m.value(QLatin1String("right")).toDouble(l.paper.right);
    l.paper.bottom = m.value(QLatin1String("bottom")).toDouble(l.paper.bottom);
    // Missing sizes have already become 210 by 297, so only an explicit zero or negative value
    // fails here.
    if (l.paper.width <= 0 || l.paper.height <= 0) {
        err = QStringLiteral("paper size must be above 0");
        return false;
    }
    if (root.contains(QLatin1String("font"))) {
        const FontSpec f = readFont(root.value(QLatin1String("font")).toObject());
        // Family and size replace the built-in ones only when given, so items always have
        // something to fall back on.
        if (!f.family.isEmpty())
            l.font.family = f.family;
        if (f.size > 0)
            l.font.size = f.size;
        l.font.bold = f.bold;
        l.font.italic = f.italic;
    }
    for (const QJsonValue& bv : root.value(QLatin1String("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        Band b;
        // A band has no default type: a missing one reads as an empty string, matches no row and
        // is refused.
        if (!fromName(kBandTypes, bo.value(QLatin1String("type")).toString(), &b.type)) {
            err = QStringLiteral("unknown band type %1").arg(bo.value(QLatin1String("type")).toString());
            return false;
        }
        b.height = bo.value(QLatin1String("height")).toDouble(b.height);
        b.expression = bo.value(QLatin1String("expression")).toString();
        b.newPage = bo.value(QLatin1String("newPage")).toBool();
        for (const QJsonValue& iv : bo.value(QLatin1String("items")).toArray()) {
            Item it;
            // readItem has already put the reason into err.
            if (!readItem(iv.toObject(), &it, &err))
                return false;
            b.items.append(it);
        }
        l.bands.append(b);
    }
    *layout = l;
    return true;
}

bool Layout::load(const QString& path, Layout* layout, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return fromJson(f.readAll(), layout, error);
}

// Bands and items are written in list order, which fromJson restores.
QByteArray Layout::toJson() const
{
    QJsonObject root;
    QJsonObject p;
    p.insert(QLatin1String("width"), paper.width);
    p.insert(QLatin1String("height"), paper.height);
    p.insert(QLatin1String("landscape"), paper.landscape);
    QJsonObject m;
    m.insert(QLatin1String("left"), paper.left);
    m.insert(QLatin1String("top"), paper.top);
    m.insert(QLatin1String("right"), paper.right);
    m.insert(QLatin1String("bottom"), paper.bottom);
    p.insert(QLatin1String("margins"), m);
    root.insert(QLatin1String("paper"), p);
    root.insert(QLatin1String("font"), writeFont(font));
    QJsonArray bandArray;
    for (const Band& b : bands) {
        QJsonObject bo;
        bo.insert(QLatin1String("type"), toName(kBandTypes, b.type));
        bo.insert(QLatin1String("height"), b.height);
        if (!b.expression.isEmpty())
            bo.insert(QLatin1String("expression"), b.expression);
        if (b.newPage)
            bo.insert(QLatin1String("newPage"), true);
        QJsonArray items;
        for (const Item& it : b.items)
            items.append(writeItem(it));
        bo.insert(QLatin1String("items"), items);
        bandArray.append(bo);
    }
    root.insert(QLatin1String("bands"), bandArray);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Layout::save(const QString& path, QString* error) const
{
    QSaveFile f(path);
    // The steps run left to right and stop at the first failure. Without a successful commit the
    // target file is not replaced, so commit must come last.
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Gives the spelling used in the file, not a text translated for display.
QString bandTypeName(Band::Type type) { return toName(kBandTypes, type); }
QString itemTypeName(Item::Type type) { return toName(kItemTypes, type); }

} // namespace report
