// The base controls every form places: one class per kind of control of the toolkit, named b_ and
// the kind, and the anchored variants br_. What they add: right clicks go up the chain of
// containers to the form; bound controls read and write their field through the form; a text box
// shows "< ??? >" for a null value; a combo box keeps its text in the form's oldhodnota when it
// gets the focus and answers a record lock itself; an anchored control keeps its distance to the
// right or bottom edge of its form (offsettype) when the form broadcasts Resized.
#pragma once

#include "anchoring.h"
#include "rightclick.h"

#include "formbase/baseform.h"
#include "formbase/errorguard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace formbase {

class FieldMask;

// The text a text box shows for a null value.
QString nullText();

// Confirmation of input: while it is off, a text box with an input mask that the user has typed
// full moves the focus on to the next control. The controls read the application's setting unless
// a caller switched it (the seek box does while it is open).
bool confirmInput();
void setConfirmInput(bool on);
// "ON" or "OFF", as the application keeps the setting.
QString confirmText();

// The binding every bound control shares: "alias.field" or "field" of the selected alias.
class FieldBinding : public BoundControl
{
public:
    QString controlSource() const override { return m_source; }
    void setControlSource(const QString& source) { m_source = source; }

protected:
    // The form the control lives in (nullptr outside a form).
    baseform* form(const QWidget* self) const { return baseform::formOf(self); }
    xb::Value fieldValue(const QWidget* self) const;
    // Writes through the form's guard; true when the field now holds the value.
    bool writeField(const QWidget* self, const xb::Value& v) const;
    const xb::SessionSettings* settings(const QWidget* self) const;

    QString m_source;
};

// Right-click forwarding for a widget class: the toolkit's context-menu event and RightClick
// both pass the click to the container.
#define MORVADEL_RIGHTCLICK_FORWARDING                                                                                 \
public:                                                                                                                \
    void RightClick(int row = -1, int column = -1) override                                                            \
    {                                                                                                                  \
        if (row < 0 || column < 0) {                                                                                   \
            const QPoint cell = formCharCellAtPointer(this);                                                           \
            row = cell.x();                                                                                            \
            column = cell.y();                                                                                         \
        }                                                                                                              \
        forwardRightClick(this, row, column);                                                                          \
    }                                                                                                                  \
                                                                                                                       \
protected:                                                                                                             \
    void contextMenuEvent(QContextMenuEvent* e) override                                                               \
    {                                                                                                                  \
        const QPoint cell = formCharCell(formWidgetOf(this), e->globalPos());                                          \
        e->accept();                                                                                                   \
        RightClick(cell.x(), cell.y());                                                                                \
    }                                                                                                                  \
                                                                                                                       \
private:

class b_label : public QLabel, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_label(const QString& text = {}, QWidget* parent = nullptr) : QLabel(text, parent) {}
};

class b_textbox : public QLineEdit, public FieldBinding, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_textbox(QWidget* parent = nullptr);

    // The value shown: the field's when bound, else the one set by code.
    xb::Value value() const { return m_value; }
    void setValue(const xb::Value& v);

    void refreshValue() override;
    xb::Value pendingValue() const override;

    // An input mask of the forms (fieldmask.h): typing and pasting take only what it allows. A
    // date field takes dateMask() by itself and shows its places.
    void setMask(const QString& mask);
    QString mask() const;

    // The clipboard's first line, character by character as if typed: what fits goes in.
    void pasteFitting();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void commit();
    void showValue(const xb::Value& v);
    void useDateMask(bool on);

    xb::Value m_value;
    QString m_shown;
    FieldMask* m_mask = nullptr;
    bool m_dateMask = false;
    bool m_committing = false;
};

class b_editbox : public QPlainTextEdit, public FieldBinding, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_editbox(QWidget* parent = nullptr);

    void refreshValue() override;
    xb::Value pendingValue() const override { return xb::Value(toPlainText()); }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_shown;
};

class b_combobox : public QComboBox, public FieldBinding, public RightClickHandler, public ErrorHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_combobox(QWidget* parent = nullptr);

    void refreshValue() override;
    xb::Value pendingValue() const override;

    // Record locked by another user: a warning, and an editable combo box shows again the text it
    // had when it got the focus. Any other error goes to the form's handler.
    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    void commit();
    xb::Value m_value;
};

class b_checkbox : public QCheckBox, public FieldBinding, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_checkbox(const QString& text = {}, QWidget* parent = nullptr);

    void refreshValue() override;
    xb::Value pendingValue() const override;

private:
    xb::Value m_value; // as read: a logical or a number 0/1
    bool m_refreshing = false;
};

// An option group: buttons in a frame, the value is the number of the chosen one (from 1).
class b_optiongroup : public QGroupBox, public FieldBinding, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_optiongroup(QWidget* parent = nullptr, int buttonCount = 2);

    int buttonCount() const { return int(m_buttons.size()); }
    QRadioButton* button(int i) const { return m_buttons.at(size_t(i)); }
    void setButtonCount(int n);
    int value() const; // 1-based, 0 when none is chosen
    void setValue(int v);

    void refreshValue() override;
    xb::Value pendingValue() const override;

signals:
    void valueChanged(int value);

private:
    QButtonGroup m_group;
    std::vector<QRadioButton*> m_buttons;
    bool m_refreshing = false;
    xb::Value m_like;
};

class b_spinner : public QDoubleSpinBox, public FieldBinding, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_spinner(QWidget* parent = nullptr);

    void refreshValue() override;
    xb::Value pendingValue() const override;

private:
    xb::Value m_like;
    bool m_refreshing = false;
};

class b_listbox : public QListWidget, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_listbox(QWidget* parent = nullptr) : QListWidget(parent) {}
};

class b_commandbutton : public QPushButton, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_commandbutton(const QString& text = {}, QWidget* parent = nullptr) : QPushButton(text, parent) {}
};

// A container without a border.
class b_container : public QFrame, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_container(QWidget* parent = nullptr);
};

class b_image : public QLabel, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_image(QWidget* parent = nullptr) : QLabel(parent) {}
};

class b_shape : public QFrame, public RightClickHandler
{
    Q_OBJECT
    MORVADEL_RIGHTCLICK_FORWARDING
public:
    explicit b_shape(QWidget* parent = nullptr) : QFrame(parent) { setFrameShape(QFrame::Box); }
};

class b_pageframe;

// The first and second pages of a page frame: their right clicks go to the frame.
class b_page : public QWidget, public RightClickHandler
{
    Q_OBJECT
public:
    b_page(b_pageframe* frame, QWidget* parent = nullptr);
    void RightClick(int row = -1, int column = -1) override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    b_pageframe* m_frame;
};

// A page frame with two pages, the first active. A right click on it goes straight to the form,
// marked (the form's levelrightclick = 1) as coming through a page frame.
class b_pageframe : public QTabWidget, public RightClickHandler
{
    Q_OBJECT
public:
    explicit b_pageframe(QWidget* parent = nullptr);

    // Pages from the third on are plain: they take right clicks without passing them on.
    QWidget* addPage(const QString& caption);
    QWidget* page(int i) const { return widget(i); }

    void RightClick(int row = -1, int column = -1) override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// The anchored variant of a control: records its distances to the form's right and bottom edges
// when it is polished (the form still has its designed size), or when recordOffsets is called,
// and moves by offsettype when Resized is assigned. Its size never changes.
template <class Base>
class Anchored : public Base, public Resizable
{
public:
    using Base::Base;

    Anchor anchor;
    bool resizedValue = false;

    int offsettype() const { return anchor.offsettype; }
    void setOffsettype(int type) { anchor.offsettype = type; }
    int offset_x() const { return anchor.offset_x; }
    int offset_y() const { return anchor.offset_y; }

    void recordOffsets()
    {
        if (QWidget* f = formWidgetOf(this); f && f != this) {
            anchor.record(f->size(), this->pos());
            m_recorded = true;
        }
    }
    void setResized(bool value) override
    {
        resizedValue = value;
        if (QWidget* f = formWidgetOf(this); f && f != this)
            this->move(anchor.place(f->size(), this->pos()));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Polish && !m_recorded)
            recordOffsets();
        return Base::event(e);
    }

private:
    bool m_recorded = false;
};

class br_commandbutton : public Anchored<b_commandbutton>
{
    Q_OBJECT
public:
    explicit br_commandbutton(const QString& text = {}, QWidget* parent = nullptr) : Anchored(text, parent) {}
};

class br_checkbox : public Anchored<b_checkbox>
{
    Q_OBJECT
public:
    explicit br_checkbox(const QString& text = {}, QWidget* parent = nullptr) : Anchored(text, parent) {}
};

class br_image : public Anchored<b_image>
{
    Q_OBJECT
public:
    explicit br_image(QWidget* parent = nullptr) : Anchored(parent) {}
};

class br_optiongroup : public Anchored<b_optiongroup>
{
    Q_OBJECT
public:
    explicit br_optiongroup(QWidget* parent = nullptr, int buttonCount = 2) : Anchored(parent, buttonCount) {}
};

class br_shape : public Anchored<b_shape>
{
    Q_OBJECT
public:
    explicit br_shape(QWidget* parent = nullptr) : Anchored(parent) {}
};

} // namespace formbase
