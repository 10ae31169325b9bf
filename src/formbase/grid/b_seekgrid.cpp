/*
 * Turns keystrokes in a grid into a step-by-step search of the cursor behind it. The event filter
 * passes the grid's key presses to seekingrid, which sorts by the column's tag, seeks the first
 * character and shows the text box. From then on the box's textChanged signal drives seekText,
 * which converts the text to the key type of the active order, moves the record pointer and lets
 * the grid follow. Enter or loss of focus in the box leads to closeSeekBox, which puts back the
 * layout, mask and confirm setting. While vyh is set, a loss of focus does not close the box.
 */
#include "b_seekgrid.h"

#include "formbase/controls/screenlock.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/cdx/indexkey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

namespace formbase {

namespace {

constexpr int kCtrlEnter = 10;
constexpr int kBackspace = 127;
constexpr int kF11 = 133;
constexpr int kF12 = 134;

// Reduces masked date text to its digits: "2024.0." becomes "20240", so the separators of the mask
// never reach firstDateFrom.
QString digitsOf(const QString& text)
{
    QString d;
    for (QChar ch : text)
        if (ch.isDigit())
            d += ch;
    return d;
}

// The first date whose DTOS() is at or after the typed digits: what a seek of the digits in a
// DTOS() tag finds, for a tag on the date itself.
QDate firstDateFrom(const QString& digits)
{
    // Missing digits count as zeros, and an impossible month or day moves on to the next real
    // date. "2023" becomes 20230000 and gives 1 January 2023, "20231" gives 1 October 2023,
    // "202413" gives 1 January 2025, and "20240231" gives 1 March 2024.
    const QString s = (digits + QStringLiteral("00000000")).left(8);
    int y = s.left(4).toInt(), m = s.mid(4, 2).toInt(), d = s.mid(6, 2).toInt();
    if (y < 1)
        return QDate(1, 1, 1);
    if (m == 0) {
        m = 1;
        d = 1;
    } else if (m > 12) {
        return QDate(y + 1, 1, 1);
    }
    if (d == 0)
        d = 1;
    const QDate first(y, m, 1);
    if (d > first.daysInMonth())
        return first.addMonths(1);
    return QDate(y, m, d);
}

} // namespace

b_seekgrid::b_seekgrid(QWidget* parent)
    : b_container(parent), grdNavigace(new b_grid(this)), txtSeekBox(new b_textbox(this))
{
    grdNavigace->setObjectName(QStringLiteral("grdNavigace"));
    txtSeekBox->setObjectName(QStringLiteral("txtSeekBox"));
    grdNavigace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grdNavigace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtSeekBox->setFixedHeight(txtSeekBox->sizeHint().height());
    txtSeekBox->hide();
    txtSeekBox->setEnabled(false);
    grdNavigace->installEventFilter(this);
    txtSeekBox->installEventFilter(this);
    // The signal is ignored while the box is hidden, so only changes made in the open box start a
    // seek.
    connect(txtSeekBox, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (txtSeekBox->isVisible())
            seekText(t);
    });
    connect(grdNavigace, &QAbstractItemView::doubleClicked, this, [this] { defaultdblclick(); });
    layoutChildren();
}

// Return, Backspace and the function keys are tested before the text, as Return and Backspace
// carry control characters there. A key without a printable first character gives 0, which
// seekingrid declines and so leaves to the grid.
int b_seekgrid::keyCode(const QKeyEvent* e)
{
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier))
        return kCtrlEnter;
    if (k == Qt::Key_Backspace)
        return kBackspace;
    if (k == Qt::Key_F11)
        return kF11;
    if (k == Qt::Key_F12)
        return kF12;
    const QString t = e->text();
    if (!t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127)
        return t.at(0).unicode();
    return 0;
}

int b_seekgrid::shiftState(const QKeyEvent* e)
{
    const auto m = e->modifiers();
    return ((m & Qt::ShiftModifier) ? 1 : 0) + ((m & Qt::ControlModifier) ? 2 : 0) + ((m & Qt::AltModifier) ? 4 : 0);
}

void b_seekgrid::defaultdblclick()
{
    if (!nextcontrol)
        return;
    if (auto* b = qobject_cast<QAbstractButton*>(nextcontrol.data()))
        b->click();
    else
        nextcontrol->setFocus();
}

bool b_seekgrid::seekingrid(int code, int shift, int column)
{
    if (code == kCtrlEnter) {
        defaultdblclick();
        return true;
    }
    // Backspace, F11 and F12 never open the box, with Shift neither.
    const bool special = code == kBackspace || code == kF11 || code == kF12;
    const bool printable = code > 31 && !special && (shift == 0 || shift == 1);
    if (!printable)
        return false;
    // The event filter passes column 0 when the grid has no current cell, so a grid without
    // columns is turned away here.
    if (column < 0 || column >= grdNavigace->columnCount())
        return false;
    const QString tag = grdNavigace->column(column).tag.trimmed();
    const xb::Value::Type type = grdNavigace->cursorModel()->columnType(column);
    using T = xb::Value::Type;
    const bool seekable = type == T::Character || type == T::Numeric || type == T::Integer || type == T::Double ||
                          type == T::Currency || type == T::Date || type == T::DateTime;
    if (tag.isEmpty() || !seekable || !grdNavigace->muzuposunoutukazatel())
        return false;

    // The seek needs the order that setindex sets. When the sort failed the key still counts as
    // taken, but the box stays closed.
    if (!grdNavigace->setindex(column, tag, true))
        return true;
    m_seekColumn = column;
    // Must be set before the first seekText below, which reads it to decide whether to keep only
    // the digits.
    m_dateSeek = type == T::Date || type == T::DateTime;
    const QString typed = QString(QChar(char16_t(code)));
    // This first seek runs while the box is still hidden; the key event sent at the end puts the
    // same character into the box and seeks again through textChanged.
    seekText(typed);

    // The old setting is remembered as text so that closeSeekBox can switch it back if it was OFF.
    confirm = confirmText();
    setConfirmInput(true);
    grdNavigace->resize(width(), height() - txtSeekBox->height() - 2);

    const GridColumn& col = grdNavigace->column(column);
    txtSeekBox->setInputMask(m_dateSeek ? QStringLiteral("9999.99.99") : col.inputMask);
    txtSeekBox->blockSignals(true);
    txtSeekBox->clear();
    txtSeekBox->blockSignals(false);
    txtSeekBox->setGeometry(0, height() - txtSeekBox->height(), width(), txtSeekBox->height());
    txtSeekBox->setEnabled(true);
    txtSeekBox->show();
    txtSeekBox->raise();
    txtSeekBox->setFocus();
    // With an input mask the cursor has to stand at the start, or the first character would land
    // in a later position of the mask.
    txtSeekBox->setCursorPosition(0);
    // The typed character becomes the box's first keystroke.
    QKeyEvent key(QEvent::KeyPress, 0, shift == 1 ? Qt::ShiftModifier : Qt::NoModifier, typed);
    QCoreApplication::sendEvent(txtSeekBox, &key);
    return true;
}

// Seeks the text in the cursor's current order. Text that gives no key (an empty date, an
// unreadable number, a logical tag) leaves the record pointer and the grid where they are.
void b_seekgrid::seekText(const QString& text)
{
    xb::Cursor* c = grdNavigace->gridCursor();
    if (!c || c->order().isEmpty())
        return;
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    if (m_dateSeek)
        t = digitsOf(t);
    xb::CdxTag* tag = c->table().tag(c->order());
    if (!tag)
        return;
    // The type comes from the tag's key expression, not from the column, because a date column may
    // be sorted by a character key. Its digits are then sought as text, while a real date key
    // needs a whole date.
    const xb::KeyType kt = c->table().keySpec(*tag).type;
    std::optional<xb::Value> key;
    switch (kt) {
    case xb::KeyType::Character: key = xb::Value(t); break;
    case xb::KeyType::Date:
        if (!t.isEmpty())
            key = xb::Value::date(firstDateFrom(t));
        break;
    case xb::KeyType::DateTime:
        if (!t.isEmpty())
            key = xb::Value::dateTime(xb::DateTime::fromQDateTime(QDateTime(firstDateFrom(t), QTime(0, 0))));
        break;
    case xb::KeyType::Numeric:
    case xb::KeyType::Integer:
    case xb::KeyType::Currency: {
        QString n = t.trimmed();
        // A decimal comma is accepted: "12,5" is parsed as 12.5.
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        if (auto d = xb::Decimal::parse(n))
            key = xb::Value(*d);
        break;
    }
    case xb::KeyType::Logical: break;
    }
    if (!key)
        return;
    xb::SessionSettings& s = c->session().settings();
    // These settings belong to the whole session, so they are changed for this one seek only and
    // put back at once. With exact off a partial key matches; with nearSearch on a miss stops at
    // the next greater key.
    const bool wasExact = s.exact, wasNear = s.nearSearch;
    s.exact = false;
    s.nearSearch = true;
    runGuarded(*grdNavigace, QStringLiteral("b_seekgrid.seekingrid"), __LINE__, [&] { c->seek(*key, true); });
    s.exact = wasExact;
    s.nearSearch = wasNear;

    ScreenLock lock(formWidgetOf(this));
    // Moving the grid's current row can disturb the focus; the flag makes eventFilter ignore a
    // FocusOut of the box until followCursor has returned.
    vyh = true;
    grdNavigace->followCursor();
    vyh = false;
}

// Called for Enter and for FocusOut. Signals are blocked while mask and text are cleared, since
// the box is still visible and an empty text would otherwise start one more seek and move the
// found record.
void b_seekgrid::closeSeekBox()
{
    txtSeekBox->blockSignals(true);
    txtSeekBox->setInputMask(QString());
    txtSeekBox->clear();
    txtSeekBox->blockSignals(false);
    txtSeekBox->hide();
    txtSeekBox->setEnabled(false);
    grdNavigace->resize(width(), height());
    if (confirm.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)
        setConfirmInput(false);
    if (nextcontrol)
        nextcontrol->setFocus();
    else if (!QApplication::focusWidget() || QApplication::focusWidget() == txtSeekBox || !txtSeekBox->isEnabled())
        grdNavigace->setFocus();
    m_seekColumn = -1;
}

bool b_seekgrid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grdNavigace && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int col = std::max(0, grdNavigace->currentIndex().column());
        if (seekingrid(keyCode(k), shiftState(k), col))
            return true;
    } else if (watched == txtSeekBox && e->type() == QEvent::KeyPress) {
        // Enter leaves the box as it leaves any text box, also with a mask not yet typed full.
        const int k = static_cast<QKeyEvent*>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && txtSeekBox->isVisible()) {
            closeSeekBox();
            return true;
        }
    } else if (watched == txtSeekBox && e->type() == QEvent::FocusOut) {
        if (!vyh && txtSeekBox->isVisible()) {
            // The base class sees the event before the box is emptied and hidden, and its answer
            // is what the filter returns.
            const bool r = b_container::eventFilter(watched, e);
            closeSeekBox();
            return r;
        }
    }
    return b_container::eventFilter(watched, e);
}

// The box has a fixed height, so its place can be computed while it is hidden too. The grid gives
// up that height plus a gap of 2 pixels only while the box is visible.
void b_seekgrid::layoutChildren()
{
    const int boxH = txtSeekBox->height();
    txtSeekBox->setGeometry(0, height() - boxH, width(), boxH);
    grdNavigace->setGeometry(0, 0, width(), txtSeekBox->isVisible() ? height() - (boxH + 2) : height());
}

void b_seekgrid::resizeEvent(QResizeEvent* e)
{
    b_container::resizeEvent(e);
    layoutChildren();
}

// Stores the distances to the form's right and bottom edges. In a form 800 wide, a control at x 10
// with width 700 gets offset_x 90. An offset that is already nonzero is kept, so a form may set
// its own.
void b_seekgrid::recordOffsets()
{
    QWidget* f = formWidgetOf(this);
    if (!f || f == this)
        return;
    if (offset_x == 0)
        offset_x = f->width() - (x() + width());
    if (offset_y == 0)
        offset_y = f->height() - (y() + height());
    m_recorded = true;
}

void b_seekgrid::setResized(bool value)
{
    resizedValue = value;
    QWidget* f = formWidgetOf(this);
    if (!f || f == this)
        return;
    // Inverse of recordOffsets: with x 10 and offset_x 90, a form widened to 1000 gives a width of
    // 900. The offsets must have been recorded before.
    resize(f->width() - (x() + offset_x), f->height() - (y() + offset_y));
    layoutChildren();
}

bool b_seekgrid::event(QEvent* e)
{
    // Polish arrives before the widget is first shown, when the form has placed it; m_recorded
    // keeps a later Polish from measuring again.
    if (e->type() == QEvent::Polish && !m_recorded)
        recordOffsets();
    return b_container::event(e);
}

} // namespace formbase
