/*
 * Both classes answer size questions from their items' hints and decide the arrangement from the
 * width they are given. In FlowLayout, heightForWidth and setGeometry run the same pass, place, so
 * the height promised to the parent is the height the items then take. ReflowBox leaves the
 * placing to a QBoxLayout and only turns its direction on a resize, then reports the changed
 * minimum size upwards.
 */
#include "flowlayout.h"

#include <QResizeEvent>

#include <algorithm>

namespace formbase {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, not the widgets in them; those belong to their parent widget. The
    // loop ends when takeAt gives nullptr.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

// QList::value gives nullptr outside the list, which is how Qt's walks over a layout find its end.
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else may wrap.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes between items only: widths 90 and 100 with spacing 6 give 196.
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // right() is x + width - 1, hence the + 1. In a width of 200 with spacing 6, items of 90
        // and 100 end at 196 and share a line; a third of 50 would start at 202 and wraps. The
        // first item of a line never wraps, however wide, so no empty line arises.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y began below the top margin, so the result holds both margins; with no visible items it is
    // just their sum.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

ReflowBox::ReflowBox(QWidget* parent) : QWidget(parent), m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_box->setContentsMargins(0, 0, 0, 0);
}

void ReflowBox::addWidget(QWidget* w, int stretch) { m_box->addWidget(w, stretch); }

int ReflowBox::sideBySideWidth() const
{
    int width = 0;
    for (int i = 0; i < m_box->count(); ++i)
        if (QWidget* w = m_box->itemAt(i)->widget())
            width += (width > 0 ? m_box->spacing() : 0) + w->minimumSizeHint().width();
    return width;
}

QSize ReflowBox::minimumSizeHint() const
{
    // The narrowest form: one under the other.
    QSize size;
    int height = 0;
    for (int i = 0; i < m_box->count(); ++i) {
        if (QWidget* w = m_box->itemAt(i)->widget()) {
            size = size.expandedTo(w->minimumSizeHint());
            height += (height > 0 ? m_box->spacing() : 0) + w->minimumSizeHint().height();
        }
    }
    // The width stays that of the widest widget even side by side, so a parent can shrink the box
    // far enough for it to turn.
    return QSize(size.width(), isSideBySide() ? size.height() : height);
}

void ReflowBox::resizeEvent(QResizeEvent* e)
{
    // The threshold does not depend on the present direction, so turning cannot set off a turn
    // back: two widgets of 300 with spacing 6 stand side by side from 606 on.
    const auto direction = e->size().width() >= sideBySideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != m_box->direction()) {
        m_box->setDirection(direction);
        // The minimum height differs between the two directions, so the parent layout has to ask
        // for it again.
        updateGeometry();
    }
    QWidget::resizeEvent(e);
}

} // namespace formbase
