// Anchoring: controls that keep their distance to the right or bottom edge of their form when the
// form is resized, and the broadcast by which a form re-lays them. The arithmetic works on the
// control's own left and top (in its container) against the form's width and height, and the
// distances are those the control had when the form still had its designed size.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace formbase {

// A control that re-lays itself when its form assigns Resized.
class Resizable
{
public:
    virtual ~Resizable() = default;
    virtual void setResized(bool value) = 0;
};

// Assigns Resized to every control of the form at every depth, with the form's screen updates
// suspended.
void broadcastResized(QWidget* form);

// offsettype 0 stays, 1 keeps its distance to the right edge, 2 to the bottom edge, 3 both.
struct Anchor
{
    int offsettype = 0;
    int offset_x = 0; // form width - left
    int offset_y = 0; // form height - top

    void record(QSize form, QPoint topLeft);
    QPoint place(QSize form, QPoint topLeft) const;
};

// A control that fills its form to the right and bottom edges less the margins it had.
struct Fill
{
    int offset_x = 0; // form width - (left + width)
    int offset_y = 0; // form height - (top + height)

    void record(QSize form, const QRect& geometry);
    QSize size(QSize form, QPoint topLeft) const;
};

} // namespace formbase
