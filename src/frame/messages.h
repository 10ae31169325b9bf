// The one message service of the program: every message box, question, wait window, beep and
// folder choice goes through here, so that tests can answer questions through a scripted
// responder and read back every text and title the user would have seen.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace frame {

enum class Icon
{
    None,
    Stop,
    Question,
    Warning,
    Information
};
enum class Buttons
{
    Ok,
    OkCancel,
    AbortRetryIgnore,
    YesNoCancel,
    YesNo,
    RetryCancel
};
enum class Answer
{
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No
};

// The caption of the button of an answer in the real dialogs ("Přerušit", "Opakovat", "Ignorovat").
QString buttonText(Answer answer);

// What the user was shown, in order.
struct ShownMessage
{
    enum class Kind
    {
        Box,
        Wait,
        FolderDialog,
        FileDialog
    };
    Kind kind = Kind::Box;
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool beeped = false; // a beep sounded since the previous message
    Answer answer = Answer::Ok;
};

// A file to choose: the dialog's title, the prompt before the name, the caption of its accept
// button, the extensions offered ("wav", "exe,com"; empty: any file) and where it starts.
struct FileChoice
{
    QString title;
    QString prompt;
    QString button;
    QString extensions;
    QString start;
};

// Answers the questions instead of a person; installed by tests (ScriptedResponder) or left
// to the default one that shows real Qt dialogs.
class Responder
{
public:
    virtual ~Responder() = default;
    virtual Answer box(const QString& text, Buttons buttons, Icon icon, const QString& title) = 0;
    virtual void waitWindow(const QString& text, int timeoutMs) = 0;
    virtual void clearWaitWindow() = 0;
    // Empty text: the user cancelled.
    virtual QString chooseFolder(const QString& prompt, const QString& start) = 0;
    // Empty text: the user cancelled.
    virtual QString chooseFile(const FileChoice& choice) = 0;
    virtual void beep() = 0;
};

class Messages
{
public:
    // The modal box; returns the button the user chose. An Ok box always returns Ok.
    static Answer box(const QString& text, Buttons buttons, Icon icon, const QString& title);
    // A small window at the top right of the main window; timeoutMs 0 keeps it until cleared,
    // until the next message or until the user presses a key or clicks.
    static void wait(const QString& text, int timeoutMs = 0);
    static void clearWait();
    static QString chooseFolder(const QString& prompt, const QString& start = QString());
    static QString chooseFile(const FileChoice& choice);
    // Sounds only while the bell is on (the Bell setting).
    static void beep();

    static void setBellOn(bool on);
    static bool bellOn();
    // Where real dialogs are parented and where the wait window sits.
    static void setParentWindow(QWidget* window);
    static QWidget* parentWindow();

    // Replaces the responder; returns the previous one. nullptr restores the real dialogs.
    static Responder* setResponder(Responder* responder);
    static Responder* responder();
};

// For tests: answers boxes that offer a choice with the scripted answers in order, answers Ok
// boxes by itself, takes folder and file choices from their own script (empty text cancels), records
// everything shown. Installs itself for its lifetime.
class ScriptedResponder : public Responder
{
public:
    explicit ScriptedResponder(std::vector<Answer> answers = {}, QList<QString> folders = {});
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    void addAnswers(std::initializer_list<Answer> answers);
    void addFolder(const QString& folder);

    const QList<ShownMessage>& shown() const { return m_shown; }
    QList<ShownMessage> boxes() const; // without wait windows and folder dialogs
    QStringList texts() const;         // of every box, in order
    int beeps() const { return m_beeps; }
    // Questions that found no scripted answer or an answer not among their buttons, and folder
    // dialogs without a scripted folder: a test expects this empty.
    const QStringList& unanswered() const { return m_unanswered; }
    bool allAnswersUsed() const { return m_next >= m_answers.size() && m_nextFolder >= m_folders.size(); }
    bool waitShown() const { return m_waitShown; }

    Answer box(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    void waitWindow(const QString& text, int timeoutMs) override;
    void clearWaitWindow() override;
    QString chooseFolder(const QString& prompt, const QString& start) override;
    QString chooseFile(const FileChoice& choice) override;
    void beep() override;

private:
    Responder* m_previous = nullptr;
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    QList<QString> m_folders;
    qsizetype m_nextFolder = 0;
    QList<ShownMessage> m_shown;
    QStringList m_unanswered;
    int m_beeps = 0;
    bool m_beepPending = false;
    bool m_waitShown = false;
};

} // namespace frame
