#include "messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace frame {

namespace {

// The wait window: a small frameless note that goes away on its timeout, on the next key or
// click, or when the next one replaces it.
class WaitWindow : public QLabel
{
public:
    WaitWindow() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("waitWindow"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMargin(8);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setAutoFillBackground(true);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { hide(); });
    }
    void present(const QString& text, int timeoutMs, QWidget* anchor)
    {
        setText(text);
        adjustSize();
        QRect area = anchor && anchor->isVisible()
                         ? anchor->geometry()
                         : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, 800, 600));
        move(area.right() - width() - 16, area.top() + 16);
        show();
        raise();
        if (timeoutMs > 0)
            m_timer.start(timeoutMs);
        else
            m_timer.stop();
        if (!m_filtering) {
            qApp->installEventFilter(this);
            m_filtering = true;
        }
        // Painted at once: the caller usually goes on working without returning to the loop.
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void dismiss()
    {
        m_timer.stop();
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
            dismiss();
        return QLabel::eventFilter(watched, event);
    }

private:
    QTimer m_timer;
    bool m_filtering = false;
};

QPointer<QWidget> g_parent;
QPointer<WaitWindow> g_wait;
bool g_bell = true;

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet
{
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;
};

ButtonSet qtButtons(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return {{QMessageBox::Ok}, QMessageBox::Ok};
    case Buttons::OkCancel: return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    // Esc must never take the fatal exit.
    case Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Ignore};
    case Buttons::YesNoCancel: return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case Buttons::YesNo: return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case Buttons::RetryCancel: return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    }
    return {{QMessageBox::Ok}, QMessageBox::Ok};
}

Answer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Ignore: return Answer::Ignore;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Ok;
    }
}

QList<Answer> answersOf(Buttons b)
{
    QList<Answer> out;
    for (auto qb : qtButtons(b).buttons)
        out.append(fromQt(qb));
    return out;
}

Answer escapeOf(Buttons b) { return fromQt(qtButtons(b).escape); }

class DialogResponder : public Responder
{
public:
    Answer box(const QString& text, Buttons buttons, Icon icon, const QString& title) override
    {
        clearWaitWindow();
        // Over the modal form that asks (a top-level dialog of its own), else the main window
        // would be raised above that form and hide it while the box is up.
        QWidget* modal = QApplication::activeModalWidget();
        QMessageBox mb(qtIcon(icon), title, text, QMessageBox::NoButton, modal ? modal : g_parent.data());
        const ButtonSet set = qtButtons(buttons);
        for (auto b : set.buttons)
            mb.addButton(b)->setText(buttonText(fromQt(b)));
        mb.setDefaultButton(set.buttons.first());
        mb.setEscapeButton(set.escape);
        return fromQt(mb.exec());
    }
    void waitWindow(const QString& text, int timeoutMs) override
    {
        if (!g_wait)
            g_wait = new WaitWindow;
        g_wait->present(text, timeoutMs, g_parent ? g_parent->window() : nullptr);
    }
    void clearWaitWindow() override
    {
        if (g_wait)
            g_wait->dismiss();
    }
    QString chooseFolder(const QString& prompt, const QString& start) override
    {
        clearWaitWindow();
        // Qt's own dialog, in Czech with the program's translations (a desktop's native one would
        // speak the desktop's language).
        return QFileDialog::getExistingDirectory(g_parent, prompt, start,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
    QString chooseFile(const FileChoice& choice) override
    {
        clearWaitWindow();
        QFileDialog dialog(g_parent, choice.title, choice.start);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QStringList patterns;
        for (const QString& e : choice.extensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
            patterns << QStringLiteral("*.") + e.trimmed();
        if (!patterns.isEmpty())
            dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
        if (!choice.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::FileName, choice.prompt);
        if (!choice.button.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, choice.button);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }
    void beep() override { QApplication::beep(); }
};

DialogResponder g_dialogs;
Responder* g_responder = &g_dialogs;

} // namespace

QString buttonText(Answer answer)
{
    // Set by us, not left to the translation: Qt's Czech gives "Zrušit" for Abort, which here
    // means delete or cancel.
    switch (answer) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QString::fromUtf8("Zrušit");
    case Answer::Abort: return QString::fromUtf8("Přerušit");
    case Answer::Retry: return QStringLiteral("Opakovat");
    case Answer::Ignore: return QStringLiteral("Ignorovat");
    case Answer::Yes: return QStringLiteral("&Ano");
    case Answer::No: return QStringLiteral("&Ne");
    }
    return QString();
}

Answer Messages::box(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    return g_responder->box(text, buttons, icon, title);
}

void Messages::wait(const QString& text, int timeoutMs) { g_responder->waitWindow(text, timeoutMs); }
void Messages::clearWait() { g_responder->clearWaitWindow(); }

QString Messages::chooseFolder(const QString& prompt, const QString& start)
{
    return g_responder->chooseFolder(prompt, start);
}

QString Messages::chooseFile(const FileChoice& choice) { return g_responder->chooseFile(choice); }

void Messages::beep()
{
    if (g_bell)
        g_responder->beep();
}

void Messages::setBellOn(bool on) { g_bell = on; }
bool Messages::bellOn() { return g_bell; }
void Messages::setParentWindow(QWidget* window) { g_parent = window; }
QWidget* Messages::parentWindow() { return g_parent; }

Responder* Messages::setResponder(Responder* responder)
{
    Responder* previous = g_responder == &g_dialogs ? nullptr : g_responder;
    g_responder = responder ? responder : &g_dialogs;
    return previous;
}

Responder* Messages::responder() { return g_responder; }

ScriptedResponder::ScriptedResponder(std::vector<Answer> answers, QList<QString> folders)
    : m_answers(std::move(answers)), m_folders(std::move(folders))
{
    m_previous = Messages::setResponder(this);
}

ScriptedResponder::~ScriptedResponder() { Messages::setResponder(m_previous); }

void ScriptedResponder::addAnswers(std::initializer_list<Answer> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void ScriptedResponder::addFolder(const QString& folder) { m_folders.append(folder); }

QList<ShownMessage> ScriptedResponder::boxes() const
{
    QList<ShownMessage> out;
    for (const auto& m : m_shown)
        if (m.kind == ShownMessage::Kind::Box)
            out.append(m);
    return out;
}

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const auto& m : boxes())
        out.append(m.text);
    return out;
}

Answer ScriptedResponder::box(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    ShownMessage m{ShownMessage::Kind::Box, text, title, buttons, icon, m_beepPending, Answer::Ok};
    m_beepPending = false;
    if (buttons != Buttons::Ok) {
        const QList<Answer> allowed = answersOf(buttons);
        if (m_next < m_answers.size() && allowed.contains(m_answers[m_next])) {
            m.answer = m_answers[m_next++];
        } else {
            m_unanswered.append(text);
            if (m_next < m_answers.size())
                ++m_next;
            m.answer = escapeOf(buttons);
        }
    }
    m_shown.append(m);
    return m.answer;
}

void ScriptedResponder::waitWindow(const QString& text, int)
{
    m_shown.append({ShownMessage::Kind::Wait, text, QString(), Buttons::Ok, Icon::None, m_beepPending, Answer::Ok});
    m_beepPending = false;
    m_waitShown = true;
}

void ScriptedResponder::clearWaitWindow() { m_waitShown = false; }

QString ScriptedResponder::chooseFolder(const QString& prompt, const QString&)
{
    ShownMessage m{ShownMessage::Kind::FolderDialog,
                   prompt,
                   QString(),
                   Buttons::OkCancel,
                   Icon::None,
                   m_beepPending,
                   Answer::Cancel};
    m_beepPending = false;
    QString folder;
    if (m_nextFolder < m_folders.size()) {
        folder = m_folders[m_nextFolder++];
        if (!folder.isEmpty())
            m.answer = Answer::Ok;
    } else {
        m_unanswered.append(prompt);
    }
    m_shown.append(m);
    return folder;
}

QString ScriptedResponder::chooseFile(const FileChoice& choice)
{
    ShownMessage m{ShownMessage::Kind::FileDialog,
                   choice.prompt,
                   choice.title,
                   Buttons::OkCancel,
                   Icon::None,
                   m_beepPending,
                   Answer::Cancel};
    m_beepPending = false;
    QString file;
    if (m_nextFolder < m_folders.size()) {
        file = m_folders[m_nextFolder++];
        if (!file.isEmpty())
            m.answer = Answer::Ok;
    } else {
        m_unanswered.append(choice.title);
    }
    m_shown.append(m);
    return file;
}

void ScriptedResponder::beep()
{
    ++m_beeps;
    m_beepPending = true;
}

} // namespace frame
