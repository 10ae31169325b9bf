/*
 * Lays a banded layout over the rows of a cursor and hands each finished page, measured in
 * millimetres, to a PageSink. The constructor compiles the bands' expressions once against a
 * context that adds page number, aggregate value and properties to the cursor's names. run() then
 * walks the rows, compares group keys and places headers, details and footers one below the other.
 * Compiled expressions read whatever the cursor and that context hold at the moment, so the row,
 * page number and totals must be right before a band is laid. Layout, cursor and properties are
 * referred to, not copied, and must outlive the engine.
 */
#include "engine.h"

#include "xbase/error.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/exprcontext.h"
#include "xbase/session/cursor.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>

namespace report {

namespace {

// Text is measured on a 1200 dpi device, so wrapping does not depend on the screen.
constexpr double kMeasureDpi = 1200.0;
// About 47.24 pixels per mm, so a box 100 mm wide holds text of up to 4724 pixels.
constexpr double kPxPerMm = kMeasureDpi / 25.4;

const QPaintDevice* measureDevice()
{
    // Built on the first call and kept. Font metrics need the device's resolution, not its size,
    // so one pixel will do. The resolution is set in dots per metre: 1200 / 0.0254 + 0.5, cut to
    // an integer, is 47244.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = int(kMeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &image;
}

QFont qfont(const FontSpec& f)
{
    QFont font(f.family);
    // QFont takes only positive point sizes, so zero or less becomes 10.
    font.setPointSizeF(f.size > 0 ? f.size : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Null gives empty text. Character values lose trailing blanks, so a field's padding takes no part
// in wrapping; leading blanks stay.
QString valueText(const xb::Value& v)
{
    if (v.type() == xb::Value::Type::Character && !v.isNull()) {
        QString s = v.toString();
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        return s;
    }
    return v.isNull() ? QString() : v.debugText();
}

// The cursor's names, the form's properties and the report's own variables.
class ReportContext : public xb::ExprContext
{
public:
    ReportContext(const xb::ExprContext& base, const Properties* props) : m_base(base), m_props(props) {}

    int fieldHandle(QStringView alias, QStringView name) const override { return m_base.fieldHandle(alias, name); }
    xb::Value::Type fieldType(int h) const override { return m_base.fieldType(h); }
    int fieldWidth(int h) const override { return m_base.fieldWidth(h); }
    int fieldDecimals(int h) const override { return m_base.fieldDecimals(h); }
    xb::Value fieldValue(int h) const override { return m_base.fieldValue(h); }
    int aliasHandle(QStringView alias) const override { return m_base.aliasHandle(alias); }
    qint64 recNo(int a) const override { return m_base.recNo(a); }
    bool isDeleted(int a) const override { return m_base.isDeleted(a); }
    const xb::ExprSettings& settings() const override { return m_base.settings(); }

    // Report variables come first, then properties, then the cursor's context, so a property hides
    // a variable of the same name there. The base context gets the name as it was written, prefix
    // included.
    int variableHandle(QStringView name) const override
    {
        QString n = name.toString().toLower();
        if (n == QLatin1String("_pageno"))
            return kPageNo;
        if (n == QLatin1String("_aggvalue"))
            return kAggValue;
        // Each prefix is tried once, in this order: "thisform.m.total" comes down to "total",
        // while "m.thisform.total" loses just "m.".
        for (const char* prefix : {"thisform.", "m."})
            if (n.startsWith(QLatin1String(prefix)))
                n = n.mid(int(qstrlen(prefix)));
        if (!m_props || !m_props->hasProperty(n))
            return m_base.variableHandle(name);
        const int i = int(m_names.indexOf(n));
        if (i >= 0)
            return kFirstProperty + i;
        // A handle is a position in m_names, so names may only be appended; removing or sorting
        // them would make compiled expressions read another property. The first name gets
        // 268435472, the second one more.
        m_names.append(n);
        return kFirstProperty + int(m_names.size()) - 1;
    }
    xb::Value variableValue(int h) const override
    {
        if (h == kPageNo)
            return xb::Value::integer(pageNo);
        if (h == kAggValue)
            return aggValue;
        if (h >= kFirstProperty && h - kFirstProperty < m_names.size())
            return m_props->property(m_names.at(h - kFirstProperty));
        return m_base.variableValue(h);
    }

    int pageNo = 1;
    xb::Value aggValue;

private:
    // Far above the handles the cursor's own context gives out.
    static constexpr int kPageNo = 1 << 28;
    static constexpr int kAggValue = kPageNo + 1;
    static constexpr int kFirstProperty = kPageNo + 16;
    const xb::ExprContext& m_base;
    const Properties* m_props;
    mutable QStringList m_names;
};

// The running total of one field. value is compiled only for a sum; for a count it stays invalid,
// which accumulate() tests.
struct Aggregate
{
    xb::Expr value;
    xb::Decimal sum;
    qint64 count = 0;
    void reset()
    {
        sum = xb::Decimal();
        count = 0;
    }
};

struct CompiledItem
{
    // Points into the layout, whose bands must stay unchanged while the engine lives.
    const Item* item = nullptr;
    xb::Expr text;                  // field: the shown text
    // Owned by Impl::aggregates through unique_ptr, so the address holds while that vector grows.
    Aggregate* aggregate = nullptr; // field with a sum or count
    xb::Expr aggregateText;         // the aggregate's text through the format
};

struct CompiledBand
{
    const Band* band = nullptr;
    std::vector<CompiledItem> items;
    bool hasStretch = false;
};

// One group level; the outermost has index 0 in Impl::groups. footer is null when no footer band
// matches the header. current is the key of the group being printed.
struct Group
{
    xb::Expr key;
    CompiledBand* header = nullptr;
    CompiledBand* footer = nullptr;
    xb::Value current;
};

} // namespace

struct Engine::Impl
{
    const Layout& layout;
    xb::Cursor& cursor;
    RunOptions options;
    QString folder;
    ReportContext ctx;
    std::vector<std::unique_ptr<Aggregate>> aggregates;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    CompiledBand* title = nullptr;
    CompiledBand* pageHeader = nullptr;
    CompiledBand* pageFooter = nullptr;
    CompiledBand* summary = nullptr;
    CompiledBand* detail = nullptr;
    std::vector<Group> groups;
    // Sums that start again with every page, with every group level, or never.
    std::vector<Aggregate*> pageAggs;
    std::vector<std::vector<Aggregate*>> groupAggs;

    // The page being laid out.
    Page page;
    double y = 0;
    bool pageOpen = false;
    int detailsOnPage = 0;
    PageSink* sink = nullptr;
    int pages = 0;

    Impl(const Layout& l, xb::Cursor& c, const Properties* p, const RunOptions& o, const QString& f)
        : layout(l), cursor(c), options(o), folder(f), ctx(c.context(), p)
    {
    }

    double width() const { return options.paperWidth > 0 ? options.paperWidth : layout.paper.pageWidth(); }
    double height() const { return options.paperHeight > 0 ? options.paperHeight : layout.paper.pageHeight(); }
    // The lowest y a band may reach, with the page footer at its designed height: a page 297 high
    // with a margin of 10 and a footer of 15 gives 272.
    double bottomLimit() const { return height() - layout.paper.bottom - (pageFooter ? pageFooter->band->height : 0); }

    // groupLevel is the index of the group that a header or footer belongs to, -1 for other bands.
    // The result is owned by bands and stays valid as more are added.
    CompiledBand* compile(const Band& b, int groupLevel)
    {
        auto cb = std::make_unique<CompiledBand>();
        cb->band = &b;
        for (const Item& it : b.items) {
            CompiledItem ci;
            ci.item = &it;
            // A count needs no expression. Other fields with a blank one stay uncompiled and print
            // as empty text.
            if (it.type == Item::Type::Field &&
                (!it.expression.trimmed().isEmpty() || it.aggregate == Item::Aggregate::Count)) {
                const QString fmt =
                    it.format.isEmpty() ? QString() : QStringLiteral(", ") + xb::Expr::literal(it.format);
                if (it.aggregate == Item::Aggregate::None) {
                    // arg() with two strings fills both places in one pass, so a "%2" inside the
                    // expression is left as it is.
                    ci.text = xb::Expr::compile(QStringLiteral("TRANSFORM((%1)%2)").arg(it.expression, fmt), ctx);
                } else {
                    auto agg = std::make_unique<Aggregate>();
                    if (it.aggregate == Item::Aggregate::Sum)
                        agg->value = xb::Expr::compile(it.expression, ctx);
                    ci.aggregate = agg.get();
                    ci.aggregateText = xb::Expr::compile(QStringLiteral("TRANSFORM(_aggvalue%1)").arg(fmt), ctx);
                    // Without a reset of its own, an aggregate in a group band restarts with that
                    // group, one in a page header or footer with the page, and others run through
                    // the whole report.
                    Item::Reset r = it.reset;
                    if (r == Item::Reset::Default)
                        r = groupLevel >= 0 ? Item::Reset::Group
                                            : (b.type == Band::Type::PageFooter || b.type == Band::Type::PageHeader
                                                   ? Item::Reset::Page
                                                   : Item::Reset::Report);
                    // An aggregate that enters neither list is reset only when run() begins.
                    if (r == Item::Reset::Group && groupLevel >= 0)
                        groupAggs[size_t(groupLevel)].push_back(agg.get());
                    else if (r == Item::Reset::Page)
                        pageAggs.push_back(agg.get());
                    aggregates.push_back(std::move(agg));
                }
            }
            if (it.stretch)
                cb->hasStretch = true;
            cb->items.push_back(std::move(ci));
        }
        bands.push_back(std::move(cb));
        return bands.back().get();
    }

    void compileAll()
    {
        const auto headers = layout.bandsOf(Band::Type::GroupHeader);
        // Sized first, because compile() adds to the entry of its group level.
        groupAggs.resize(size_t(headers.size()));
        for (int i = 0; i < headers.size(); ++i) {
            Group g;
            g.key = xb::Expr::compile(headers[i]->expression, ctx);
            g.header = compile(*headers[i], i);
            // Footers find their header by the expression's text, ignoring case and outer blanks.
            // If several match, the last is printed; one that matches no header is not compiled.
            for (const Band* f : layout.bandsOf(Band::Type::GroupFooter))
                if (f->expression.trimmed().compare(headers[i]->expression.trimmed(), Qt::CaseInsensitive) == 0)
                    g.footer = compile(*f, i);
            groups.push_back(std::move(g));
        }
        for (const Band& b : layout.bands) {
            switch (b.type) {
            case Band::Type::Title: title = compile(b, -1); break;
            case Band::Type::PageHeader: pageHeader = compile(b, -1); break;
            case Band::Type::PageFooter: pageFooter = compile(b, -1); break;
            case Band::Type::Summary: summary = compile(b, -1); break;
            case Band::Type::Detail:
                if (!detail)
                    detail = compile(b, -1);
                break;
            case Band::Type::GroupHeader:
            case Band::Type::GroupFooter: break;
            }
        }
    }

    QString itemText(const CompiledItem& ci)
    {
        const Item& it = *ci.item;
        if (it.type == Item::Type::Text)
            return it.text;
        if (ci.aggregate) {
            // Aggregates share this one variable, so it must be set right before the evaluation.
            ctx.aggValue = it.aggregate == Item::Aggregate::Count
                               ? xb::Value(xb::Decimal::fromMantissa(ci.aggregate->count, 0))
                               : xb::Value(ci.aggregate->sum);
            return valueText(ci.aggregateText.eval(ctx));
        }
        return ci.text.isValid() ? valueText(ci.text.eval(ctx)) : QString();
    }

    // The band's items laid at the top `top`; returns the band's height (grown by stretching).
    // A stretched text pushes down the items that start below it and share its columns, so a
    // long text never runs into what follows it.
    double layBand(const CompiledBand& cb, double top, std::vector<PageItem>* out)
    {
        const double left = layout.paper.left;
        // out may already hold other items of the page; this band's items follow from here in the
        // order of cb.items, which the second pass relies on.
        const size_t first = out->size();
        std::vector<double> growth(cb.items.size(), 0.0);
        for (size_t k = 0; k < cb.items.size(); ++k) {
            const CompiledItem& ci = cb.items[k];
            const Item& it = *ci.item;
            PageItem pi;
            pi.rect = QRectF(left + it.x, top + it.y, it.width, it.height);
            pi.pen = it.pen;
            switch (it.type) {
            case Item::Type::Line: pi.kind = PageItem::Kind::Line; break;
            case Item::Type::Box: pi.kind = PageItem::Kind::Box; break;
            case Item::Type::Picture:
                pi.kind = PageItem::Kind::Picture;
                pi.picture = QDir::isRelativePath(it.picture) && !folder.isEmpty() ? QDir(folder).filePath(it.picture)
                                                                                   : it.picture;
                break;
            case Item::Type::Text:
            case Item::Type::Field: {
                pi.kind = PageItem::Kind::Text;
                pi.font = layout.fontOf(it);
                pi.align = it.align;
                pi.lineHeight = lineHeight(pi.font);
                const QString text = itemText(ci);
                // Text that does not stretch breaks only at its own newlines, however wide a line
                // is.
                pi.lines = it.stretch ? wrap(text, pi.font, it.width) : text.split(QLatin1Char('\n'));
                // The height needed beyond the box: 3 lines of 4.5 mm in a box of 5 mm give 8.5.
                // Spare room counts as 0, so nothing moves up.
                if (it.stretch)
                    growth[k] = std::max(0.0, pi.lines.size() * pi.lineHeight - it.height);
                break;
            }
            }
            out->push_back(std::move(pi));
        }
        double bottom = cb.band->height;
        if (!cb.hasStretch)
            return bottom;
        // Top to bottom, each item goes down as far as the lowest item above it in its columns
        // went down and grew, so a push carries on through everything below.
        std::vector<size_t> order(cb.items.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        // Sorted by top, an item's shift is final before the items below it use it.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return cb.items[a].item->y < cb.items[b].item->y; });
        std::vector<double> shift(cb.items.size(), 0.0);
        for (size_t oj = 0; oj < order.size(); ++oj) {
            const size_t j = order[oj];
            const Item& o = *cb.items[j].item;
            for (size_t ok = 0; ok < oj; ++ok) {
                const size_t k = order[ok];
                const Item& s = *cb.items[k].item;
                // The tolerance lets an item starting exactly at another's lower edge count as
                // below despite rounding. Columns that merely touch are not shared.
                const bool below = o.y >= s.y + s.height - 1e-6;
                const bool sameColumns = o.x < s.x + s.width && o.x + o.width > s.x;
                // Example: items 5 mm high at 0, 5 and 10 in one column. If the first grows by 8.5
                // and the second by 2, the second moves by 8.5 and the third by 10.5.
                if (below && sameColumns)
                    shift[j] = std::max(shift[j], shift[k] + growth[k]);
            }
        }
        for (size_t k = 0; k < cb.items.size(); ++k) {
            PageItem& pi = (*out)[first + k];
            pi.rect.translate(0, shift[k]);
            const Item& it = *cb.items[k].item;
            // Keeps the item's designed distance to the band's lower edge: shifted by 8.5 and
            // grown by 2, it makes a band of 15 mm 25.5 high.
            bottom = std::max(bottom, it.y + shift[k] + it.height + growth[k] + (cb.band->height - it.y - it.height));
        }
        return std::max(bottom, cb.band->height);
    }

    void startPage()
    {
        page = Page();
        page.number = ++pages;
        page.width = width();
        page.height = height();
        // Number and page totals are set before the header is laid, since its texts may show them.
        ctx.pageNo = page.number;
        y = layout.paper.top;
        pageOpen = true;
        detailsOnPage = 0;
        for (Aggregate* a : pageAggs)
            a->reset();
        if (pageHeader)
            y += layBand(*pageHeader, y, &page.items);
    }

    void endPage()
    {
        if (!pageOpen)
            return;
        // The footer's top is bottomLimit(), however short the body is. ctx.pageNo still holds
        // this page's number, because only startPage() raises it.
        if (pageFooter)
            layBand(*pageFooter, height() - layout.paper.bottom - pageFooter->band->height, &page.items);
        sink->page(page);
        page = Page();
        pageOpen = false;
    }

    // Places a band below what the page holds, on a new page when it does not fit.
    void place(const CompiledBand& cb)
    {
        if (!pageOpen)
            startPage();
        std::vector<PageItem> items;
        // Laid into a list of its own, so the result can be dropped if the band does not fit.
        double h = layBand(cb, y, &items);
        // With a limit of 272, a band of 10 mm at y 265 would end at 275 and moves on. A band
        // directly below a page header of designed height stays even if it is too high, as a new
        // page would offer no more room.
        if (y + h > bottomLimit() + 1e-6 && y > layout.paper.top + (pageHeader ? pageHeader->band->height : 0) + 1e-6) {
            endPage();
            startPage();
            // Laid again, not just moved: the new page has another number, which texts may show.
            items.clear();
            h = layBand(cb, y, &items);
        }
        for (PageItem& pi : items)
            page.items.push_back(std::move(pi));
        y += h;
    }

    // Runs once per row and apart from laying, so a band laid twice is not counted twice. A null
    // or non-numeric value leaves the sum alone, but the row still counts.
    void accumulate()
    {
        for (auto& a : aggregates) {
            ++a->count;
            if (a->value.isValid()) {
                const xb::Value v = a->value.eval(ctx);
                if (v.isNumber() && !v.isNull())
                    a->sum = a->sum + v.toDecimal();
            }
        }
    }

    // Opens the groups from level inwards. Their totals are cleared here, so the footers that show
    // them must be placed before this call.
    void groupHeadersFrom(size_t level)
    {
        for (size_t i = level; i < groups.size(); ++i) {
            for (Aggregate* a : groupAggs[i])
                a->reset();
            // startPage() sets detailsOnPage to 0, so of nested headers that both want a new page
            // only the first breaks, and the report's first group causes no empty page.
            if (groups[i].header->band->newPage && pageOpen && detailsOnPage > 0) {
                endPage();
                startPage();
            }
            place(*groups[i].header);
        }
    }

    void groupFootersDownTo(size_t level)
    {
        // Innermost first. Comparing before the decrement lets the unsigned index stop correctly
        // at level 0; with 3 groups and level 1 it takes 2, then 1.
        for (size_t i = groups.size(); i-- > level;)
            if (groups[i].footer)
                place(*groups[i].footer);
    }

    int run(PageSink& s)
    {
        sink = &s;
        pages = 0;
        for (auto& a : aggregates)
            a->reset();
        const bool wasEof = cursor.eof();
        const qint64 was = cursor.recNo();
        cursor.goTop();
        // The page header is laid here and so stands above the title. Without rows the report
        // still gets its title, summary and page footer.
        startPage();
        if (title)
            place(*title);
        if (!cursor.eof()) {
            for (Group& g : groups)
                g.current = g.key.eval(ctx);
            groupHeadersFrom(0);
            for (;;) {
                if (detail) {
                    if (detail->band->newPage && detailsOnPage > 0) {
                        endPage();
                        startPage();
                    }
                    // Comes before laying, so a running total in the detail band includes its own
                    // row.
                    accumulate();
                    place(*detail);
                    ++detailsOnPage;
                } else {
                    accumulate();
                }
                cursor.skip(1);
                if (cursor.eof())
                    break;
                // groups.size() means no change; otherwise this is the outermost level whose key
                // differs. From keys (1, A) to (2, A) it is 0, so the inner group is closed and
                // reopened although its own key is equal.
                size_t changed = groups.size();
                std::vector<xb::Value> keys(groups.size());
                for (size_t i = 0; i < groups.size(); ++i) {
                    // All keys are read while the cursor is on the new row, before it steps back
                    // for the footers.
                    keys[i] = groups[i].key.eval(ctx);
                    if (changed == groups.size() && !(keys[i] == groups[i].current))
                        changed = i;
                }
                if (changed < groups.size()) {
                    // Footers show the last row of their group.
                    cursor.skip(-1);
                    groupFootersDownTo(changed);
                    cursor.skip(1);
                    for (size_t i = 0; i < groups.size(); ++i)
                        groups[i].current = keys[i];
                    groupHeadersFrom(changed);
                }
            }
            // Back from the end to the last row, whose fields the closing footers and the summary
            // read.
            cursor.skip(-1);
            groupFootersDownTo(0);
        }
        if (summary)
            place(*summary);
        endPage();
        // Returns the cursor to the caller's position. The end is reached by stepping past the
        // last row; a record number outside 1 to recordCount() is not used.
        if (wasEof)
            cursor.goBottom(), cursor.skip(1);
        else if (was > 0 && was <= cursor.recordCount())
            cursor.go(was);
        return pages;
    }
};

Engine::Engine(const Layout& layout, xb::Cursor& cursor, const Properties* properties, const RunOptions& options,
               const QString& layoutFolder)
    : d(std::make_unique<Impl>(layout, cursor, properties, options, layoutFolder))
{
    d->compileAll();
}

// Defined where Impl is complete, which unique_ptr needs to delete it.
Engine::~Engine() = default;

int Engine::run(PageSink& sink) { return d->run(sink); }
double Engine::pageWidth() const { return d->width(); }
double Engine::pageHeight() const { return d->height(); }

double Engine::lineHeight(const FontSpec& font)
{
    return QFontMetricsF(qfont(font), const_cast<QPaintDevice*>(measureDevice())).lineSpacing() / kPxPerMm;
}

// Fills lines with words as long as they fit. There is at least one line, an empty one for empty
// text, so an empty stretching field still needs a line's height.
QStringList Engine::wrap(const QString& text, const FontSpec& font, double widthMm)
{
    const QFontMetricsF fm(qfont(font), const_cast<QPaintDevice*>(measureDevice()));
    const double maxPx = widthMm * kPxPerMm;
    QStringList out;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        const QStringList words = para.split(QLatin1Char(' '));
        QString line;
        for (QString word : words) {
            QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // Two blanks in a row yield an empty word, and joining it restores the blank, so "a
            // b" keeps both. At the start of a line there is nothing to join to, and such blanks
            // vanish.
            if (fm.horizontalAdvance(candidate) <= maxPx || (line.isEmpty() && word.isEmpty())) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out.append(line);
            // A word wider than the box is broken where it no longer fits.
            while (fm.horizontalAdvance(word) > maxPx && word.size() > 1) {
                // At least one character is taken, so the loop ends even if a single one is wider
                // than the box.
                int n = 1;
                while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= maxPx)
                    ++n;
                out.append(word.left(n));
                word = word.mid(n);
            }
            // The rest of a broken word opens the next line, where following words may join it.
            line = word;
        }
        out.append(line);
    }
    return out;
}

std::vector<Page> renderPages(const Layout& layout, xb::Cursor& cursor, const Properties* properties,
                              const RunOptions& options)
{
    PageCollector c;
    Engine(layout, cursor, properties, options).run(c);
    return std::move(c.pages);
}

QStringList Page::texts() const
{
    std::vector<const PageItem*> t;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text)
            t.push_back(&i);
    std::stable_sort(t.begin(), t.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    // One entry per text item, with its lines joined by newlines.
    QStringList out;
    for (const PageItem* i : t)
        out.append(i->lines.join(QLatin1Char('\n')));
    return out;
}

} // namespace report
