/*
 * Lets the user edit the program's settings on five pages, with a second small dialog for a single
 * folder path. Init copies the settings and the rounding code of CONFIG into the controls, and
 * from then on only the controls change. uloznastaveni copies them back, has the environment apply
 * and save them, and storeRounding updates the CONFIG row. A path chosen in zmenadr comes back as
 * its return value and waits in the folder list until then. A new data folder is saved but not
 * used by the running program; the dialog's return value reports the change.
 */
#include "config.h"
#include "xbase/utf8.h"

#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/environment.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace framedialogs {

using namespace formbase;

namespace {

using ::xb::u;

const QString kConfig = QStringLiteral("CONFIG");

// Option 1 to 4 of the rounding and the code the computation reads.
constexpr int kCodes[4] = {0, 3, 1, 2};

// Anything but "ON" counts as off, an empty setting included; " on " is on.
bool isOn(const QString& s) { return s.trimmed().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0; }
QString onOff(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

// The switches of the page "Prostředí", in the order of their boxes.
QString& switchOf(frame::Settings& s, int i)
{
    // The reference lets one mapping serve both directions: Init reads through it and
    // uloznastaveni assigns through it. The order must match the captions in the constructor, or a
    // box would change another box's setting.
    switch (i) {
    case 0: return s.environment.cstatusbar;
    case 1: return s.environment.cclock;
    case 2: return s.environment.cconfirm;
    case 3: return s.environment.cbell;
    default: return s.environment.ctiskdialog;
    }
}

} // namespace

// Option 2 gives kCodes[1], which is 3. An option outside 1 to 4 falls back to 0, the code of
// option 1, and never reads past the table.
int roundingCode(int option) { return option >= 1 && option <= 4 ? kCodes[option - 1] : 0; }

// The reverse search of roundingCode: code 3 is found at index 1 and gives option 2. An unknown
// code shows option 1, so a later save writes 0 in its place.
int roundingOption(int code)
{
    for (int i = 0; i < 4; ++i)
        if (kCodes[i] == code)
            return i + 1;
    return 1;
}

frmConfig::frmConfig()
{
    setName(QStringLiteral("frmConfig"));
    setCaption(u("Uživatelské nastavení"));
    aliasform = QStringLiteral("Config");
    savewindow = true;
    // No close box and no minimise button: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The table is registered under the same name as alias, and dataCursor(kConfig) in Init and
    // storeRounding finds it by that name.
    addCursor(CursorDef::member(kConfig, kConfig));
    setInitialAlias(kConfig);

    auto* column = new QVBoxLayout(this);
    m_pages = new b_pageframe(this);
    m_pages->setObjectName(QStringLiteral("pgfConfig"));
    m_pages->setTabText(0, u("Prostředí"));
    m_pages->setTabText(1, u("Adresáře"));
    // The first two pages come with the page frame and only get their titles; the other three are
    // added, in the order of their tabs.
    QWidget* backup = m_pages->addPage(u("Zálohovací program"));
    QWidget* other = m_pages->addPage(u("Ostatní"));
    QWidget* rounding = m_pages->addPage(u("Zaokrouhlování"));
    column->addWidget(m_pages, 1);

    // Prostředí
    {
        QWidget* page = m_pages->page(0);
        auto* g = new QGridLayout(page);
        const char* captions[5] = {
            "Zobrazit stavovou řádku", "Zobrazit hodiny ve stavové řádce", "Potvrzovat údaje  klávesou enter",
            "Zapnout zvukový signál při dosažení konce vstupního pole", "Před tiskem zobrazit dialog tiskárny"};
        // The grid row runs ahead of i, because the sound file takes a row of its own: boxes 0 to
        // 3 sit in rows 0 to 3, the file in row 4, box 4 in row 5, and the stretch goes to row 6.
        int r = 0;
        for (int i = 0; i < 5; ++i) {
            m_switches[i] = new b_checkbox(u(captions[i]), page);
            m_switches[i]->setObjectName(QStringLiteral("chkSwitch%1").arg(i + 1));
            g->addWidget(m_switches[i], r++, 0, 1, 3);
            if (i == 3) {
                // The sound file of the signal: chosen, never typed.
                m_bellWav = new b_textbox(page);
                m_bellWav->setObjectName(QStringLiteral("txtBellWav"));
                m_bellWav->setReadOnly(true);
                auto* choose = new QPushButton(QStringLiteral("..."), page);
                choose->setObjectName(QStringLiteral("cmdBellWav"));
                choose->setFixedWidth(32);
                connect(choose, &QPushButton::clicked, this, slot([this] { vyberZvuk(); }));
                // Indents the file under the box it belongs to.
                g->addItem(new QSpacerItem(20, 1), r, 0);
                g->addWidget(m_bellWav, r, 1);
                g->addWidget(choose, r++, 2);
            }
        }
        g->setColumnStretch(1, 1);
        g->setRowStretch(r, 1);
    }
    // Adresáře
    {
        QWidget* page = m_pages->page(1);
        auto* g = new QVBoxLayout(page);
        m_folders = new QTreeWidget(page);
        m_folders->setObjectName(QStringLiteral("grdAdresare"));
        m_folders->setRootIsDecorated(false);
        m_folders->setColumnCount(2);
        m_folders->setHeaderLabels({u("Typ adresáře"), u("Úplná cesta")});
        m_folders->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        connect(m_folders, &QTreeWidget::itemDoubleClicked, this, slot([this] { nastavit(); }));
        g->addWidget(m_folders, 1);
        auto* h = new QHBoxLayout;
        auto* set = new QPushButton(u("<Nastavit"), page);
        set->setObjectName(QStringLiteral("cmdNastavit"));
        connect(set, &QPushButton::clicked, this, slot([this] { nastavit(); }));
        h->addWidget(set);
        h->addStretch();
        g->addLayout(h);
    }
    // Zálohovací program
    {
        auto* g = new QGridLayout(backup);
        g->addWidget(new b_label(u("Zálohovací program"), backup), 0, 0, 1, 2);
        m_program = new b_textbox(backup);
        m_program->setObjectName(QStringLiteral("txtZalProg"));
        // Read-only, so a path gets in by hand only through vyberProgram, which tests that the
        // file can be executed.
        m_program->setReadOnly(true);
        auto* choose = new QPushButton(QStringLiteral("..."), backup);
        choose->setObjectName(QStringLiteral("cmdZalProg"));
        choose->setFixedWidth(32);
        connect(choose, &QPushButton::clicked, this, slot([this] { vyberProgram(); }));
        g->addWidget(m_program, 1, 0);
        g->addWidget(choose, 1, 1);
        g->addWidget(new b_label(u("Parametry zálohovacího programu"), backup), 2, 0, 1, 2);
        m_parameters = new b_textbox(backup);
        m_parameters->setObjectName(QStringLiteral("txtZalParam"));
        m_parameters->setMaxLength(254);
        g->addWidget(m_parameters, 3, 0, 1, 2);
        int r = 4;
        // The labels only explain the placeholders. The parameters are stored as typed, with the
        // placeholders still in them.
        for (const char* line : {"%KVR_DF = cesta k aktuálním datům", "%KVR_ZF = adresář určený pro zálohování",
                                 "%KVR_AG = název aktuální agendy"})
            g->addWidget(new b_label(u(line), backup), r++, 0, 1, 2);
        g->setRowStretch(r, 1);
    }
    // Ostatní
    {
        auto* g = new QVBoxLayout(other);
        g->addWidget(new b_label(u("Adresa odesílatele (pronajímatele)"), other));
        m_sender = new b_editbox(other);
        m_sender->setObjectName(QStringLiteral("edtOdesilatel"));
        g->addWidget(m_sender, 1);
    }
    // Zaokrouhlování
    {
        auto* g = new QVBoxLayout(rounding);
        m_rounding = new b_optiongroup(rounding, 4);
        m_rounding->setObjectName(QStringLiteral("opgZaokrouhleni"));
        m_rounding->setTitle(u("Zaokrouhlit nový měsíční nájem"));
        auto* inner = new QVBoxLayout(m_rounding);
        const char* captions[4] = {"na haléře dolů", "na desetihaléře dolů", "na padesátihaléře dolů",
                                   "na koruny dolů"};
        // The button order is the option number that roundingCode turns into a code: the four
        // captions, from top to bottom, stand for 0, 3, 1 and 2. Moving a caption means moving its
        // entry in kCodes too.
        for (int i = 0; i < 4; ++i) {
            m_rounding->button(i)->setText(u(captions[i]));
            inner->addWidget(m_rounding->button(i));
        }
        g->addWidget(m_rounding);
        g->addStretch();
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_apply = new QPushButton(u("Použít"), this);
    m_cancel = new QPushButton(QStringLiteral("Storno"), this);
    for (QPushButton* b : {m_ok, m_apply, m_cancel}) {
        // Keeps Enter in a text field from pressing one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_apply, &QPushButton::clicked, this, slot([this] { pouzit(); }));
    connect(m_cancel, &QPushButton::clicked, this, slot([this] { storno(); }));
    resize(560, 380);
}

bool frmConfig::Init()
{
    if (!baseform::Init())
        return false;
    frame::Settings& s = frame::oApp->settings;
    // uloznastaveni reads the rows back by position, so this order is fixed: 0 data, 1 and 2 the
    // two report folders, 3 backups.
    aconfigpole = {{u("Datový"), s.paths.cdatapath},
                   {u("Matrice"), s.paths.creportpath},
                   {u("Uživatelské matrice"), s.paths.cuserreportpath},
                   {u("Zálohy"), s.paths.czalohapath}};
    for (const Folder& f : aconfigpole)
        new QTreeWidgetItem(m_folders, {f.name, f.path});
    // With a row selected from the start, the button "<Nastavit" has something to work on at once.
    m_folders->setCurrentItem(m_folders->topLevelItem(0));
    for (int i = 0; i < 5; ++i)
        m_switches[i]->setChecked(isOn(switchOf(s, i)));
    m_bellWav->setValue(xb::Value(s.environment.cbellwav));
    m_program->setValue(xb::Value(s.zalohovani.czalprog));
    m_parameters->setValue(xb::Value(s.zalohovani.czalparam));
    // The setting separates lines with a carriage return, the editor with a line feed. The
    // replacement works on a copy, so the setting itself stays as it was.
    m_sender->setPlainText(QString(s.odesilatel).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    xb::Cursor& c = dataCursor(kConfig);
    // An empty CONFIG counts as code 0 and shows option 1.
    const int code = c.eof() ? 0 : int(c.value(QStringLiteral("zaokr")).toDecimal().toDouble());
    m_rounding->setValue(roundingOption(code));
    return true;
}

void frmConfig::uloznastaveni()
{
    frame::Application& app = *frame::oApp;
    frame::Settings& s = app.settings;
    // The folder the running program works on. It is both the value a change is measured against
    // and the one put back at the end, so pressing "Použít" twice compares with the same folder
    // each time.
    const QString remembered = s.paths.cdatapath;
    for (int i = 0; i < m_folders->topLevelItemCount() && i < aconfigpole.size(); ++i)
        aconfigpole[i].path = m_folders->topLevelItem(i)->text(1).trimmed();
    // Folder names are compared with their case: on this system "Data" and "DATA" are two.
    if (aconfigpole[0].path != remembered)
        lzmenadat = true;
    // The new data folder stands in the settings only while they are being saved below. Leaving
    // this method before it is put back would switch the running program to a folder it has not
    // opened.
    s.paths.cdatapath = aconfigpole[0].path;
    s.paths.creportpath = aconfigpole[1].path;
    s.paths.cuserreportpath = aconfigpole[2].path;
    s.paths.czalohapath = aconfigpole[3].path;
    for (int i = 0; i < 5; ++i)
        switchOf(s, i) = onOff(m_switches[i]->isChecked());
    s.environment.cbellwav = m_bellWav->text().trimmed();
    s.zalohovani.czalprog = m_program->text().trimmed();
    s.zalohovani.czalparam = m_parameters->text().trimmed();
    // The pairs go first: replacing single line feeds first would turn "\r\n" into two carriage
    // returns and add an empty line. "A\r\nB\nC" ends as "A\rB\rC".
    s.odesilatel = m_sender->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    s.odesilatel.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Status bar, clock and bell at once; the controls read the confirmation themselves.
    if (frame::Environment* env = app.oEnvironment()) {
        env->Set();
        env->SaveAllConfig();
    }
    // The running program stays on the data folder it opened; the new one is for the next start.
    s.paths.cdatapath = remembered;
    storeRounding();
}

void frmConfig::storeRounding()
{
    // The code is replaced in the current row, so with an empty CONFIG there is nothing to store
    // and the choice is dropped silently.
    xb::Cursor& c = dataCursor(kConfig);
    if (c.eof())
        return;
    const int code = roundingCode(m_rounding->value());
    // Both steps share one guard: when replace throws, tableUpdate is not reached.
    guard([&] {
        c.replace(QStringLiteral("zaokr"), xb::Value(xb::Decimal(code)));
        c.tableUpdate();
    });
}

void frmConfig::ok()
{
    uloznastaveni();
    zrusitform();
}

// Saves like OK but leaves the dialog open.
void frmConfig::pouzit() { uloznastaveni(); }

// Drops only what was changed since the last save; what "Použít" has already stored stays stored.
void frmConfig::storno() { zrusitform(); }

void frmConfig::Destroy()
{
    // Whichever button closes it, the dialog tells whether the data folder changed.
    setReturnValue(lzmenadat);
    baseform::Destroy();
}

// Changes only the text in the list. The settings get the new path in uloznastaveni, so "Storno"
// of the whole dialog still forgets it.
void frmConfig::nastavit()
{
    QTreeWidgetItem* row = m_folders->currentItem();
    if (!row)
        return;
    // zmenadr answers with the new path, or with the one it was given when cancelled, so writing
    // the result back is harmless in both cases. The type test leaves the row alone when no path
    // comes back.
    const QVariant path = frame::DoInternalForm(QStringLiteral("zmenadr"), {row->text(1)});
    if (path.isValid() && path.typeId() == QMetaType::QString)
        row->setText(1, path.toString());
}

void frmConfig::vyberZvuk()
{
    const QString file = frame::Messages::chooseFile(
        {u("Vyber zvukový soubor"), u("Název souboru"), u("Vybrat"), QStringLiteral("wav"), m_bellWav->text()});
    // An empty name means that nothing was chosen, and the earlier sound file stays.
    if (!file.isEmpty())
        m_bellWav->setValue(xb::Value(file));
}

void frmConfig::vyberProgram()
{
    // Any executable of this system; it is only stored, never run.
    const QString file = frame::Messages::chooseFile(
        {u("Vyberte program pro zálohování"), u("Program"), u("Vybrat"), QString(), m_program->text()});
    if (file.isEmpty())
        return;
    // The test runs when the file is chosen, not when the settings are saved. A refused file
    // leaves the earlier program in the box.
    if (!QFileInfo(file).isExecutable()) {
        frame::Messages::beep();
        frame::Messages::box(u("Soubor %1 není spustitelný program.").arg(file), frame::Buttons::Ok,
                             frame::Icon::Warning, u("Chyba"));
        return;
    }
    m_program->setValue(xb::Value(file));
}

void frmConfig::keyPressEvent(QKeyEvent* event)
{
    // Escape ends the dialog the way "Storno" does, without saving, and is not passed on to the
    // base form.
    if (event->key() == Qt::Key_Escape) {
        formbase::runSlot(*this, QStringLiteral("frmConfig.KeyPress"), __LINE__, [this] { storno(); });
        return;
    }
    baseform::keyPressEvent(event);
}

frame::TaskForm* frmConfig::create(const QVariantList&) { return formbase::openForm(new frmConfig); }

// --- zmenadr ---------------------------------------------------------------------------------------

zmenadr::zmenadr(const QString& path) : m_original(path)
{
    setName(QStringLiteral("Baseform1"));
    setCaption(u("Výběr adresáře"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* g = new QGridLayout(this);
    g->addWidget(new b_label(u("Adresář"), this), 0, 0);
    m_path = new b_textbox(this);
    m_path->setObjectName(QStringLiteral("txtAdresar"));
    m_path->setMaxLength(254);
    m_path->setMinimumWidth(360);
    m_path->setValue(xb::Value(path));
    // Sent on Enter as well as when the field loses the focus, so the path is tidied before the
    // user goes on to another control.
    connect(m_path, &QLineEdit::editingFinished, this, slot([this] { pathLeft(); }));
    g->addWidget(m_path, 0, 1);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("cmdVyber"));
    m_browse->setFixedWidth(32);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, slot([this] { browse(); }));
    g->addWidget(m_browse, 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter in the path field confirms the dialog; the other two buttons have autoDefault off so
    // that they do not take the key over.
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 1, 0, 1, 3);
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(cancel, &QPushButton::clicked, this, slot([this] { storno(); }));
    // Set from the start, so the caller gets its own path back unless ok() puts another in its
    // place.
    setReturnValue(path);
}

void zmenadr::pathLeft()
{
    QString t = m_path->text();
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    // Only an absolute path gets its closing separator: "  /data/x " becomes "/data/x/", while "
    // data" merely loses its leading space and is left for ok() to refuse.
    if (QDir::isAbsolutePath(t.trimmed()))
        t = frame::withTrailingSlash(t.trimmed());
    if (t != m_path->text())
        m_path->setValue(xb::Value(t));
}

void zmenadr::browse()
{
    const QString chosen = frame::Messages::chooseFolder(u("Adresář"), m_path->text().trimmed());
    // A cancelled choice is empty and must not wipe out the path already typed.
    if (!chosen.isEmpty())
        m_path->setValue(xb::Value(frame::withTrailingSlash(chosen.trimmed())));
}

void zmenadr::ok()
{
    // Tidied again here, so the checks and the return value do not depend on pathLeft having run.
    // The field shows the same text that is judged.
    const QString path = frame::withTrailingSlash(m_path->text().trimmed());
    m_path->setValue(xb::Value(path));
    // Shows the reason and puts the user back in the field; the caller returns afterwards, which
    // keeps the dialog open.
    auto refuse = [this](const char* text) {
        frame::Messages::beep();
        frame::Messages::box(u(text), frame::Buttons::Ok, frame::Icon::Warning, u("Chyba"));
        m_path->setFocus();
    };
    // A folder of this system begins at its root: a relative path or a network name is no place.
    if (!QDir::isAbsolutePath(path)) {
        refuse("Neplatný disk.");
        return;
    }
    if (!QFileInfo(path).isDir()) {
        frame::Messages::beep();
        if (frame::Messages::box(u("Adresář neexistuje, má se vytvořit?"), frame::Buttons::YesNo, frame::Icon::Question,
                                 u("Dotaz")) == frame::Answer::Yes) {
            // A file on the way (or the path itself) can never become a folder.
            bool possible = true;
            // Climbs from the path towards the root: "/a/b/c/" is tried as "/a/b/c", "/a/b" and
            // "/a", and "/" ends the loop. cleanPath has to drop the last separator, or the first
            // step up would yield the same folder again. If "/a/b" is a file, the search stops
            // there.
            for (QString p = QDir::cleanPath(path); possible && p != QLatin1String("/") && !p.isEmpty();
                 p = QFileInfo(p).path())
                if (QFileInfo(p).exists() && !QFileInfo(p).isDir())
                    possible = false;
            if (!possible)
                refuse("Chybně zadaný adresář!");
            // The order matters: mkpath is tried only when no file stands in the way, and the
            // folder is then looked for once more before the path is accepted.
            if (!possible || !QDir().mkpath(path) || !QFileInfo(path).isDir()) {
                frame::Messages::box(u("Adresář se nepodařilo vytvořit!"), frame::Buttons::Ok, frame::Icon::Warning,
                                     u("Chyba"));
                m_path->setFocus();
                return;
            }
        }
    }
    setReturnValue(path);
    zrusitform();
}

void zmenadr::storno()
{
    // The path given at the start, not the text in the field, so edits and a browsed folder are
    // dropped.
    setReturnValue(m_original);
    zrusitform();
}

void zmenadr::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        formbase::runSlot(*this, QStringLiteral("zmenadr.KeyPress"), __LINE__, [this] { storno(); });
        return;
    }
    baseform::keyPressEvent(event);
}

frame::TaskForm* zmenadr::create(const QVariantList& args)
{
    // Called without arguments, the dialog starts with an empty path, and "Storno" then returns an
    // empty one.
    return formbase::openForm(new zmenadr(args.isEmpty() ? QString() : args.first().toString()));
}

} // namespace framedialogs
