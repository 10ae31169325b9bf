// b_seekgrid: a sortable grid with a seek box under it. Typing the beginning of a value into a
// column that has a tag sorts the grid ascending by it, opens the seek box with the typed
// character, and every further keystroke moves the grid to the first record whose key begins with
// the text, else to the next greater key, else to the end. Leaving the box closes it and gives the
// focus to nextcontrol. Ctrl+Enter in the grid clicks nextcontrol.
#pragma once

#include "b_grid.h"

#include "formbase/controls/anchoring.h"
#include "formbase/controls/basecontrols.h"

#include <QPointer>

class QAbstractButton;

namespace formbase {

class b_seekgrid : public b_container, public Resizable
{
    Q_OBJECT
public:
    explicit b_seekgrid(QWidget* parent = nullptr);

    b_grid* grdNavigace;
    b_textbox* txtSeekBox;

    QPointer<QWidget> nextcontrol;
    int offset_x = 0;
    int offset_y = 0;
    bool vyh = false;
    QString confirm;
    bool resizedValue = false;

    // The key as the runtime codes it, and the shift state (1 Shift, 2 Ctrl, 4 Alt).
    static int keyCode(const QKeyEvent* e);
    static int shiftState(const QKeyEvent* e);

    // The key-press handler of a column; true when the key was taken (the grid must not see it).
    bool seekingrid(int keyCode, int shift, int column);
    void defaultdblclick();
    bool isSeeking() const { return txtSeekBox->isVisible(); }

    void recordOffsets();
    void setResized(bool value) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void seekText(const QString& text);
    void closeSeekBox();
    void layoutChildren();

    int m_seekColumn = -1;
    bool m_dateSeek = false;
    bool m_recorded = false;
};

} // namespace formbase
