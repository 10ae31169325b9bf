// MainWindow: the program's main window, with the main menu, the MDI area that holds the
// modeless forms, and the status bar with its clock.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMdiArea;
class QTimer;

namespace frame {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    void setClockVisible(bool on);
    bool isClockVisible() const;

    // Windows that are open on the main window: the forms in the MDI area, the top-level forms
    // and dialogs, and the toolbars. Toolbars and windows marked as tool windows are not forms.
    QList<QWidget*> openWindows() const;
    static bool isForm(const QWidget* w);
    // Windows of the error messenger and similar helpers mark themselves so that the guard
    // against open forms and the Window menu ignore them.
    static void markAsToolWindow(QWidget* w);

    // Puts a modeless form into the MDI area; returns its subwindow.
    QWidget* addForm(QWidget* form);
    // Brings the form (MDI or top-level) to the front.
    static void activateForm(QWidget* form);

    // Only the application's shutdown closes the window for real; the user's close request
    // ends the wait for events and lets the forms decide.
    void allowClose(bool allow) { m_allowClose = allow; }

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tick();

    QMdiArea* m_mdi;
    QLabel* m_clock;
    QTimer* m_clockTimer;
    bool m_allowClose = false;
};

} // namespace frame
