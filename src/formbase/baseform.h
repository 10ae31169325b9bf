// baseform: the form every window of the program is built on. It gives the window a private data
// session over the current data set, a remembered position, an entry in the Window menu, its row
// in the application's list of open forms, the error dialog with Abort, Retry and Ignore, and the
// fatal-error exit. Modeless forms live in the main window's MDI area, modal ones run as dialogs.
//
// Life of a form: the subclass's constructor declares its data environment (addCursor) and builds
// its controls; openform() then points the data environment at the data folder, opens the tables,
// restores the position and runs Init. A form that openform() refused must be deleted unshown.
#pragma once

#include "errorguard.h"
#include "frame/tasks.h"
#include "xbase/dbf/value.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

namespace formbase {

// A control bound to a field, "alias.field". The control reads the field on refreshValue and
// writes into the buffer when the user changes it (baseform::writeBound takes the lock at the
// first change); pendingValue is what it holds now, for writebuffer.
class BoundControl
{
public:
    virtual ~BoundControl() = default;
    virtual QString controlSource() const = 0; // "" when the control is not bound
    virtual void refreshValue() = 0;
    virtual xb::Value pendingValue() const = 0;
    virtual bool isGrid() const { return false; }
};

// One cursor of a form's data environment.
struct CursorDef
{
    QString alias;
    // The member table's name when database is set, else the .DBF file of a free table (relative
    // names are taken in the data folder).
    QString table;
    // The container the cursor was designed with; setdatabaze replaces it by the data folder's.
    // "" for a free table.
    QString database;
    QString order;
    xb::OpenMode mode = xb::OpenMode::Shared;
    // Replaces the form's pessimistic row buffering for this cursor.
    std::optional<xb::Buffering> buffering;

    // A member table of the data set's container under `alias`.
    static CursorDef member(const QString& alias, const QString& table,
                            std::optional<xb::Buffering> buffering = std::nullopt)
    {
        CursorDef def;
        def.alias = alias;
        def.table = table;
        def.database = QStringLiteral("MORVADEL.DBC");
        def.buffering = buffering;
        return def;
    }
};

// Whether a field holds a control's value (character values without their trailing blanks).
bool sameFieldValue(const xb::Value& field, const xb::Value& control);

// "top,left" of a window position, each at least 0.
QString windowPosText(QPoint topLeft);
// The position an INI text gives (before the first comma the top, after it the left; text that is
// not a number reads as 0); nullopt for an empty text.
std::optional<QPoint> parseWindowPos(const QString& text);

class baseform : public QDialog, public frame::TaskForm, public ErrorHandler
{
    Q_OBJECT
public:
    explicit baseform(QWidget* parent = nullptr);
    ~baseform() override;

    // Properties. Caption and Name are the window title and the object name.
    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    QString name() const { return objectName(); }
    // Renames the form's row in the application's list of open forms.
    void setName(const QString& name);

    QString aliasform;
    bool savewindow = false;
    bool zapisdomenuokno = false;
    int errorhandle = 0;
    bool iserror = false;
    bool openerror = false;
    xb::Value oldhodnota;

    // The data environment: cursors the form opens itself, and its initial (main) alias.
    void addCursor(const CursorDef& def);
    const std::vector<CursorDef>& dataEnvironment() const { return m_cursors; }
    void setInitialAlias(const QString& alias) { m_initialAlias = alias; }
    QString initialAlias() const { return m_initialAlias; }

    // The form's data session: private, or (setSharedSession before open) another one's.
    xb::DataSession& session() const { return *m_session; }
    void setSharedSession(xb::DataSession* session);
    // A cursor of the session by alias (error 13 when it is not open).
    xb::Cursor& dataCursor(const QString& alias) const { return m_session->at(alias); }

    // The lifecycle; false when the form refused to come into being.
    bool openform();
    bool isOpen() const { return m_open; }

    // Operations of the form class.
    void refreshform();
    void setdatabaze();
    void savewindowpos(const QString& key = {});
    void restorewindowpos(const QString& key = {});
    void addformtooknomenu();
    void removefromoknomenu();
    void waitmode(bool busy);
    // Releases the form: its closing steps run, no question is asked.
    void zrusitform();

    // The error handler. Subclasses add their own cases and pass the rest on.
    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;
    ErrorResult Error(int number, const QString& method = {}, int line = 0)
    {
        return Error(number, method, line, QString());
    }
    // The fatal-error exit; never returns (throws AbortError).
    [[noreturn]] void aborterror(int number, const QString& method, int line, const QString& message);

    // Runs a command through the error guard, with the method and line of the caller.
    template <class F>
    bool guard(F&& command, std::source_location where = std::source_location::current())
    {
        return runGuarded(*this, methodName(where), int(where.line()), std::forward<F>(command));
    }
    template <class F>
    bool guard(const QString& method, F&& command, std::source_location where = std::source_location::current())
    {
        return runGuarded(*this, method, int(where.line()), std::forward<F>(command));
    }
    // A slot for connect() that enters through the guard.
    template <class F>
    auto slot(F body, std::source_location where = std::source_location::current())
    {
        return guardedSlot(*this, std::move(body), where);
    }

    // Binding. The form's bound controls are its descendants that implement BoundControl.
    std::vector<BoundControl*> boundControls() const;
    // The bound control the focus is in (a child editor of a control counts), or nullptr.
    BoundControl* activeBoundControl() const;
    // Resolves "alias.field" ("field" alone: the selected alias); nullptr / -1 when unknown.
    xb::Cursor* boundCursor(const QString& source, int* field) const;
    // The field's value as the cursor sees it (null when unknown or at eof).
    xb::Value boundValue(const QString& source) const;
    // Writes a control's value into the field through the guard (the first change locks the
    // record). True when the field now holds the value.
    bool writeBound(const QString& source, const xb::Value& value);
    // The form a widget belongs to.
    static baseform* formOf(const QWidget* widget);

    // Closing; false when the form refuses. Subclasses extend it.
    virtual bool QueryUnload() { return true; }

    // frame::TaskForm
    QWidget* formWidget() override { return this; }
    QString formName() const override { return name(); }
    void showModeless() override;
    QVariant runModal() override;
    // What a modal form gives back when it closes.
    void setReturnValue(const QVariant& v) { m_returnValue = v; }

    // Ending the program when the fatal-error exit finds no main loop; replaced by tests.
    static void setProgramEnd(std::function<void()> end);

protected:
    // After the tables are open and the position restored; false keeps the form from opening.
    // Subclasses call the inherited Init first.
    virtual bool Init();
    // The closing steps; subclasses extend and call the inherited one.
    virtual void Destroy();

    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc and the close box go through QueryUnload too
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void openTables();
    QPoint windowPos() const;
    void setWindowPos(QPoint topLeft);
    void placeWindow(QPoint clientTopLeft);
    QString positionKey(const QString& key) const;
    void runClosingSteps();
    void release();

    std::unique_ptr<xb::DataSession> m_ownSession;
    xb::DataSession* m_session = nullptr;
    std::vector<CursorDef> m_cursors;
    QString m_initialAlias;
    bool m_open = false;
    bool m_closed = false;    // the closing steps have run
    bool m_releasing = false; // closing without QueryUnload
    bool m_modal = false;
    std::optional<QPoint> m_pendingPos;
    QVariant m_returnValue;
};

// Opens a form that was just made; nullptr (the form deleted) when it refused to come into being.
template <class T>
T* openForm(T* form)
{
    if (form->openform())
        return form;
    delete form;
    return nullptr;
}

} // namespace formbase
