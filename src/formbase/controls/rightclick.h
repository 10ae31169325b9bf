// A right click travels from the control up the chain of its containers to the form, carrying the
// form's character row and column at the pointer. A container of the toolkit's own (a toolbar,
// the main window, a page of a page frame beyond the second) takes the click and ends the chain.
#pragma once

#include <QPoint>

class QWidget;

namespace formbase {

class RightClickHandler
{
public:
    virtual ~RightClickHandler() = default;
    // Row and column -1: take them from the mouse position.
    virtual void RightClick(int row = -1, int column = -1) = 0;
};

// The widget a control counts as its form: the nearest dialog among its ancestors (every form of
// the program is one), else its window.
QWidget* formWidgetOf(const QWidget* widget);
// The form's character row and column (its font's line height and average character width) at
// a global position.
QPoint formCharCell(const QWidget* form, QPoint globalPos);
QPoint formCharCellAtPointer(const QWidget* control);

// Calls the right-click handler of the control's container: the nearest ancestor that has one,
// or the form's own handler. Nothing happens when a container that takes clicks comes first.
void forwardRightClick(const QWidget* control, int row, int column);
// The form's handler: a form that implements RightClickHandler answers itself, any other form
// gets a context-menu event (the base form discards pending keystrokes and offers no menu).
void formRightClick(QWidget* form, int row, int column);
// Marks a container of the toolkit's own that takes a right click without passing it on.
void setTakesRightClick(QWidget* container);

} // namespace formbase
