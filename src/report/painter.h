// Drawing the page model with a QPainter: the PDF writer, the preview's page images and (in the
// print dialog) the printer all draw through here, so they show the same page.
#pragma once

#include "report/pagemodel.h"

#include <QString>
#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace report {

// Draws a page; the painter's device maps `pxPerMm` device pixels to a millimetre.
void paintPage(QPainter& painter, const Page& page, double pxPerMm);

// Pages drawn one after another onto a paged device (a PDF writer, a printer), each with its own
// page size; a page is drawn and forgotten at once.
class PainterSink : public PageSink
{
public:
    explicit PainterSink(QPagedPaintDevice& device);
    ~PainterSink() override;
    // Opens the device with the first page's size; false when it cannot be opened (no printer),
    // and then every page is dropped. The first page otherwise opens it.
    bool begin(double widthMm, double heightMm);
    void page(const Page& page) override;
    // A page without content (form feeds of the printer).
    void blankPage(double widthMm, double heightMm);
    // Ends the painting; false when the device failed or never opened.
    bool finish();
    int pageCount() const { return m_pages; }

private:
    bool next(double widthMm, double heightMm);
    QPagedPaintDevice& m_device;
    std::unique_ptr<QPainter> m_painter;
    int m_pages = 0;
    bool m_failed = false;
    bool m_fresh = false; // opened, its first page not drawn yet
};

} // namespace report
