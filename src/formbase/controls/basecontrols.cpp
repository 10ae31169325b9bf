/*
 * Ties edit controls to table fields through their form: refreshValue reads the field named by
 * m_source, and a user's change is converted to the field's type and written back, in most
 * controls followed by a refresh that shows what the field now holds. The remembered text or the
 * m_refreshing flag tells a user's edit from the control's own update. The combo box writes under
 * its own guard to answer a locked record itself. The page frame and its pages pass right clicks
 * on to the form.
 */
#include "basecontrols.h"
#include "xbase/utf8.h"

#include "fieldmask.h"
#include "valuetext.h"

#include "frame/application.h"
#include "frame/messages.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <optional>

namespace formbase {

namespace {
// Empty until setConfirmInput is called; from then on it overrides the application's setting.
std::optional<bool> g_confirm;

using ::xb::u;
} // namespace

QString nullText() { return QStringLiteral("< ??? >"); }

bool confirmInput()
{
    if (g_confirm)
        return *g_confirm;
    // Without an application object confirmation is off. Case and surrounding blanks do not
    // matter, so " on " counts as ON.
    return frame::oApp &&
           frame::oApp->settings.environment.cconfirm.trimmed().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

void setConfirmInput(bool on) { g_confirm = on; }

QString confirmText() { return confirmInput() ? QStringLiteral("ON") : QStringLiteral("OFF"); }

// --- binding ---------------------------------------------------------------------------------------

xb::Value FieldBinding::fieldValue(const QWidget* self) const
{
    baseform* f = form(self);
    // A missing form or source reads as null, which the caller cannot tell from a field that holds
    // null.
    if (!f || m_source.isEmpty())
        return xb::Value::null();
    return f->boundValue(m_source);
}

bool FieldBinding::writeField(const QWidget* self, const xb::Value& v) const
{
    baseform* f = form(self);
    if (!f || m_source.isEmpty())
        return false;
    return f->writeBound(m_source, v);
}

const xb::SessionSettings* FieldBinding::settings(const QWidget* self) const
{
    baseform* f = form(self);
    // Null when the control is on no form, so callers have to cope without settings.
    return f ? &f->session().settings() : nullptr;
}

// --- b_textbox -------------------------------------------------------------------------------------

b_textbox::b_textbox(QWidget* parent) : QLineEdit(parent)
{
    // Qt sends editingFinished on Enter and again when the focus leaves; commit compares with
    // m_shown, so the second one finds nothing to do.
    connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
}

void b_textbox::useDateMask(bool on)
{
    // Setting an input mask makes Qt rebuild the text, so nothing is touched while the mode stays
    // the same.
    if (on == m_dateMask)
        return;
    m_dateMask = on;
    // Qt's "0" is an optional digit: a half-typed date still leaves the field, to be told why.
    setInputMask(on ? QStringLiteral("00.00.0000") : QString());
}

void b_textbox::showValue(const xb::Value& v)
{
    m_value = v;
    const xb::SessionSettings* s = settings(this);
    // The date mask fits only dates shown with dots and a four-digit year, which is also assumed
    // without settings. A null date gets no mask, as the null text would not fit it.
    useDateMask(!v.isNull() && v.type() == xb::Value::Type::Date && !m_mask &&
                (!s || (s->century && s->dateMark == QLatin1Char('.'))));
    if (m_mask)
        m_mask->setNumeric(v.isNumber());
    QString shown = v.isNull() ? nullText() : valueText(v, s);
    // The field pads a text with blanks; shown without them, typing goes where the text ends.
    if (!v.isNull() && v.type() == xb::Value::Type::Character) {
        while (!shown.isEmpty() && shown.back() == QLatin1Char(' '))
            shown.chop(1);
    }
    setText(shown);
    // Read back instead of copied from shown: a mask or the length limit may alter the text, and
    // an untouched control would then look edited.
    m_shown = text();
}

void b_textbox::setValue(const xb::Value& v) { showValue(v); }

void b_textbox::refreshValue()
{
    if (m_source.isEmpty())
        return;
    // A text field takes no more than its width: nothing typed is cut off unseen on saving.
    if (baseform* f = form(this); f && !m_mask) {
        int field = -1;
        if (xb::Cursor* c = f->boundCursor(m_source, &field); c && field >= 0) {
            const xb::FieldDef& def = c->field(field);
            if (def.type == 'C' && def.width > 0)
                setMaxLength(def.width);
        }
    }
    showValue(fieldValue(this));
}

void b_textbox::setMask(const QString& mask)
{
    if (!m_mask) {
        // The validator is created once; later calls only give it another mask.
        m_mask = new FieldMask(mask, this);
        setValidator(m_mask);
    }
    m_mask->setMask(mask);
    // The date mask has to go first, because Qt takes the length from an input mask while one is
    // set.
    useDateMask(false);
    setMaxLength(mask.size());
    m_mask->setNumeric(m_value.isNumber());
}

QString b_textbox::mask() const
{
    if (m_mask)
        return m_mask->mask();
    return m_dateMask ? dateMask() : QString();
}

xb::Value b_textbox::pendingValue() const
{
    // Untouched text returns the stored value itself, so nothing is lost by going through text and
    // the null text is never parsed.
    if (text() == m_shown)
        return m_value;
    if (auto v = valueFromText(text(), m_value))
        return *v;
    // Text that does not convert yields the old value, so the caller gets no sign of the failure.
    return m_value;
}

void b_textbox::commit()
{
    // The message box below takes the focus, which sends editingFinished again; m_committing stops
    // a second box.
    if (text() == m_shown || m_committing)
        return;
    const auto v = valueFromText(text(), m_value);
    if (!v) {
        frame::Messages::beep();
        const auto t = m_value.type();
        // Other types simply return to the last text shown.
        if (t != xb::Value::Type::Date && t != xb::Value::Type::DateTime) {
            setText(m_shown);
            return;
        }
        // A date that does not exist: said so, and the text stays to be mended.
        m_committing = true;
        frame::Messages::box(u("Neplatné datum."), frame::Buttons::Ok, frame::Icon::Warning, u("Chyba"));
        m_committing = false;
        QPointer<b_textbox> self(this);
        // The focus is still moving while this runs, so it is claimed back on the next turn of the
        // event loop, and only if the control is still visible.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    // An unbound control keeps the value itself; the new text becomes the one later edits are
    // compared with.
    if (m_source.isEmpty()) {
        m_value = *v;
        m_shown = text();
        return;
    }
    writeField(this, *v);
    // Reading back shows what the field really holds: its own form of the value, or the old one if
    // the write was refused.
    refreshValue();
}

void b_textbox::pasteFitting()
{
    if (isReadOnly())
        return;
    QString clip = QGuiApplication::clipboard()->text();
    const qsizetype end = clip.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    // Only the first line is used: "12", a line break and "34" paste as "12".
    if (end >= 0)
        clip.truncate(end);
    // Each character as typing would take it: one that does not fit is left out.
    for (QChar ch : clip)
        insert(QString(ch));
}

void b_textbox::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // A click past what is filled in a masked field puts the cursor where typing goes on, not
    // among the empty places.
    if (inputMask().isEmpty() || hasSelectedText())
        return;
    const QString shown = displayText();
    int end = int(shown.size());
    // Trailing blanks and separators are skipped: "12.  .    " gives 2, so a click at position 7
    // puts the cursor right after the 12.
    while (end > 0 && !shown.at(end - 1).isLetterOrNumber())
        --end;
    if (cursorPosition() > end)
        setCursorPosition(end);
}

void b_textbox::keyPressEvent(QKeyEvent* e)
{
    // Caught before Qt's own paste, so that the text goes in character by character.
    if (e->matches(QKeySequence::Paste)) {
        pasteFitting();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
    // Typed full with confirmation off: on to the next control, as the user expects of a mask.
    // Full means every place of the mask: text() of a Qt mask leaves out the empty places.
    int places = -1;
    if (!inputMask().isEmpty())
        places = int(displayText().size());
    else if (m_mask && !m_mask->numeric())
        places = int(m_mask->mask().size());
    // The key must have produced a printable character: arrows and Backspace at the end of a full
    // field do not move on.
    if (!confirmInput() && places >= 0 && !e->text().isEmpty() && e->text().at(0).isPrint() &&
        cursorPosition() >= places && hasAcceptableInput())
        focusNextChild();
}

// --- b_editbox -------------------------------------------------------------------------------------

b_editbox::b_editbox(QWidget* parent) : QPlainTextEdit(parent) {}

void b_editbox::refreshValue()
{
    if (m_source.isEmpty())
        return;
    const xb::Value v = fieldValue(this);
    m_shown = v.toString();
    setPlainText(m_shown);
}

void b_editbox::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // Passing through an unchanged text writes nothing to the record.
    if (!m_source.isEmpty() && toPlainText() != m_shown) {
        writeField(this, xb::Value(toPlainText()));
        refreshValue();
    }
}

// --- b_combobox ------------------------------------------------------------------------------------

b_combobox::b_combobox(QWidget* parent) : QComboBox(parent)
{
    // Qt sends activated only for a user's choice, so refreshValue can set the index without
    // causing a write.
    connect(this, &QComboBox::activated, this, [this] { commit(); });
}

void b_combobox::refreshValue()
{
    if (m_source.isEmpty())
        return;
    m_value = fieldValue(this);
    const QString t = m_value.isNull() ? QString() : valueText(m_value, settings(this));
    // The exact text is tried first and the trimmed one after it, so a field holding "Brno      "
    // still finds the item "Brno".
    int i = findText(t);
    if (i < 0) {
        // A text field keeps its trailing blanks; the items are written without them.
        QString trimmed = t;
        while (!trimmed.isEmpty() && trimmed.back() == QLatin1Char(' '))
            trimmed.chop(1);
        i = findText(trimmed);
    }
    if (i >= 0)
        setCurrentIndex(i);
    else if (isEditable())
        setEditText(t);
    else
        setCurrentIndex(-1);
}

xb::Value b_combobox::pendingValue() const
{
    if (auto v = valueFromText(currentText(), m_value))
        return *v;
    return m_value;
}

void b_combobox::focusInEvent(QFocusEvent* e)
{
    // Keeps the text from before the edit; Error puts it back when the record is locked.
    if (baseform* f = form(this))
        f->oldhodnota = xb::Value(currentText());
    QComboBox::focusInEvent(e);
}

void b_combobox::commit()
{
    if (m_source.isEmpty())
        return;
    baseform* f = form(this);
    if (!f)
        return;
    const auto v = valueFromText(currentText(), m_value);
    // Text that cannot become the field's type is not written.
    if (!v)
        return;
    // Written through the combo box's own guard, so that a lock is answered here.
    runGuarded(*this, QStringLiteral("b_combobox.interactivechange"), __LINE__, [&] {
        int field = -1;
        xb::Cursor* c = f->boundCursor(m_source, &field);
        // The field index stays negative when the source names no field, and nothing is written.
        if (!c || field < 0)
            return;
        c->replace(field, *v);
    });
}

ErrorResult b_combobox::Error(int number, const QString& method, int line, const QString& message)
{
    baseform* f = form(this);
    if (number == xb::err::RecordInUseByAnother) {
        if (f)
            f->iserror = true;
        frame::Messages::beep();
        frame::Messages::box(u("Se záznamem právě pracuje jiný uživatel v síti."), frame::Buttons::Ok,
                             frame::Icon::Warning, u("Výstraha"));
        if (isEditable() && f)
            setEditText(f->oldhodnota.toString());
        return ErrorResult::Continue;
    }
    // Errors other than a locked record are the form's to answer.
    if (f)
        return f->Error(number, method, line, message);
    return ErrorResult::Continue;
}

// --- b_checkbox ------------------------------------------------------------------------------------

b_checkbox::b_checkbox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::toggled, this, [this] {
        // The flag keeps the setChecked in refreshValue from writing the value straight back.
        if (!m_refreshing && !m_source.isEmpty()) {
            writeField(this, pendingValue());
            refreshValue();
        }
    });
}

void b_checkbox::refreshValue()
{
    if (m_source.isEmpty())
        return;
    m_value = fieldValue(this);
    m_refreshing = true;
    // A numeric field is checked for any value but 0.
    setChecked(m_value.isNumber() ? m_value.toDecimal() != xb::Decimal(0) : m_value.toBool());
    m_refreshing = false;
}

xb::Value b_checkbox::pendingValue() const
{
    // A numeric field gets 1 or 0 in its own numeric type, others a logical value.
    if (m_value.isNumber())
        return *valueFromText(isChecked() ? QStringLiteral("1") : QStringLiteral("0"), m_value);
    return xb::Value::logical(isChecked());
}

// --- b_optiongroup ---------------------------------------------------------------------------------

b_optiongroup::b_optiongroup(QWidget* parent, int buttonCount) : QGroupBox(parent)
{
    setButtonCount(buttonCount);
    // Done before the signal is connected, so the initial choice is not reported as a change.
    if (!m_buttons.empty())
        m_buttons.front()->setChecked(true);
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // Changing the choice toggles two buttons, one off and one on; only the second counts.
        // valueChanged is sent during a refresh too, only the write is held back.
        if (!on)
            return;
        emit valueChanged(value());
        if (!m_refreshing && !m_source.isEmpty()) {
            writeField(this, pendingValue());
            refreshValue();
        }
    });
}

void b_optiongroup::setButtonCount(int n)
{
    while (int(m_buttons.size()) > n) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    while (int(m_buttons.size()) < n) {
        auto* b = new QRadioButton(QStringLiteral("Option%1").arg(m_buttons.size() + 1), this);
        b->move(5, 5 + 20 * int(m_buttons.size()));
        // Ids start at 1, so that they equal the group's value and 0 is left for no choice.
        m_group.addButton(b, int(m_buttons.size()) + 1);
        m_buttons.push_back(b);
    }
}

int b_optiongroup::value() const
{
    const int id = m_group.checkedId();
    return id < 0 ? 0 : id;
}

void b_optiongroup::setValue(int v)
{
    if (v >= 1 && v <= buttonCount()) {
        m_buttons[size_t(v - 1)]->setChecked(true);
    } else if (QAbstractButton* b = m_group.checkedButton()) {
        // An exclusive group does not let its checked button be cleared, so exclusivity is lifted
        // for a moment. This is how 0, or 5 in a group of three, ends with no choice.
        m_group.setExclusive(false);
        b->setChecked(false);
        m_group.setExclusive(true);
    }
}

void b_optiongroup::refreshValue()
{
    if (m_source.isEmpty())
        return;
    m_like = fieldValue(this);
    m_refreshing = true;
    setValue(m_like.isNumber() ? int(m_like.toDouble()) : 0);
    m_refreshing = false;
}

xb::Value b_optiongroup::pendingValue() const
{
    // The field's last value decides the numeric type of the result; a plain decimal serves when
    // it is not a number.
    if (auto v = valueFromText(QString::number(value()), m_like.isNumber() ? m_like : xb::Value(xb::Decimal(0))))
        return *v;
    return xb::Value(xb::Decimal(value()));
}

// --- b_spinner -------------------------------------------------------------------------------------

b_spinner::b_spinner(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(0);
    // Qt's default range of 0 to 99.99 would clamp larger and negative values.
    setRange(-2147483647.0, 2147483647.0);
    connect(this, &QDoubleSpinBox::editingFinished, this, [this] {
        // Compared with the field itself, so leaving the spinner unchanged writes nothing.
        if (!m_refreshing && !m_source.isEmpty() && pendingValue() != fieldValue(this)) {
            writeField(this, pendingValue());
            refreshValue();
        }
    });
}

void b_spinner::refreshValue()
{
    if (m_source.isEmpty())
        return;
    m_like = fieldValue(this);
    m_refreshing = true;
    if (m_like.type() == xb::Value::Type::Numeric)
        setDecimals(std::max(decimals(), m_like.toDecimal().scale()));
    setValue(m_like.toDouble());
    m_refreshing = false;
}

xb::Value b_spinner::pendingValue() const
{
    // Fixing the decimals drops the noise of binary fractions: 0.1 + 0.2 with one decimal gives
    // "0.3".
    const QString t = QString::number(value(), 'f', decimals());
    if (auto v = formbase::valueFromText(t, m_like.isNumber() ? m_like : xb::Value(xb::Decimal(0))))
        return *v;
    return m_like;
}

// --- containers ------------------------------------------------------------------------------------

b_container::b_container(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
}

b_page::b_page(b_pageframe* frame, QWidget* parent) : QWidget(parent), m_frame(frame) {}

void b_page::RightClick(int row, int column)
{
    // A negative row or column means the caller has no position; the pointer's cell is used, with
    // x as the row and y as the column.
    if (row < 0 || column < 0) {
        const QPoint cell = formCharCellAtPointer(this);
        row = cell.x();
        column = cell.y();
    }
    m_frame->RightClick(row, column);
}

void b_page::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint cell = formCharCell(formWidgetOf(this), e->globalPos());
    // Accepted, so the event does not also travel up to the page frame, which would answer the
    // same click twice.
    e->accept();
    RightClick(cell.x(), cell.y());
}

b_pageframe::b_pageframe(QWidget* parent) : QTabWidget(parent)
{
    addPage(QStringLiteral("Page1"));
    addPage(QStringLiteral("Page2"));
    setCurrentIndex(0);
}

QWidget* b_pageframe::addPage(const QString& caption)
{
    QWidget* page = nullptr;
    // The first two pages forward right clicks themselves; later ones are plain widgets that have
    // to be marked for it.
    if (count() < 2) {
        page = new b_page(this);
    } else {
        page = new QWidget;
        setTakesRightClick(page);
    }
    addTab(page, caption);
    return page;
}

void b_pageframe::RightClick(int row, int column)
{
    QWidget* f = formWidgetOf(this);
    if (!f)
        return;
    if (row < 0 || column < 0) {
        const QPoint cell = formCharCellAtPointer(this);
        row = cell.x();
        column = cell.y();
    }
    // Set before the call, so it is in place while the form handles the click.
    f->setProperty("levelrightclick", 1);
    formRightClick(f, row, column);
}

void b_pageframe::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint cell = formCharCell(formWidgetOf(this), e->globalPos());
    e->accept();
    RightClick(cell.x(), cell.y());
}

} // namespace formbase
