#include "mainmenu.h"
#include "xbase/utf8.h"

#include "application.h"
#include "mainwindow.h"
#include "messages.h"

#include <array>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace frame {

namespace {

enum EditCommand
{
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    Clear,
    SelectAll
};

struct BarRow
{
    bool separator;
    MenuBar bar;
    const char* caption;
    const char* status;
};

constexpr BarRow sep() { return {true, MenuBar::KonecProgramu, nullptr, nullptr}; }
constexpr BarRow bar(MenuBar b, const char* caption, const char* status = nullptr)
{
    return {false, b, caption, status};
}

const BarRow kUlohy[] = {
    bar(MenuBar::PrehledBytu, "Přehled bytů a nájemců"),
    sep(),
    bar(MenuBar::NastaveniRoku, "Nastavení roku"),
    sep(),
    bar(MenuBar::KvrKonf, "Konfigurace pro import dat ze Kaverin"),
    bar(MenuBar::KvrImp, "Import dat ze Kaverin"),
    sep(),
    bar(MenuBar::ImportSouboru, "Import dat ze souboru typu DBF nebo XLS"),
    sep(),
    bar(MenuBar::ZarazeniDomu, "Zařazení domů (načtení cílového nájemného) dle MMR"),
    sep(),
    bar(MenuBar::HromPres, "Hromadné zkopírování bytů do jiného roku"),
    bar(MenuBar::HromDel, "Hromadné zrušení bytů z evidence"),
    bar(MenuBar::DatumOdeslani, "Hromadný zápis data odeslání"),
    bar(MenuBar::DatumDoruceni, "Hromadný zápis data doručení"),
    bar(MenuBar::DatumRealizace, "Hromadný zápis data realizace zvýšení nájemného"),
    bar(MenuBar::Udaje, "Hromadný zápis údaje 1 - 4"),
    sep(),
    bar(MenuBar::KvrExp, "Export dat do Kaverin"),
    sep(),
    bar(MenuBar::KonecProgramu, "Konec programu"),
};

const BarRow kSestavy[] = {
    bar(MenuBar::Oznameni, "Oznámení, soupiska, obálky"),
    bar(MenuBar::PrehledBytuSestava, "Přehled bytů v evidenci"),
    bar(MenuBar::ProtokolPloch, "Protokol o zvýšení nájemného s výčtem ploch"),
    bar(MenuBar::PrehledNajemcu, "Přehled nájemců včetně starého a nového nájmu"),
    bar(MenuBar::SeznamOznameni, "Seznam odeslaných, neodeslaných, doručených, nedoručených oznámení"),
    bar(MenuBar::SeznamDomu, "Seznam domů"),
};

struct EditRow
{
    EditCommand command;
    const char* caption;
    const char* shortcut;
    const char* status;
    bool separatorAfter;
};

const EditRow kEditace[] = {
    {Undo, "&Zpět", "Ctrl+Z", "Anuluje poslední příkaz nebo akci.", false},
    {Redo, "Znov&u", "Ctrl+R", "Opakuje poslední příkaz či akci.", true},
    {Cut, "Vy&jmout", "Ctrl+X", "Odstraní vybranou oblast a umístí ji do schránky.", false},
    {Copy, "&Kopírovat", "Ctrl+C", "Zkopíruje vybranou oblast do schránky.", false},
    {Paste, "&Vložit", "Ctrl+V", "Vloží obsah schránky.", false},
    {Clear, "Vy&mazat", nullptr, "Odstraní vybranou oblast a neumístí ji do schránky.", true},
    {SelectAll, "Vybr&at vše", "Ctrl+A", "Vybere všechny řádky textu nebo objekty v aktuálním okně.", false},
};

using ::xb::u;

bool needsGuard(MenuBar b)
{
    return b == MenuBar::NastaveniRoku || b == MenuBar::UdrzbaDB || b == MenuBar::VytvoreniCdx;
}

} // namespace

MainMenu::MainMenu(Application& app, MainWindow& window) : QObject(&window), m_app(app), m_window(window)
{
    m_bar = window.menuBar();
    build();
    refresh();
}

MainMenu::~MainMenu() = default;

void MainMenu::build()
{
    m_bar->clear();
    auto addPad = [this](MenuPad p, const char* caption, const char* status) {
        QMenu* m = m_bar->addMenu(u(caption));
        m->setObjectName(QStringLiteral("pad%1").arg(int(p)));
        if (status)
            m->menuAction()->setStatusTip(u(status));
        m_pads[p] = m;
        return m;
    };
    auto addBars = [this](QMenu* m, const BarRow* rows, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (rows[i].separator) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(u(rows[i].caption));
            if (rows[i].status)
                a->setStatusTip(u(rows[i].status));
            const MenuBar b = rows[i].bar;
            connect(a, &QAction::triggered, this, [this, b] { run(b); });
            m_actions[b] = a;
        }
    };

    addBars(addPad(MenuPad::Ulohy, "Ú&lohy", nullptr), kUlohy, std::size(kUlohy));
    addBars(addPad(MenuPad::Sestavy, "&Sestavy", "Úlohy, které byste měli provést každý měsíc"), kSestavy,
            std::size(kSestavy));

    QMenu* edit = addPad(MenuPad::Editace, "&Editace", "Upraví text nebo aktuální výběr");
    for (const EditRow& r : kEditace) {
        QAction* a = edit->addAction(u(r.caption));
        a->setStatusTip(u(r.status));
        if (r.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(r.shortcut)));
        const int c = r.command;
        connect(a, &QAction::triggered, this, [c] { editCommand(c); });
        if (r.separatorAfter)
            edit->addSeparator();
    }

    QMenu* servis = addPad(MenuPad::Servis, "Se&rvis", nullptr);
    addBars(servis,
            std::array{bar(MenuBar::UdrzbaDB, "Údržba databáze"), bar(MenuBar::VytvoreniCdx, "Vytvoření CDX souborů"),
                       sep()}
                .data(),
            3);
    m_definice = servis->addMenu(QStringLiteral("Definice"));
    addBars(m_definice, std::array{bar(MenuBar::CiloveHodnoty, "Cílové hodnoty měsíčního nájemného v Kč/m2")}.data(),
            1);
    servis->addSeparator();
    addBars(servis, std::array{bar(MenuBar::Nastaveni, "Nastavení")}.data(), 1);

    m_aboutPad = m_bar->addAction(QStringLiteral("&O aplikaci"));
    connect(m_aboutPad, &QAction::triggered, this, [this] { run(MenuBar::OAplikaci); });
    m_actions[MenuBar::OAplikaci] = m_aboutPad;

    // Ending the program is the frame's own.
    m_targets[MenuBar::KonecProgramu] = [this] {
        m_app.endWait();
        return true;
    };
}

void MainMenu::refresh()
{
    for (auto& [b, a] : m_actions)
        a->setVisible(m_targets.count(b) > 0);
    m_definice->menuAction()->setVisible(hasTarget(MenuBar::CiloveHodnoty));

    for (auto& [p, m] : m_pads) {
        if (p == MenuPad::Editace)
            continue;
        // A separator shows only between two visible groups.
        const QList<QAction*> items = m->actions();
        bool any = false;
        QAction* pendingSeparator = nullptr;
        for (QAction* a : items) {
            if (a->isSeparator()) {
                a->setVisible(false);
                if (any)
                    pendingSeparator = a;
                continue;
            }
            if (!a->isVisible())
                continue;
            if (pendingSeparator) {
                pendingSeparator->setVisible(true);
                pendingSeparator = nullptr;
            }
            any = true;
        }
        m->menuAction()->setVisible(any);
    }
}

void MainMenu::setTarget(MenuBar b, Target target)
{
    if (b == MenuBar::KonecProgramu || !target)
        return;
    m_targets[b] = std::move(target);
    refresh();
}

void MainMenu::clearTarget(MenuBar b)
{
    if (b == MenuBar::KonecProgramu)
        return;
    m_targets.erase(b);
    refresh();
}

bool MainMenu::hasTarget(MenuBar b) const { return m_targets.count(b) > 0; }

bool MainMenu::trigger(MenuBar b)
{
    if (!hasTarget(b))
        return false;
    run(b);
    return true;
}

QAction* MainMenu::action(MenuBar b) const
{
    auto it = m_actions.find(b);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainMenu::pad(MenuPad p) const
{
    if (p == MenuPad::Okno)
        return m_okno;
    auto it = m_pads.find(p);
    return it == m_pads.end() ? nullptr : it->second;
}

QAction* MainMenu::padAction(MenuPad p) const
{
    if (p == MenuPad::OAplikaci)
        return m_aboutPad;
    QMenu* m = pad(p);
    return m ? m->menuAction() : nullptr;
}

bool MainMenu::noFormsOpen()
{
    for (QWidget* w : m_window.openWindows()) {
        if (MainWindow::isForm(w)) {
            Messages::beep();
            Messages::box(u("Před spuštěním této úlohy musíte uzavřít všechy formuláře!"), Buttons::Ok, Icon::Warning,
                          u("Výstraha"));
            return false;
        }
    }
    return true;
}

void MainMenu::run(MenuBar b)
{
    auto it = m_targets.find(b);
    if (it == m_targets.end())
        return;
    const Target target = it->second; // the target may replace itself
    if (b == MenuBar::VytvoreniCdx &&
        Messages::box(u("Přeindexování souborů může trvat na rozsáhlých datech i desítky minut. Zajistěte, aby ke "
                        "stejným datům nyní nepřistupoval jiný uživatel. Chcete pokračovat?"),
                      Buttons::YesNo, Icon::Question, u("Dotaz")) != Answer::Yes)
        return;
    if (needsGuard(b) && !noFormsOpen())
        return;
    bool result = false;
    m_app.guard(QStringLiteral("HLAVNI"), [&] { result = target(); });
    if (b == MenuBar::Nastaveni && result) {
        Messages::beep();
        Messages::box(u("Došlo k změně databáze. Program bude restartován!"), Buttons::Ok, Icon::Information,
                      u("Upozornění"));
        m_app.reload = true;
        m_app.endWait();
    }
}

void MainMenu::editCommand(int command)
{
    QWidget* w = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        w = spin->findChild<QLineEdit*>();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        switch (command) {
        case Undo: e->undo(); break;
        case Redo: e->redo(); break;
        case Cut: e->cut(); break;
        case Copy: e->copy(); break;
        case Paste: {
            // Pasted as the keyboard pastes, so a text box that takes what fits does so here too.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::sendEvent(e, &press);
            break;
        }
        case Clear:
            if (e->hasSelectedText())
                e->del();
            break;
        case SelectAll: e->selectAll(); break;
        }
        return;
    }
    auto textCommand = [command](auto* e) {
        switch (command) {
        case Undo: e->undo(); break;
        case Redo: e->redo(); break;
        case Cut: e->cut(); break;
        case Copy: e->copy(); break;
        case Paste: e->paste(); break;
        case Clear: {
            QTextCursor c = e->textCursor();
            c.removeSelectedText();
            e->setTextCursor(c);
            break;
        }
        case SelectAll: e->selectAll(); break;
        }
    };
    if (auto* e = qobject_cast<QTextEdit*>(w))
        textCommand(e);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        textCommand(e);
}

void MainMenu::addWindowBar(QWidget* form)
{
    if (!form || hasWindowBar(form))
        return;
    if (!m_okno) {
        m_okno = new QMenu(QStringLiteral("O&kno"), m_bar);
        m_okno->setObjectName(QStringLiteral("padOkno"));
        m_bar->insertMenu(m_aboutPad, m_okno);
    }
    QAction* a = m_okno->addAction(form->windowTitle());
    QPointer<QWidget> guarded(form);
    connect(a, &QAction::triggered, this, [guarded] { MainWindow::activateForm(guarded); });
    connect(form, &QWidget::windowTitleChanged, a, &QAction::setText);
    connect(form, &QObject::destroyed, this, [this, a] {
        for (auto& [w, bar] : m_windowBars)
            if (bar == a)
                w = nullptr;
        removeWindowBar(nullptr);
    });
    m_windowBars.append({guarded, a});
}

void MainMenu::removeWindowBar(QWidget* form)
{
    // A null form removes the bars whose forms are gone.
    for (qsizetype i = m_windowBars.size() - 1; i >= 0; --i) {
        if (m_windowBars[i].first == form) {
            delete m_windowBars[i].second;
            m_windowBars.removeAt(i);
        }
    }
    if (m_okno && m_windowBars.isEmpty()) {
        delete m_okno;
        m_okno = nullptr;
    }
}

bool MainMenu::hasWindowBar(const QWidget* form) const
{
    for (const auto& [w, a] : m_windowBars)
        if (form && w == form)
            return true;
    return false;
}

QList<QAction*> MainMenu::windowBars() const
{
    QList<QAction*> out;
    for (const auto& [w, a] : m_windowBars)
        out.append(a);
    return out;
}

} // namespace frame
