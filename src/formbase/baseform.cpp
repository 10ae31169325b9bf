#include "baseform.h"
#include "xbase/utf8.h"

#include "controls/screenlock.h"

#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/errorlog.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "xbase/dbc/database.h"
#include "xbase/os/os.h"
#include "xbase/session/transaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMdiSubWindow>
#include <map>

namespace formbase {

namespace {

using ::xb::u;

// The modal forms now running, innermost last.
QList<QPointer<baseform>>& modalStack()
{
    static QList<QPointer<baseform>> stack;
    return stack;
}

std::function<void()>& programEnd()
{
    static std::function<void()> end = [] { std::exit(1); };
    return end;
}

// The number at the start of a text as the runtime reads it: blanks, a sign, digits, a fraction;
// anything else reads as 0.
int leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString n;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        n += t[i++];
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        n += t[i++];
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        n += t[i++];
        while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            n += t[i++];
    }
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok ? int(qRound(v)) : 0;
}

QString lastPart(const QString& method)
{
    const qsizetype dot = method.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? method : method.mid(dot + 1);
}

} // namespace

bool sameFieldValue(const xb::Value& a, const xb::Value& b)
{
    using T = xb::Value::Type;
    if (!a.isNull() && !b.isNull() && a.type() == T::Character && b.type() == T::Character) {
        QString x = a.toString(), y = b.toString();
        while (x.endsWith(QLatin1Char(' ')))
            x.chop(1);
        while (y.endsWith(QLatin1Char(' ')))
            y.chop(1);
        return x == y;
    }
    if (!a.isNull() && !b.isNull() && a.isNumber() && b.isNumber())
        return a.toDecimal() == b.toDecimal();
    return a == b;
}

QString windowPosText(QPoint topLeft)
{
    return QStringLiteral("%1,%2").arg(qMax(0, topLeft.y())).arg(qMax(0, topLeft.x()));
}

std::optional<QPoint> parseWindowPos(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const int top = comma < 0 ? 0 : leadingNumber(text.left(comma));
    const int left = leadingNumber(comma < 0 ? text : text.mid(comma + 1));
    return QPoint(left, top);
}

baseform::baseform(QWidget* parent) : QDialog(parent)
{
    m_ownSession = std::make_unique<xb::DataSession>();
    m_session = m_ownSession.get();
    setWindowTitle(u("Základní formulář"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The program's icon sits on its main window; a dialog without a parent would not find it there.
    QIcon icon = QApplication::windowIcon();
    if (frame::oApp && frame::oApp->mainWindow() && !frame::oApp->mainWindow()->windowIcon().isNull())
        icon = frame::oApp->mainWindow()->windowIcon();
    if (!icon.isNull())
        setWindowIcon(icon);
}

baseform::~baseform()
{
    if (!m_closed) {
        // Released without its closing steps (its owner went away): nothing may throw here.
        m_closed = true;
        if (zapisdomenuokno && frame::oApp && frame::oApp->mainMenu())
            frame::oApp->mainMenu()->removeWindowBar(this);
    }
    try {
        for (const CursorDef& def : m_cursors)
            if (xb::Cursor* c = m_session->cursor(def.alias))
                if (c->buffering() != xb::Buffering::None)
                    c->tableRevert(true);
        if (m_ownSession)
            m_ownSession->closeAll();
    } catch (...) {
    }
}

void baseform::setName(const QString& newName)
{
    if (newName.compare(objectName(), Qt::CaseInsensitive) == 0)
        return;
    if (frame::oApp && !objectName().isEmpty()) {
        auto& rows = frame::oApp->seznamscreen;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
            if (rows[i].form == objectName()) {
                rows[i].form = newName;
                break;
            }
        }
    }
    setObjectName(newName);
}

void baseform::addCursor(const CursorDef& def)
{
    m_cursors.push_back(def);
    if (m_initialAlias.isEmpty())
        m_initialAlias = def.alias;
}

void baseform::setSharedSession(xb::DataSession* session)
{
    if (!session || m_open)
        return;
    m_ownSession.reset();
    m_session = session;
}

void baseform::setdatabaze()
{
    if (!frame::oApp || frame::oApp->settings.paths.cdatapath.isEmpty())
        return;
    const QString dbc =
        frame::oApp->settings.paths.cdatapath + frame::oApp->settings.program.cdatabase + QStringLiteral(".DBC");
    const QString found = frame::existingPath(QFileInfo(dbc).path(), QFileInfo(dbc).fileName());
    for (CursorDef& def : m_cursors)
        if (!def.database.isEmpty())
            def.database = found;
}

void baseform::openTables()
{
    const QString method = name() + QStringLiteral(".DataEnvironment.OpenTables");
    std::map<QString, std::shared_ptr<xb::Database>> containers;
    for (const CursorDef& def : m_cursors) {
        if (openerror)
            break;
        guard(method, [&] {
            if (m_session->isUsed(def.alias))
                return;
            xb::Cursor* c = nullptr;
            if (!def.database.isEmpty()) {
                auto& db = containers[def.database];
                if (!db)
                    db = std::shared_ptr<xb::Database>(xb::Database::open(def.database, xb::Database::Mode::Shared));
                m_session->setDatabase(db);
                c = &m_session->useTable(def.table, def.alias, def.mode);
            } else {
                QString path = def.table;
                if (QFileInfo(path).isRelative() && frame::oApp)
                    path = frame::oApp->settings.paths.cdatapath + path;
                c = &m_session->use(path, def.alias, def.mode);
            }
            if (!def.order.isEmpty())
                c->setOrder(def.order);
            c->setBuffering(def.buffering.value_or(xb::Buffering::Row));
        });
    }
    // The data folder's container is the session's current database.
    if (frame::oApp) {
        const QString dbc = frame::oApp->databaseFile();
        for (const auto& [path, db] : containers)
            if (db && QFileInfo(path) == QFileInfo(dbc))
                m_session->setDatabase(db);
    }
    if (!openerror && !m_initialAlias.isEmpty() && m_session->isUsed(m_initialAlias))
        m_session->select(m_initialAlias);
}

bool baseform::openform()
{
    if (m_open)
        return true;
    try {
        setdatabaze();
        openTables();
        if (openerror) {
            guard(name() + QStringLiteral(".DataEnvironment.CloseTables"), [&] {
                for (const CursorDef& def : m_cursors)
                    m_session->close(def.alias);
            });
            m_closed = true;
            return false;
        }
        if (savewindow)
            restorewindowpos();
        if (!Init()) {
            m_closed = true;
            return false;
        }
    } catch (const AbortError&) {
        // The fatal-error exit has released the form; a guarded slot that asked for it unwinds.
        if (slotDepth() > 0)
            throw;
        return false;
    }
    frame::Messages::clearWait();
    m_open = true;
    // The controls show the record the form starts on.
    refreshform();
    return true;
}

bool baseform::Init()
{
    if (zapisdomenuokno)
        addformtooknomenu();
    return true;
}

void baseform::refreshform()
{
    {
        ScreenLock lock(this);
        for (BoundControl* c : boundControls())
            guard([c] { c->refreshValue(); });
    }
    update();
}

QString baseform::positionKey(const QString& key) const
{
    if (!key.isEmpty())
        return key;
    if (!aliasform.trimmed().isEmpty())
        return aliasform;
    return name().isEmpty() ? caption() : name();
}

QPoint baseform::windowPos() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->pos();
    if (m_pendingPos)
        return *m_pendingPos;
    // The client area's place, as placeWindow restores it: a window manager's frame is not known
    // before the window is shown, so a frame position read back would creep by the title bar.
    return isWindow() ? geometry().topLeft() : pos();
}

void baseform::placeWindow(QPoint clientTopLeft)
{
    // Sized as showing it would, then placed by its client area like windowPos reads it.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    setGeometry(QRect(clientTopLeft, size()));
}

void baseform::setWindowPos(QPoint topLeft)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->move(topLeft);
        return;
    }
    // Not placed yet: the place is the subwindow's (or, outside a main window, the form's own)
    // once it is shown. Moving the form now would offset it inside its subwindow.
    m_pendingPos = topLeft;
}

void baseform::savewindowpos(const QString& key)
{
    if (frame::oApp)
        frame::oApp->SaveToIni(windowPosText(windowPos()), positionKey(key), QStringLiteral("WindowPositions"));
}

void baseform::restorewindowpos(const QString& key)
{
    if (!frame::oApp)
        return;
    const QString text = frame::oApp->ReadFromIni(QString(), positionKey(key), QStringLiteral("WindowPositions"));
    if (const auto pos = parseWindowPos(text))
        setWindowPos(*pos);
}

void baseform::addformtooknomenu()
{
    if (frame::oApp && frame::oApp->mainMenu())
        frame::oApp->mainMenu()->addWindowBar(this);
}

void baseform::removefromoknomenu()
{
    if (frame::oApp && frame::oApp->mainMenu())
        frame::oApp->mainMenu()->removeWindowBar(this);
}

void baseform::waitmode(bool busy)
{
    // A control's own pointer (the I-beam of an edit) comes back afterwards.
    static const char* const kOwn = "morvadelOwnCursor";
    QList<QWidget*> all = findChildren<QWidget*>();
    all.prepend(this);
    for (QWidget* w : all) {
        if (busy) {
            if (!w->property(kOwn).isValid())
                w->setProperty(kOwn, w->testAttribute(Qt::WA_SetCursor) ? QVariant(w->cursor()) : QVariant(false));
            w->setCursor(Qt::WaitCursor);
            continue;
        }
        const QVariant own = w->property(kOwn);
        if (own.metaType() == QMetaType::fromType<QCursor>())
            w->setCursor(own.value<QCursor>());
        else
            w->unsetCursor();
        w->setProperty(kOwn, QVariant());
    }
}

void baseform::Destroy()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    else
        hide();
    if (zapisdomenuokno)
        removefromoknomenu();
    if (savewindow)
        savewindowpos();
    // Only a row that was there is removed: a form that had none (a detail window, a modal form)
    // must not shrink the list, or the next DoForm overwrites a live row.
    if (frame::oApp && !objectName().isEmpty()) {
        auto& rows = frame::oApp->seznamscreen;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
            if (rows[i].form == objectName()) {
                rows.removeAt(i);
                break;
            }
        }
    }
    // Closing the tables writes a buffered row that is still pending.
    const QString method = name() + QStringLiteral(".DataEnvironment.CloseTables");
    for (const CursorDef& def : m_cursors) {
        if (!m_session->isUsed(def.alias))
            continue;
        if (!guard(method, [&] { m_session->close(def.alias); })) {
            try {
                if (xb::Cursor* c = m_session->cursor(def.alias)) {
                    c->tableRevert(true);
                    m_session->close(def.alias);
                }
            } catch (const xb::Error&) {
            }
        }
    }
}

void baseform::runClosingSteps()
{
    if (m_closed)
        return;
    m_closed = true;
    Destroy();
}

void baseform::release()
{
    m_releasing = true;
    runClosingSteps();
    if (m_modal) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close(); // deletes the subwindow and the form with it
        return;
    }
    hide();
    deleteLater();
}

void baseform::zrusitform() { release(); }

void baseform::closeEvent(QCloseEvent* event)
{
    if (m_releasing || m_closed) {
        event->accept();
        return;
    }
    bool allowed = false;
    runSlot(*this, methodName(std::source_location::current()), __LINE__, [&] { allowed = QueryUnload(); });
    if (m_closed) { // the fatal-error exit released the form meanwhile
        event->accept();
        return;
    }
    if (!allowed) {
        event->ignore();
        return;
    }
    runClosingSteps();
    event->accept();
    if (m_modal)
        QDialog::done(QDialog::Rejected);
}

void baseform::reject()
{
    if (m_releasing || m_closed)
        QDialog::reject();
    else
        close();
}

void baseform::contextMenuEvent(QContextMenuEvent* event)
{
    // No shortcut menu; keystrokes typed meanwhile are dropped.
    event->accept();
}

ErrorResult baseform::Error(int number, const QString& method, int line, const QString& message)
{
    using frame::Messages;
    iserror = true;
    const QString part = lastPart(method);
    if (number == xb::err::RecordInUseByAnother) {
        Messages::beep();
        Messages::box(u("Se záznamem právě pracuje jiný uživatel v síti."), frame::Buttons::Ok, frame::Icon::Warning,
                      u("Výstraha"));
        return ErrorResult::Continue;
    }
    if (number == xb::err::FileAccessDenied && part.compare(QLatin1String("OPENTABLES"), Qt::CaseInsensitive) == 0) {
        Messages::beep();
        Messages::box(u("K některé z tabulek byl odepřen přístup."), frame::Buttons::Ok, frame::Icon::Warning,
                      u("Výstraha"));
        if (frame::oApp)
            frame::oApp->openerror = true;
        openerror = true;
        return ErrorResult::Continue;
    }
    if (number == xb::err::TableNotInDatabase && openerror &&
        part.compare(QLatin1String("CLOSETABLES"), Qt::CaseInsensitive) == 0)
        return ErrorResult::Continue;

    Messages::beep();
    const QString text = u("Chyba: ") + QStringLiteral("%1").arg(number, 4) + QLatin1Char(' ') + message +
                         QLatin1Char('\n') + u("Metoda: ") + method + QLatin1Char('\n') + u("Řádek: ") +
                         QString::number(line);
    const frame::Answer a =
        Messages::box(text, frame::Buttons::AbortRetryIgnore, frame::Icon::Stop, u("Objevila se chyba"));
    if (a == frame::Answer::Abort)
        aborterror(number, method, line, message);
    return a == frame::Answer::Retry ? ErrorResult::Retry : ErrorResult::Continue;
}

void baseform::aborterror(int number, const QString& method, int line, const QString& message)
{
    // Do is the main loop a fatal error returns to.
    const bool mainLoop = frame::oApp && frame::oApp->isInDo();
    setAborting(true);

    try {
        m_session->transaction().rollbackAll();
    } catch (const xb::Error&) {
    }
    for (const CursorDef& def : m_cursors) {
        if (def.database.isEmpty())
            continue;
        try {
            if (xb::Cursor* c = m_session->cursor(def.alias))
                if (c->buffering() != xb::Buffering::None)
                    c->tableRevert(true);
        } catch (const xb::Error&) {
        }
    }

    frame::ErrorLogEntry entry;
    entry.when = QDateTime::currentDateTime();
    entry.machine = xb::os::machineName() + QStringLiteral(" # ") + xb::os::userName();
    entry.number = number;
    entry.method = method;
    entry.caption = caption();
    entry.line = line;
    entry.message = message;
    const QString logFile = frame::oApp
                                ? frame::oApp->errorLogFile()
                                : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ErrorLog.Txt"));
    frame::appendErrorLog(logFile, entry);

    // The modal forms around this one end their exec(), so control can get back to the loop.
    for (qsizetype i = modalStack().size() - 1; i >= 0; --i) {
        baseform* f = modalStack()[i];
        if (f && f != this && f->isVisible())
            f->QDialog::done(QDialog::Rejected);
    }
    release();

    if (mainLoop) {
        frame::oApp->endWait();
    } else if (!frame::oApp || frame::oApp->Cleanup()) {
        // A form that refuses to close keeps the program running.
        programEnd()();
    }
    throw AbortError{};
}

std::vector<BoundControl*> baseform::boundControls() const
{
    std::vector<BoundControl*> out;
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* c = dynamic_cast<BoundControl*>(w))
            out.push_back(c);
    return out;
}

BoundControl* baseform::activeBoundControl() const
{
    QWidget* w = QApplication::focusWidget();
    if (!w || (w != this && !isAncestorOf(w)))
        return nullptr;
    for (; w && w != this; w = w->parentWidget())
        if (auto* c = dynamic_cast<BoundControl*>(w))
            return c;
    return nullptr;
}

xb::Cursor* baseform::boundCursor(const QString& source, int* field) const
{
    const qsizetype dot = source.indexOf(QLatin1Char('.'));
    xb::Cursor* c = dot < 0 ? m_session->selected() : m_session->cursor(source.left(dot).trimmed());
    const int f = c ? c->fieldIndex(dot < 0 ? source.trimmed() : source.mid(dot + 1).trimmed()) : -1;
    if (field)
        *field = f;
    return f < 0 ? nullptr : c;
}

xb::Value baseform::boundValue(const QString& source) const
{
    int field = -1;
    xb::Cursor* c = boundCursor(source, &field);
    if (!c || c->eof() || c->bof())
        return xb::Value();
    return c->value(field);
}

bool baseform::writeBound(const QString& source, const xb::Value& value)
{
    int field = -1;
    xb::Cursor* c = boundCursor(source, &field);
    if (!c)
        return false;
    iserror = false;
    if (!guard([&] { c->replace(field, value); }))
        return false;
    return sameFieldValue(c->value(field), value);
}

baseform* baseform::formOf(const QWidget* widget)
{
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* f = qobject_cast<baseform*>(w))
            return f;
    return nullptr;
}

void baseform::showModeless()
{
    frame::MainWindow* main = frame::oApp ? frame::oApp->mainWindow() : nullptr;
    if (main && !qobject_cast<QMdiSubWindow*>(parentWidget())) {
        QWidget* sub = main->addForm(this);
        // Only a form with a maximise button (a list) offers one in its subwindow's frame.
        Qt::WindowFlags frame = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint))
            frame |= Qt::WindowMaximizeButtonHint;
        sub->setWindowFlags(frame);
        if (m_pendingPos)
            sub->move(*m_pendingPos);
        sub->show();
    } else if (m_pendingPos && isWindow()) {
        placeWindow(*m_pendingPos);
    }
    m_pendingPos.reset();
    show();
}

QVariant baseform::runModal()
{
    m_modal = true;
    setModal(true);
    if (m_pendingPos && isWindow())
        placeWindow(*m_pendingPos);
    m_pendingPos.reset();
    modalStack().append(this);
    QPointer<baseform> self(this);
    exec();
    modalStack().removeAll(self);
    modalStack().removeAll(nullptr);
    QVariant result = m_returnValue.isValid() ? m_returnValue : QVariant(false);
    const bool aborted = isAborting();
    if (self) {
        if (!m_closed) {
            // Ended by the fatal-error exit of a form it opened: released without a question.
            m_releasing = true;
            runClosingSteps();
        }
        deleteLater();
    }
    if (aborted && slotDepth() > 0)
        throw AbortError{};
    return aborted ? QVariant(false) : result;
}

void baseform::setProgramEnd(std::function<void()> end) { programEnd() = std::move(end); }

} // namespace formbase
