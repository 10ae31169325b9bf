/*
 * Finds the form a widget belongs to, turns pointer positions into its character cells and hands a
 * right click up the containers. forwardRightClick makes a single hop: the handler it reaches
 * decides whether the click travels further.
 */
#include "rightclick.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

namespace formbase {

namespace {
const char* const kTakesRightClick = "morvadelTakesRightClick";
}

QWidget* formWidgetOf(const QWidget* widget)
{
    // The search starts at the widget itself, so a dialog is its own form.
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (qobject_cast<QDialog*>(w))
            return w;
    return widget ? widget->window() : nullptr;
}

QPoint formCharCell(const QWidget* form, QPoint globalPos)
{
    if (!form)
        return {0, 0};
    const QPoint local = form->mapFromGlobal(globalPos);
    const QFontMetrics fm(form->font());
    // At least 1, since both sizes are divisors below.
    const int h = std::max(1, fm.height());
    const int w = std::max(1, fm.averageCharWidth());
    // The row is in x() and the column in y(): local (50, 33) with cells 8 wide and 16 high gives
    // {2, 6}.
    return {local.y() / h, local.x() / w};
}

QPoint formCharCellAtPointer(const QWidget* control) { return formCharCell(formWidgetOf(control), QCursor::pos()); }

void setTakesRightClick(QWidget* container) { container->setProperty(kTakesRightClick, true); }

void formRightClick(QWidget* form, int row, int column)
{
    if (!form)
        return;
    if (auto* h = dynamic_cast<RightClickHandler*>(form)) {
        h->RightClick(row, column);
        return;
    }
    QContextMenuEvent e(QContextMenuEvent::Other, QPoint(column, row), form->mapToGlobal(QPoint(column, row)));
    QCoreApplication::sendEvent(form, &e);
}

void forwardRightClick(const QWidget* control, int row, int column)
{
    QWidget* form = formWidgetOf(control);
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        // Tested before the other cases, so a form without a handler still gets its event, and a
        // main window that is itself the form is not taken for a container that ends the chain.
        if (w == form) {
            formRightClick(form, row, column);
            return;
        }
        if (auto* h = dynamic_cast<RightClickHandler*>(w)) {
            h->RightClick(row, column);
            return;
        }
        if (w->property(kTakesRightClick).toBool() || qobject_cast<QToolBar*>(w) || qobject_cast<QMainWindow*>(w))
            return;
    }
}

} // namespace formbase
