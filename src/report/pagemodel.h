// The page model: what the band engine lays out and every output renders. Positions are
// millimetres from the top left corner of the page; fonts are points.
#pragma once

#include "report/layout.h"

#include <QRectF>
#include <QStringList>
#include <vector>

namespace report {

struct PageItem
{
    enum class Kind
    {
        Text,
        Line,
        Box,
        Picture
    };
    Kind kind = Kind::Text;
    // Text: the box the lines start in (they may run below it only when the item stretched).
    // Line: from the top left to the bottom right corner (a height of 0 is a horizontal line).
    QRectF rect;
    QStringList lines;
    double lineHeight = 0; // mm between two baselines of the text
    FontSpec font;
    Item::Align align = Item::Align::Left;
    double pen = 0.3;
    QString picture; // full path
};

struct Page
{
    int number = 1;
    double width = 210, height = 297;
    std::vector<PageItem> items;

    // The text of every text item in reading order (top to bottom, then left to right), for
    // outputs that have no positions and for tests.
    QStringList texts() const;
};

// Receives the pages one by one as the engine completes them, so that a long report is never
// held whole in memory.
class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual void page(const Page& page) = 0;
};

// Keeps every page (the preview, tests).
class PageCollector : public PageSink
{
public:
    void page(const Page& page) override { pages.push_back(page); }
    std::vector<Page> pages;
};

} // namespace report
