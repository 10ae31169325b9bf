/*
 * Puts the errors of tasks on screen, with an integer handle tying together a task's message
 * window, its toolbar button and its entry in the messenger. ErrMessWindows is installed as the
 * messenger's view and creates, fills and removes the windows and buttons on request. User actions
 * go the other way: a window or button passes its handle to frame::oApp->oErrMess() and leaves the
 * outcome to the messenger. The view holds its widgets through QPointer, since the main window may
 * destroy them first.
 */
#include "errmessscreen.h"
#include "xbase/utf8.h"

#include "formbase/print/unitisk.h"

#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace formbase {

namespace {

using ::xb::u;

// A round sign with a letter, standing in for a picture the program folder lacks.
QIcon drawnSign(const QColor& colour, const QString& letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    // The circle runs from 1 to 15, which leaves room for its outline inside the 16 by 16 picture.
    p.drawEllipse(1, 1, 14, 14);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}

// The form the user works in: a modal form, else the active subwindow of the main window.
QWidget* activeForm()
{
    // A modal form blocks input to the main window, so it is asked for before the active
    // subwindow.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (frame::oApp && frame::oApp->mainWindow())
        if (QMdiSubWindow* sub = frame::oApp->mainWindow()->mdiArea()->activeSubWindow())
            return sub;
    return nullptr;
}

} // namespace

QIcon ErrMessScreen::picture(QChar code)
{
    // A code outside '1' to '4' keeps Empty.bmp; when that file is absent too, the second switch
    // returns a null icon and the line shows its text alone.
    const char* file = "Empty.bmp";
    switch (code.unicode()) {
    case '1': file = "Info.bmp"; break;
    case '2': file = "Vykric_z.bmp"; break;
    case '3': file = "Vykric_r.bmp"; break;
    case '4': file = "Kryticka.bmp"; break;
    default: break;
    }
    if (frame::oApp) {
        // capplicationpath already ends in a slash, so "bmp/" is joined to it directly.
        const QString path =
            frame::oApp->settings.program.capplicationpath + QStringLiteral("bmp/") + QString::fromLatin1(file);
        if (QFileInfo(path).isFile())
            return QIcon(path);
    }
    switch (code.unicode()) {
    case '1': return drawnSign(QColor(0x1e, 0x5a, 0xc8), QStringLiteral("i"));
    case '2': return drawnSign(QColor(0xe0, 0xa8, 0x00), QStringLiteral("!"));
    case '3': return drawnSign(QColor(0xd0, 0x20, 0x20), QStringLiteral("!"));
    case '4': return drawnSign(QColor(0x80, 0x00, 0x00), QStringLiteral("X"));
    default: return QIcon();
    }
}

ErrMessScreen::ErrMessScreen(int handle, const QList<frame::ErrorMessage>& lines, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_handle(handle)
{
    // The handle is padded to four digits: 7 gives ERRORSCREEN_0007.
    setObjectName(QStringLiteral("ERRORSCREEN_%1").arg(handle, 4, 10, QLatin1Char('0')));
    setWindowTitle(u("Chybové hlášení"));
    frame::MainWindow::markAsToolWindow(this);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(16, 16));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_print = new QPushButton(u("&Tisk"), this);
    m_clipboard = new QPushButton(u("Do schránky"), this);
    m_close = new QPushButton(u("Zavřít"), this);
    for (QPushButton* b : {m_print, m_clipboard, m_close}) {
        // The state of m_close also serves as the mark that the task has ended: closeEvent and
        // keyPressEvent test it before they let the window go.
        b->setEnabled(false);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, &ErrMessScreen::tisk);
    connect(m_clipboard, &QPushButton::clicked, this, &ErrMessScreen::toClipboard);
    connect(m_close, &QPushButton::clicked, this, &ErrMessScreen::zavrit);
    // Errors reported before the window opened go through addLine as well, so m_lines and the
    // visible list start out in step.
    for (const frame::ErrorMessage& m : lines)
        addLine(m);
    // The size must be fixed before the position is worked out, because centring uses width() and
    // height().
    setFixedSize(560, 300);

    // The window goes 20 pixels right of and below the corner of the active form, so a form at
    // (100, 50) puts it at (120, 70). Without a form it is centred on the parent: a centre of
    // (960, 540) gives (680, 390). With neither it goes to (0, 0).
    QPoint at;
    if (QWidget* form = activeForm())
        at = form->mapToGlobal(QPoint(0, 0)) + QPoint(20, 20);
    else if (parent)
        at = parent->mapToGlobal(parent->rect().center()) - QPoint(width() / 2, height() / 2);
    move(at);
}

void ErrMessScreen::addLine(const frame::ErrorMessage& line)
{
    // Printing and the clipboard work from m_lines, which holds the messages without the two
    // spaces the list puts before the text.
    m_lines.append(line);
    auto* item = new QListWidgetItem(picture(line.code), QStringLiteral("  ") + line.text, m_list);
    // A line too long for the list shows whole as a tip.
    item->setToolTip(line.text);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
}

void ErrMessScreen::enableButtons()
{
    m_print->setEnabled(true);
    m_clipboard->setEnabled(true);
    m_close->setEnabled(true);
}

// Prints the collected lines under the task's name, which is looked up in the messenger by the
// handle. It is refused while jeaktivninahled is set.
void ErrMessScreen::tisk()
{
    if (frame::oApp && frame::oApp->jeaktivninahled) {
        frame::Messages::beep();
        frame::Messages::box(u("Nelze tisknout je-li aktivní náhled!"), frame::Buttons::Ok, frame::Icon::Information,
                             u("Upozornění"));
        return;
    }
    // printerror: the window steps aside while the print form runs.
    QList<QPair<QChar, QString>> lines;
    for (const frame::ErrorMessage& m : m_lines)
        lines.append({m.code, m.text});
    const QString task = frame::oApp ? frame::oApp->oErrMess().taskName(m_handle) : QString();
    hide();
    // The handle may be closed while the print form runs, which destroys this window; the QPointer
    // then reads null and show() is skipped.
    QPointer<ErrMessScreen> self(this);
    printErrorList(task, lines);
    if (self)
        show();
}

void ErrMessScreen::toClipboard()
{
    QApplication::clipboard()->setText(frame::ErrorMessager::clipboardText(m_lines));
    frame::Messages::wait(u("Seznam chyb byl uložen do schránky."));
}

// The window neither hides nor deletes itself here; it hands its handle to the messenger. Without
// oApp the call does nothing.
void ErrMessScreen::zavrit()
{
    if (frame::oApp)
        frame::oApp->oErrMess().releaseerrscreen(m_handle);
}

void ErrMessScreen::closeEvent(QCloseEvent* event)
{
    // The event is refused in either case, so Qt does not hide the window behind the messenger's
    // back; a permitted close goes through zavrit like the button.
    event->ignore();
    if (m_close->isEnabled())
        zavrit();
}

void ErrMessScreen::keyPressEvent(QKeyEvent* event)
{
    // Before the task has ended Escape is passed on to QWidget like any other key.
    if (event->key() == Qt::Key_Escape && m_close->isEnabled()) {
        zavrit();
        return;
    }
    QWidget::keyPressEvent(event);
}

ErrorToolbarButton::ErrorToolbarButton(int handle, const QString& task, QWidget* parent)
    : b_toolbarbutton(parent), m_handle(handle)
{
    setObjectName(QStringLiteral("TOOLBARBUTTON_%1").arg(handle, 4, 10, QLatin1Char('0')));
    setText(frame::ErrorMessager::buttonCaption(handle));
    setToolTip(task);
    connect(this, &QToolButton::clicked, this, &ErrorToolbarButton::showMenu);
}

void ErrorToolbarButton::zobrazit()
{
    if (frame::oApp)
        frame::oApp->oErrMess().ShowErrors(m_handle, true);
}

void ErrorToolbarButton::zrusit()
{
    if (frame::oApp)
        frame::oApp->oErrMess().CloseHandle(m_handle);
}

void ErrorToolbarButton::showMenu()
{
    QMenu menu;
    QAction* show = menu.addAction(u("Zobrazit &přehled chyb"));
    QAction* drop = menu.addAction(u("&Zrušit"));
    // exec blocks until the menu closes and returns null when it is dismissed, which matches
    // neither action, so nothing happens.
    QAction* chosen = menu.exec(QCursor::pos());
    // The button goes with its handle: nothing of it is used after zrusit.
    if (chosen == show)
        zobrazit();
    else if (chosen == drop)
        zrusit();
}

ErrMessWindows::ErrMessWindows(QMainWindow* mainWindow) : m_main(mainWindow) {}

ErrMessWindows::~ErrMessWindows()
{
    // The windows are deleted at once, not at a later turn of the event loop. One already
    // destroyed reads as null, and deleting null does nothing.
    for (auto& s : m_screens)
        delete s.data();
    if (m_toolbar) {
        m_toolbar->destroy();
        delete m_toolbar.data();
    }
}

void ErrMessWindows::createToolbar()
{
    // One bar serves every handle. The pointer is also null after the main window has destroyed
    // the bar, and then a new one is made.
    if (m_toolbar)
        return;
    m_toolbar = new b_toolbar(m_main);
    m_toolbar->create();
}

void ErrMessWindows::addButton(int handle, const QString& task)
{
    // The first button brings up the toolbar, so the bar is there before anything is placed on it.
    createToolbar();
    auto* b = new ErrorToolbarButton(handle, task);
    m_toolbar->addButton(b);
    m_buttons.insert(handle, b);
}

void ErrMessWindows::removeButton(int handle)
{
    // The entry leaves the hash even when the bar is already gone. A handle without a button
    // yields a null pointer, and then just the check for an empty hash matters.
    QPointer<ErrorToolbarButton> b = m_buttons.take(handle);
    if (!m_toolbar)
        return;
    if (b)
        m_toolbar->removeButton(b);
    if (m_buttons.isEmpty()) {
        // The last button takes the bar with it; the bar records its place.
        m_toolbar->destroy();
        // The place has been recorded before this step, while the bar still belonged to the main
        // window's layout.
        m_main->removeDockWidget(m_toolbar);
        m_toolbar->deleteLater();
        // deleteLater leaves the object alive for a while, so the QPointer would still point to
        // it. Cleared here, hasToolbar answers false at once and the next createToolbar builds a
        // new bar instead of reusing the dying one.
        m_toolbar = nullptr;
    }
}

// An unknown handle and a window already destroyed both give a null pointer, so both count as not
// open.
bool ErrMessWindows::isScreenOpen(int handle) const { return !m_screens.value(handle).isNull(); }

void ErrMessWindows::openScreen(int handle, const QString&, const QList<frame::ErrorMessage>& lines)
{
    // The task name is not needed here, since the window asks the messenger for it when it prints.
    auto* s = new ErrMessScreen(handle, lines, m_main);
    m_screens.insert(handle, s);
    s->show();
}

void ErrMessWindows::addLine(int handle, const frame::ErrorMessage& line)
{
    // A handle without an open window is passed over; openScreen receives the whole list of lines
    // when a window is made later.
    if (ErrMessScreen* s = screen(handle))
        s->addLine(line);
}

void ErrMessWindows::enableScreenButtons(int handle)
{
    if (ErrMessScreen* s = screen(handle))
        s->enableButtons();
}

void ErrMessWindows::closeScreen(int handle)
{
    // Taken out of the hash first, so isScreenOpen answers false straight away. The deletion is
    // deferred because the call can come from a slot of the window itself, such as a click on its
    // close button.
    QPointer<ErrMessScreen> s = m_screens.take(handle);
    if (s) {
        s->hide();
        s->deleteLater();
    }
}

void installErrorMessagerWindows()
{
    // Without an application object or a main window nothing is installed. The messenger takes
    // ownership of the view.
    if (frame::oApp && frame::oApp->mainWindow())
        frame::oApp->oErrMess().setView(std::make_unique<ErrMessWindows>(frame::oApp->mainWindow()));
}

} // namespace formbase
