// Application: the one application object oApp. It holds the folders and switches the whole
// program shares, reads and writes the INI file, checks and opens the data folder and runs the
// main loop of the program.
#pragma once

#include "xbase/dbf/value.h"
#include "xbase/error.h"

#include "errorguard.h"
#include "messages.h"
#include "settings.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>

namespace frame {

class Environment;
class ErrorMessager;
class MainWindow;
class MainMenu;
class DataSetOpener;

// A row of seznamscreen: the form module as passed to DoForm and the form object it created.
struct ScreenRow
{
    QString module;
    QString form;
};

// Letters, digits, "-" and "_" only: the machine name becomes part of the INI file's name.
bool isValidMachineName(const QString& name);
// "MORVADEL" + machine + ".INI" in the program folder (an existing file in another letter case wins).
QString iniFileName(const QString& programFolder, const QString& machine);
// Folder text with a trailing "/" ("" stays "", a folder ending in "\\" is left as it is).
QString withTrailingSlash(const QString& folder);
// Loads Qt's own Czech texts (standard buttons, dialogs) when the translations are installed.
bool installCzechTranslations();

class Application : public QObject
{
    Q_OBJECT
public:
    // programFolder: the folder of the executable; machine: "" or a valid machine name.
    Application(MainWindow* mainWindow, const QString& programFolder, const QString& machine);
    ~Application() override;

    // What the INI file, the program folder and CONFIG set.
    Settings settings;
    // The main window's caption before the program set its own; restored at the end.
    QString coldwindcaption;
    int n_prebrat_castku_z_ploch = 0;
    bool iserror = false;
    // Number of the last error Error received; kept when a handled error clears iserror, so the
    // caller still knows what failed.
    int lasterror = 0;
    bool openerror = false;
    QList<ScreenRow> seznamscreen{ScreenRow{}};
    bool jeaktivninahled = false;
    bool reload = false;
    bool lisclean = false;
    QString gcmachine;

    Environment* oEnvironment() const { return m_environment.get(); }
    MainWindow* mainWindow() const { return m_mainWindow; }
    MainMenu* mainMenu() const { return m_menu.get(); }
    // The error messenger; lives as long as the application object.
    ErrorMessager& oErrMess() const { return *m_errMess; }

    // The engine side that opens the data set (the container shared in the global session).
    void setDataSetOpener(DataSetOpener* opener) { m_opener = opener; }
    DataSetOpener* dataSetOpener() const { return m_opener; }

    // The main loop; returns when the program should end.
    void Do();
    // Asks every open window to close (at most 100); false when a form refused.
    bool Cleanup();
    void Cleanup2();
    // Ends the wait for events of Do (menu "Konec programu", closing the main window, a fatal
    // error of a form). Harmless when no wait is running.
    void endWait();
    bool isWaitingForEvents() const { return m_waiting; }
    // True while Do runs: a form's fatal-error exit returns into it.
    bool isInDo() const { return m_inDo; }

    // Typed INI access; false / the default when the item or section is empty or nothing was
    // written or read. The global flag is accepted and ignored: there is one INI file.
    bool SaveToIni(const xb::Value& value, const QString& item, const QString& section, bool global = false);
    xb::Value ReadFromIni(const xb::Value& def, const QString& item, const QString& section, bool global = false);
    QString ReadFromIni(const QString& def, const QString& item, const QString& section, bool global = false);
    QString ReadFromIni(const char* def, const QString& item, const QString& section, bool global = false);
    bool ReadFromIni(bool def, const QString& item, const QString& section, bool global = false);
    int ReadFromIni(int def, const QString& item, const QString& section, bool global = false);
    bool SaveToIni(const QString& value, const QString& item, const QString& section, bool global = false);
    bool SaveToIni(const char* value, const QString& item, const QString& section, bool global = false);
    bool SaveToIni(bool value, const QString& item, const QString& section, bool global = false);
    bool SaveToIni(int value, const QString& item, const QString& section, bool global = false);

    // The data folder (defined in datafolder.cpp).
    bool OvereniDatovehoZdroje();
    bool VytvoritPrazdneData(const QString& path);
    bool OpenDBC();
    bool NactiNastaveni();
    // Program folder + "TABLENEW/", in whatever letter case it exists.
    QString tableNewFolder() const;
    // The container file of the data folder (the existing one in any letter case, else the
    // expected name).
    QString databaseFile() const;

    // The application object's error handler: answers the known numbers, else the three-button
    // box. Returns Retry when the command should run again; Abort has already run Cleanup.
    Answer Error(int number, const QString& method, int line, const QString& message);
    Answer Error(const xb::Error& e, const QString& method, int line = 0)
    {
        return Error(e.number(), method, line, e.message());
    }
    // Runs a command that may fail through the error guard, answered by Error; Retry runs it again.
    // True when it succeeded.
    template <class F>
    bool guard(const QString& method, F&& command, int line = 0)
    {
        return runGuarded(m_errorHandler, method, line, std::forward<F>(command));
    }

    // Where ErrorLog.Txt goes: the program folder when it is writable, else the user's data folder.
    QString errorLogFile() const;

private:
    // The guard's view of Error: Abort has run Cleanup there, and the interrupted method goes on.
    class GuardHandler final : public ErrorHandler
    {
    public:
        explicit GuardHandler(Application& app) : m_app(app) {}
        ErrorResult Error(int number, const QString& method, int line, const QString& message) override
        {
            return m_app.Error(number, method, line, message) == Answer::Retry ? ErrorResult::Retry
                                                                               : ErrorResult::Continue;
        }

    private:
        Application& m_app;
    };

    void Init();
    void waitForEvents();
    void quitWhenShown();
    void showConfigError();

    MainWindow* m_mainWindow;
    GuardHandler m_errorHandler{*this};
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<MainMenu> m_menu;
    std::unique_ptr<ErrorMessager> m_errMess;
    DataSetOpener* m_opener = nullptr;
    QEventLoop* m_wait = nullptr;
    bool m_waiting = false;
    bool m_endRequested = false;
    bool m_inDo = false;
};

// The one application object; null before it is created and after it is destroyed.
inline Application* oApp = nullptr;

} // namespace frame
