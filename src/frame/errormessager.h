// ErrorMessager: the error messenger oApp.oErrMess. Tasks that work through many items log a
// message per bad item under a numbered handle and go on; the messenger keeps the messages of each
// handle and has them shown (a window per handle, a numbered button per handle on the error
// toolbar) through a view that the forms framework provides. Without a view it only keeps the
// lists, as the frame's tests use it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace frame {

struct ErrorMessage
{
    QString text;
    QChar code; // '1' information, '2' warning, '3' serious warning, '4' critical error
};

// The windows of the messenger; the forms framework implements it (formbase/errmessscreen.h).
class ErrorMessagerView
{
public:
    virtual ~ErrorMessagerView() = default;
    // The error toolbar: made on demand at the place its last removal recorded.
    virtual bool hasToolbar() const = 0;
    virtual void createToolbar() = 0;
    virtual void addButton(int handle, const QString& task) = 0;
    // Removes the button and closes up the others; the last button removes the toolbar, which
    // records its place.
    virtual void removeButton(int handle) = 0;
    // The handle's message window.
    virtual bool isScreenOpen(int handle) const = 0;
    virtual void openScreen(int handle, const QString& task, const QList<ErrorMessage>& lines) = 0;
    virtual void addLine(int handle, const ErrorMessage& line) = 0;
    virtual void enableScreenButtons(int handle) = 0;
    virtual void closeScreen(int handle) = 0;
};

class ErrorMessager : public QObject
{
    Q_OBJECT
public:
    ErrorMessager();
    ~ErrorMessager() override;

    void setView(std::unique_ptr<ErrorMessagerView> view);
    ErrorMessagerView* view() const { return m_view.get(); }

    // Number of open handles and the highest handed out since the table was last empty.
    int pochandlu() const { return int(m_handles.size()); }
    int lastusedhadle() const { return m_lastUsed; }

    // The handle to use: an open `handle` is kept (messages and task name included) unless
    // `replace` asks for a new one; else the smallest free number.
    int Start(const QString& task, int handle = 0, bool replace = false);
    // Appends a message; the code is "1" to "4" when given as one of those texts, else "2".
    // False for a handle that is not open.
    bool SaveError(int handle, const QString& text, const QVariant& code = {}, bool noShow = false);
    // Number of messages that pass the filter (-1 for a handle that is not open); shows the
    // window with its buttons enabled unless noWindow; closes the handle when asked or empty.
    int Stop(int handle, const QString& filter = {}, bool noWindow = false, bool close = false);
    // Messages whose code is in the filter (only "0" to "4" count; "0" or nothing: all).
    int ErrorCount(int handle, const QString& filter = {}) const;
    bool ShowErrors(int handle, bool enableButtons = false);
    bool CloseHandle(int handle);
    // The handle's row (from 1), 0 when it is not open.
    int HandleToIndex(int handle) const;
    void releaseerrscreen(int handle);

    // The task name and messages of an open handle (empty for another).
    QString taskName(int handle) const;
    QList<ErrorMessage> messages(int handle) const;
    QList<int> handles() const;

    // The list's lines as they go to the clipboard: each text followed by "\n".
    static QString clipboardText(const QList<ErrorMessage>& lines);
    // "01", "02", ... "99", "100": the caption of a handle's button, never cut.
    static QString buttonCaption(int handle);

private:
    struct Handle
    {
        int number = 0;
        QString task;
        QList<ErrorMessage> messages;
    };
    Handle* find(int handle);
    const Handle* find(int handle) const;

    QList<Handle> m_handles;
    int m_lastUsed = 0;
    std::unique_ptr<ErrorMessagerView> m_view;
};

} // namespace frame
