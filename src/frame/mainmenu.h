// MainMenu: the main menu module HLAVNI. The pads and bars are one table (caption, access key,
// status-bar text, shortcut); a bar appears only once its target has been registered, so the menu
// never offers a window that does not exist. The Editace pad works on the focused editor, and the
// Window pad Okno lists the open forms that ask for it, each bar tied to its form object.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace frame {

class Application;
class MainWindow;

enum class MenuPad
{
    Ulohy,
    Sestavy,
    Editace,
    Servis,
    Okno,
    OAplikaci
};

enum class MenuBar
{
    // Úlohy
    PrehledBytu,
    NastaveniRoku,
    KvrKonf,
    KvrImp,
    ImportSouboru,
    ZarazeniDomu,
    HromPres,
    HromDel,
    DatumOdeslani,
    DatumDoruceni,
    DatumRealizace,
    Udaje,
    KvrExp,
    KonecProgramu,
    // Sestavy
    Oznameni,
    PrehledBytuSestava,
    ProtokolPloch,
    PrehledNajemcu,
    SeznamOznameni,
    SeznamDomu,
    // Servis
    UdrzbaDB,
    VytvoreniCdx,
    CiloveHodnoty, // in the submenu Definice
    Nastaveni,
    // the pad O aplikaci runs its target at once
    OAplikaci,
};

class MainMenu : public QObject
{
    Q_OBJECT
public:
    // The target of a bar: runs the task or opens the form. Only the settings bar reads the
    // result (true: the data folder was changed).
    using Target = std::function<bool()>;

    MainMenu(Application& app, MainWindow& window);
    ~MainMenu() override;

    // Makes the bar appear, running target when chosen. The menu adds what the bar itself does
    // around it: the guard against open forms, the question before rebuilding the indexes, the
    // restart notice after the settings changed the data folder.
    void setTarget(MenuBar bar, Target target);
    void clearTarget(MenuBar bar);
    bool hasTarget(MenuBar bar) const;
    // Runs the bar as if the user chose it (false when it has no target).
    bool trigger(MenuBar bar);

    QAction* action(MenuBar bar) const;
    QMenu* pad(MenuPad pad) const; // nullptr for O aplikaci and for Okno while it has no bar
    QAction* padAction(MenuPad pad) const;

    // The guard of the tasks that need every form closed: false (after its warning) when a
    // form is open on the main window.
    bool noFormsOpen();

    // Window menu: one bar per form, captioned with the form's window title and following it.
    void addWindowBar(QWidget* form);
    void removeWindowBar(QWidget* form);
    bool hasWindowBar(const QWidget* form) const;
    QList<QAction*> windowBars() const;

private:
    struct Item;
    void build();
    void refresh();
    void run(MenuBar bar);
    static void editCommand(int command);

    Application& m_app;
    MainWindow& m_window;
    QMenuBar* m_bar;
    std::map<MenuPad, QMenu*> m_pads;
    QAction* m_aboutPad = nullptr;
    QMenu* m_definice = nullptr;
    std::map<MenuBar, QAction*> m_actions;
    std::map<MenuBar, Target> m_targets;
    QMenu* m_okno = nullptr;
    QList<QPair<QPointer<QWidget>, QAction*>> m_windowBars;
};

} // namespace frame
