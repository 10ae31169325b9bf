// The windows of the error messenger: the message window of a handle (ErrMessScreen), the
// numbered button of a handle on the error toolbar (ErrorToolbarButton), and the view that puts
// them up for oApp.oErrMess.
#pragma once

#include "b_toolbar.h"
#include "frame/errormessager.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace formbase {

// "Chybové hlášení": the lines of one handle, the newest selected, with "Tisk", "Do schránky" and
// "Zavřít", all disabled until the task has ended. A tool window of fixed size without a close box;
// it keeps no position.
class ErrMessScreen : public QWidget
{
    Q_OBJECT
public:
    ErrMessScreen(int handle, const QList<frame::ErrorMessage>& lines, QWidget* parent);

    int handle() const { return m_handle; }
    void addLine(const frame::ErrorMessage& line);
    void enableButtons();

    QListWidget* list() const { return m_list; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* clipboardButton() const { return m_clipboard; }
    QPushButton* closeButton() const { return m_close; }

    // The picture of a line by its code (bmp/ of the program folder when it holds it).
    static QIcon picture(QChar code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A window manager may draw a close box all the same: it acts as "Zavřít" once the task has
    // ended and does nothing before.
    void closeEvent(QCloseEvent* event) override;

private:
    void tisk();
    void toClipboard();
    void zavrit();

    int m_handle;
    QList<frame::ErrorMessage> m_lines;
    QListWidget* m_list;
    QPushButton* m_print;
    QPushButton* m_clipboard;
    QPushButton* m_close;
};

// The handle's button: its number in two digits (more when it has more), the task as its tip; a
// click offers "Zobrazit přehled chyb" and "Zrušit".
class ErrorToolbarButton : public b_toolbarbutton
{
    Q_OBJECT
public:
    ErrorToolbarButton(int handle, const QString& task, QWidget* parent = nullptr);
    int handle() const { return m_handle; }
    // What the two menu items do.
    void zobrazit();
    void zrusit();

private:
    void showMenu();
    int m_handle;
};

class ErrMessWindows : public frame::ErrorMessagerView
{
public:
    explicit ErrMessWindows(QMainWindow* mainWindow);
    ~ErrMessWindows() override;

    bool hasToolbar() const override { return !m_toolbar.isNull(); }
    void createToolbar() override;
    void addButton(int handle, const QString& task) override;
    void removeButton(int handle) override;
    bool isScreenOpen(int handle) const override;
    void openScreen(int handle, const QString& task, const QList<frame::ErrorMessage>& lines) override;
    void addLine(int handle, const frame::ErrorMessage& line) override;
    void enableScreenButtons(int handle) override;
    void closeScreen(int handle) override;

    b_toolbar* toolbar() const { return m_toolbar; }
    ErrMessScreen* screen(int handle) const { return m_screens.value(handle); }
    ErrorToolbarButton* button(int handle) const { return m_buttons.value(handle); }

private:
    QMainWindow* m_main;
    QPointer<b_toolbar> m_toolbar;
    QHash<int, QPointer<ErrMessScreen>> m_screens;
    QHash<int, QPointer<ErrorToolbarButton>> m_buttons;
};

// Gives oApp's messenger these windows on the main window.
void installErrorMessagerWindows();

} // namespace formbase
