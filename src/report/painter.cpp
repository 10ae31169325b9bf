#include "painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace report {

namespace {

QFont qfont(const FontSpec& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.size > 0 ? f.size : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

} // namespace

void paintPage(QPainter& p, const Page& page, double s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem& it : page.items) {
        const QRectF r(it.rect.left() * s, it.rect.top() * s, it.rect.width() * s, it.rect.height() * s);
        switch (it.kind) {
        case PageItem::Kind::Text: {
            const QFont font = qfont(it.font);
            p.setFont(font);
            p.setPen(Qt::black);
            const QFontMetricsF fm(font, p.device());
            const double step = it.lineHeight * s;
            double base = r.top() + fm.ascent();
            for (const QString& line : it.lines) {
                double x = r.left();
                if (it.align != Item::Align::Left) {
                    const double w = fm.horizontalAdvance(line);
                    x = it.align == Item::Align::Right ? r.right() - w : r.left() + (r.width() - w) / 2;
                }
                p.drawText(QPointF(x, base), line);
                base += step;
            }
            break;
        }
        case PageItem::Kind::Line:
            p.setPen(QPen(Qt::black, std::max(1.0, it.pen * s)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PageItem::Kind::Box:
            p.setPen(QPen(Qt::black, std::max(1.0, it.pen * s)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        case PageItem::Kind::Picture: {
            const QImage img(it.picture);
            if (!img.isNull())
                p.drawImage(r, img);
            break;
        }
        }
    }
    p.restore();
}

PainterSink::PainterSink(QPagedPaintDevice& device) : m_device(device) {}
PainterSink::~PainterSink() { finish(); }

namespace {

void setPage(QPagedPaintDevice& device, double w, double h)
{
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    const QPageLayout::Orientation o = w > h ? QPageLayout::Landscape : QPageLayout::Portrait;
    device.setPageLayout(QPageLayout(size, o, QMarginsF(0, 0, 0, 0)));
}

} // namespace

bool PainterSink::begin(double w, double h)
{
    if (m_painter)
        return true;
    if (m_failed)
        return false;
    setPage(m_device, w, h);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_device)) {
        // A printer that cannot be opened: nothing is drawn onto it.
        m_painter.reset();
        m_failed = true;
        return false;
    }
    m_fresh = true;
    return true;
}

bool PainterSink::next(double w, double h)
{
    if (!m_painter) {
        if (!begin(w, h))
            return false;
    } else if (!m_fresh) {
        setPage(m_device, w, h);
        m_device.newPage();
    }
    m_fresh = false;
    ++m_pages;
    return true;
}

void PainterSink::page(const Page& page)
{
    if (!next(page.width, page.height))
        return;
    const double pxPerMm = m_device.logicalDpiX() / 25.4;
    paintPage(*m_painter, page, pxPerMm);
}

void PainterSink::blankPage(double w, double h) { next(w, h); }

bool PainterSink::finish()
{
    if (!m_painter)
        return !m_failed;
    const bool ok = m_painter->end();
    m_painter.reset();
    return ok;
}

} // namespace report
