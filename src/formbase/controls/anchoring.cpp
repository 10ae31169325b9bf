/*
 * Keeps controls at fixed distances from their form's right and bottom edges: record stores the
 * distances at the designed size, and place or size later turns them into a position or extent.
 */
#include "anchoring.h"

#include "rightclick.h"
#include "screenlock.h"

#include <QPointer>
#include <QWidget>

namespace formbase {

void broadcastResized(QWidget* form)
{
    if (!form)
        return;
    ScreenLock lock(form);
    // Outer controls first: a container that re-lays itself is in place before its children.
    const auto children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        QPointer<QWidget> alive = w;
        if (auto* r = dynamic_cast<Resizable*>(w); r && alive)
            r->setResized(true);
    }
}

void Anchor::record(QSize form, QPoint topLeft)
{
    offset_x = form.width() - topLeft.x();
    offset_y = form.height() - topLeft.y();
}

QPoint Anchor::place(QSize form, QPoint topLeft) const
{
    // Recorded at left 540 in a form 640 wide, offset_x is 100, so at width 800 the left becomes
    // 700. An axis that is not anchored keeps the coordinate passed in.
    QPoint p = topLeft;
    if (offsettype == 1 || offsettype == 3)
        p.setX(form.width() - offset_x);
    if (offsettype == 2 || offsettype == 3)
        p.setY(form.height() - offset_y);
    return p;
}

void Fill::record(QSize form, const QRect& g)
{
    offset_x = form.width() - (g.x() + g.width());
    offset_y = form.height() - (g.y() + g.height());
}

QSize Fill::size(QSize form, QPoint topLeft) const
{
    return {form.width() - (topLeft.x() + offset_x), form.height() - (topLeft.y() + offset_y)};
}

} // namespace formbase
