/*
 * Runs a prepared cursor through a report layout to a preview window, a printer or a text file. An
 * output first passes jsoudatapripravena, which stores the layout's path in aktreport, has the
 * data prepared if that is still to be done, and leaves the cursor named by printalias on its
 * first record; the output methods then load that layout and run a report::Engine over that
 * cursor. The output kind and the choice between program and user layout have no members of their
 * own and are read back from their option groups. The copy count and the form feed are file-level
 * variables and outlive a dialog.
 */
#include "bcontroltiskformotec.h"
#include "xbase/utf8.h"

#include "formbase/export/frmexport.h"

#include "previewwindow.h"

#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/messages.h"
#include "report/documents.h"
#include "report/layout.h"
#include "report/painter.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace formbase {

namespace {

using ::xb::u;

int g_copies = 1;
bcontroltiskformotec::FormFeed g_formFeed = bcontroltiskformotec::FormFeed::None;

void warn(const QString& text)
{
    frame::Messages::beep();
    frame::Messages::box(text, frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
}

// Button indexes count from 0, but the group's value is compared from 1 elsewhere in this file:
// "Tisk do souboru" is button 1 here and value 2 in kamtisknout. The order of the captions
// therefore fixes the meaning of the values.
void layOut(b_optiongroup* g, const QStringList& captions)
{
    g->setButtonCount(int(captions.size()));
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(6, 4, 6, 4);
    for (int i = 0; i < captions.size(); ++i) {
        g->button(i)->setText(captions.at(i));
        v->addWidget(g->button(i));
    }
}

QFrame* separator(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

int bcontroltiskformotec::copies() { return g_copies; }
// Out-of-range counts are pulled in, not refused: 0 is stored as 1 and 150 as 99. The spinner of
// page 2 has the same range, so a stored count is shown unchanged.
void bcontroltiskformotec::setCopies(int n) { g_copies = std::clamp(n, 1, 99); }
bcontroltiskformotec::FormFeed bcontroltiskformotec::formFeed() { return g_formFeed; }
void bcontroltiskformotec::setFormFeed(FormFeed f) { g_formFeed = f; }

bcontroltiskformotec::bcontroltiskformotec(const QVariantList& args, QWidget* parent) : baseform(parent)
{
    setCaption(u("Tisk"));
    setName(QStringLiteral("bcontroltiskformotec"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    runPreview = [](PreviewWindow& w) { w.exec(); };
    runPrintDialog = [this](QPrinter& p) {
        QPrintDialog d(&p, this);
        return d.exec() == QDialog::Accepted;
    };
    chooseFile = [this](const QString& filter) {
        QFileDialog d(this, u("Tisknout do souboru"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilter(filter);
        d.setLabelText(QFileDialog::Accept, u("Vybrat"));
        d.selectFile(m_tiskovysoubor);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };

    auto* v = new QVBoxLayout(this);
    m_pages = new b_pageframe(this);
    m_pages->setObjectName(QStringLiteral("pgfStranky"));
    m_pages->setTabText(0, u("Podmínky výběru"));
    m_pages->setTabText(1, u("Parametry tisku"));
    m_page1 = m_pages->page(0);
    m_page2 = m_pages->page(1);
    v->addWidget(m_pages, 1);
    m_buttonRow = new QHBoxLayout;
    m_nahled = new b_commandbutton(u("&Náhled"), this);
    m_nahled->setDefault(true);
    m_tisknout = new b_commandbutton(u("&Tisknout"), this);
    m_export = new b_commandbutton(u("Export"), this);
    m_export->setVisible(false); // a print form that offers export shows it
    m_zpet = new b_commandbutton(u("Zpět"), this);
    for (QPushButton* b : {m_nahled, m_tisknout, m_export})
        m_buttonRow->addWidget(b);
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(m_zpet);
    v->addLayout(m_buttonRow);
    connect(m_nahled, &QPushButton::clicked, this, slot([this] { nahled(); }));
    connect(m_tisknout, &QPushButton::clicked, this, slot([this] { tisknout(); }));
    connect(m_zpet, &QPushButton::clicked, this, [this] { zpet(); });
    // The export gets a callback and no alias, so a click does not prepare the data here;
    // pripravitexport runs when the export asks for it.
    connect(m_export, &QPushButton::clicked, this, slot([this] {
                frmexport::run(
                    this, session(), [this] { return pripravitexport(); }, frmexport::Variant::PrintForm);
            }));
    // Must come before the rest of the constructor: the prompt box, the layout list and the file
    // field set below are created in it.
    buildPage2();

    // Without an application object the dialog still works, with folders relative to the current
    // directory and the printer prompt off. The paths have to be set before the layout list is
    // built from them further down.
    reportpathprog = frame::oApp ? frame::oApp->settings.paths.creportpath : QStringLiteral("MATRICE/");
    reportpathuser = frame::oApp ? frame::oApp->settings.paths.cuserreportpath : QStringLiteral("VLASTNIMATRICE/");
    promptpages = frame::oApp &&
                  frame::oApp->settings.environment.ctiskdialog.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
    m_dialog->setChecked(promptpages);

    QString layoutName;
    if (!args.isEmpty()) {
        const QVariant& p1 = args.at(0);
        // The text test comes first because a QString can also be converted to int: "12" is a
        // layout name, not session 12. A number for which no session is found leaves the form's
        // session as it was.
        if (p1.typeId() == QMetaType::QString)
            layoutName = p1.toString();
        else if (p1.canConvert<int>() && p1.toInt() > 0)
            if (xb::DataSession* s = xb::DataSession::find(p1.toInt()))
                setSharedSession(s);
    }
    if (args.size() > 1 && args.at(1).typeId() == QMetaType::QString)
        layoutName = args.at(1).toString();
    // setReportname rebuilds the layout list itself, so the list is built once on either branch.
    if (!layoutName.isEmpty())
        setReportname(layoutName);
    else
        rebuildLayoutList();
    setTiskovysoubor(QStringLiteral("TISK.TXT"));
    m_pred->setChecked(g_formFeed == FormFeed::Before || g_formFeed == FormFeed::Both);
    m_po->setChecked(g_formFeed == FormFeed::After || g_formFeed == FormFeed::Both);
    m_copies->setValue(g_copies);
    // A virtual call made from this constructor stays in this class, so the refreshOptions run
    // here does not reach an override in a subclass. Init calls it again for that reason, when the
    // whole object exists.
    setKamtisknout(1);

    // The properties are stored as functions, so a layout reads the value of the moment. aktreport
    // stays empty until the readiness check has resolved a layout.
    addReportProperty(QStringLiteral("reportname"), [this] { return xb::Value(m_reportname); });
    addReportProperty(QStringLiteral("aktreport"), [this] { return xb::Value(aktreport); });
}

// Defined here because m_printer is a unique_ptr to QPrinter, which the header just declares;
// deleting it needs the full type included above.
bcontroltiskformotec::~bcontroltiskformotec() = default;

// Rows 0 to 5 and 7 to 9 of the grid are filled, row 6 stays free and row 10 takes up the spare
// height. m_grid is protected, so a subclass that adds controls has to respect these positions.
void bcontroltiskformotec::buildPage2()
{
    m_grid = new QGridLayout(m_page2);
    m_kam = new b_optiongroup(m_page2);
    m_kam->setObjectName(QStringLiteral("cmbKamTisknout"));
    layOut(m_kam, {u("Tisk na tiskárnu"), u("Tisk do souboru")});
    m_grid->addWidget(m_kam, 0, 0, 2, 1);
    m_pred = new QCheckBox(u("Odstránkovat před tiskem"), m_page2);
    m_po = new QCheckBox(u("Odstránkovat po tisku"), m_page2);
    m_grid->addWidget(m_pred, 0, 1);
    m_grid->addWidget(m_po, 1, 1);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(u("Počet výtisků"), m_page2));
    m_copies = new QSpinBox(m_page2);
    m_copies->setRange(1, 99);
    copiesRow->addWidget(m_copies);
    m_grid->addLayout(copiesRow, 0, 2);
    m_setup = new b_commandbutton(u("Nastavení tiskárny"), m_page2);
    m_grid->addWidget(m_setup, 1, 2);
    m_dialog = new QCheckBox(u("Před tiskem zobrazit dialog tiskárny"), m_page2);
    m_grid->addWidget(m_dialog, 2, 1, 1, 2);
    m_grid->addWidget(separator(m_page2), 3, 0, 1, 3);
    m_typLabel = new QLabel(u("Typ souboru:"), m_page2);
    m_typ = new b_optiongroup(m_page2);
    m_typ->setObjectName(QStringLiteral("opgTypFile"));
    layOut(m_typ, {u("ASCII"), u("PRN")});
    auto* typRow = new QHBoxLayout;
    typRow->addWidget(m_typLabel);
    typRow->addWidget(m_typ);
    typRow->addStretch();
    m_grid->addLayout(typRow, 4, 0, 1, 3);
    auto* fileRow = new QHBoxLayout;
    m_soubor = new QLineEdit(m_page2);
    m_soubor->setReadOnly(true);
    m_souborButton = new b_commandbutton(QStringLiteral("..."), m_page2);
    fileRow->addWidget(m_soubor, 1);
    fileRow->addWidget(m_souborButton);
    m_grid->addLayout(fileRow, 5, 0, 1, 3);
    m_grid->addWidget(separator(m_page2), 7, 0, 1, 3);
    m_matrice = new b_optiongroup(m_page2);
    m_matrice->setObjectName(QStringLiteral("opgMatrice"));
    layOut(m_matrice, {u("Implicitní tisková matrice"), u("Uživatelem definovaná tisková matrice")});
    m_grid->addWidget(m_matrice, 8, 0, 2, 1);
    m_programName = new QLineEdit(m_page2);
    m_programName->setReadOnly(true);
    m_userList = new QComboBox(m_page2);
    m_userList->setObjectName(QStringLiteral("cboUserMatrice"));
    m_grid->addWidget(m_programName, 8, 1, 1, 2);
    m_grid->addWidget(m_userList, 9, 1, 1, 2);
    m_grid->setRowStretch(10, 1);

    connect(m_kam, &b_optiongroup::valueChanged, this, [this](int) { refreshOptions(); });
    // The call is virtual, so a subclass that overrides setTypfile also receives the clicks on
    // this group.
    connect(m_typ, &b_optiongroup::valueChanged, this, [this](int v) { setTypfile(v); });
    connect(m_copies, &QSpinBox::valueChanged, this, [](int v) { setCopies(v); });
    // Works out the shared setting from both boxes, whichever of them was toggled: "before"
    // checked and "after" unchecked gives Before.
    const auto feed = [this] {
        const bool a = m_pred->isChecked(), b = m_po->isChecked();
        g_formFeed = a && b ? FormFeed::Both : a ? FormFeed::Before : b ? FormFeed::After : FormFeed::None;
    };
    connect(m_pred, &QCheckBox::toggled, this, feed);
    connect(m_po, &QCheckBox::toggled, this, feed);
    connect(m_dialog, &QCheckBox::toggled, this, [this](bool on) { promptpages = on; });
    // The page setup edits the same QPrinter object that printToPrinter uses later, which is how
    // its choices reach the job.
    connect(m_setup, &QPushButton::clicked, this, [this] {
        QPageSetupDialog d(&printer(), this);
        d.exec();
    });
    connect(m_souborButton, &QPushButton::clicked, this, [this] { chooseOutputFile(); });
    connect(m_matrice, &b_optiongroup::valueChanged, this, [this](int v) { chooseUserLayout(v == 2); });
}

bool bcontroltiskformotec::Init()
{
    if (!baseform::Init())
        return false;
    refreshOptions();
    return true;
}

// A group value other than 2 counts as the printer, so callers get 1 or 2 and nothing else.
int bcontroltiskformotec::kamtisknout() const { return m_kam->value() == 2 ? 2 : 1; }

// Refreshes the options itself and does not count on the group's change signal. A second refresh
// through the signal just sets the same states again.
void bcontroltiskformotec::setKamtisknout(int v)
{
    m_kam->setValue(v == 2 ? 2 : 1);
    refreshOptions();
}

void bcontroltiskformotec::refreshOptions()
{
    const bool printer = kamtisknout() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_copies, m_pred, m_po, m_dialog, m_setup})
        w->setEnabled(printer);
    m_typ->setEnabled(!printer);
    m_souborButton->setEnabled(!printer);
}

bool bcontroltiskformotec::odstrankovatpred() const { return m_pred->isChecked(); }
bool bcontroltiskformotec::odstrankovatpo() const { return m_po->isChecked(); }

// Takes over the alias selected at this moment, so pripravitdata must leave its cursor selected
// when it returns, and a printalias set before this call is overwritten. Passing false keeps the
// alias but makes the next output run pripravitdata again.
void bcontroltiskformotec::setLdataready(bool ready)
{
    m_ldataready = ready;
    if (ready)
        printalias = session().selectedAlias();
}

QString bcontroltiskformotec::withExtension(const QString& file, const QString& ext)
{
    // Only the file's own name: a dot in a folder's name is not an extension.
    const int slash = int(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))));
    // With "DOC", "TISK.TXT" has its dot at 4 and no slash (-1), giving "TISK.DOC". In "A.B/TISK"
    // the dot at 1 lies before the slash at 3, so the name is kept whole and becomes
    // "A.B/TISK.DOC".
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot > slash ? file.left(dot) : file;
    return stem + QLatin1Char('.') + ext;
}

// Changes the type and, with it, the extension of the output file, while folder and name stay. The
// group on page 2 has two buttons, so other types leave it alone; its signal is blocked because it
// would call this method again.
void bcontroltiskformotec::setTypfile(int v)
{
    m_typfile = v;
    if (v == 1 || v == 2) {
        const QSignalBlocker b(m_typ);
        m_typ->setValue(v);
    }
    setTiskovysoubor(withExtension(m_tiskovysoubor, report::fileTypeExtension(report::FileType(v))));
}

void bcontroltiskformotec::setTiskovysoubor(const QString& file)
{
    m_tiskovysoubor = file;
    m_soubor->setText(file);
}

void bcontroltiskformotec::chooseOutputFile()
{
    const QString ext = report::fileTypeExtension(report::FileType(m_typfile));
    // Lists the extension in both spellings, since on a case-sensitive file system one pattern
    // would hide files written in the other. The chosen name is taken as it is, with no extension
    // added.
    const QString chosen = chooseFile(QStringLiteral("*.") + ext.toLower() + QStringLiteral(" *.") + ext);
    if (!chosen.isEmpty())
        setTiskovysoubor(chosen);
}

void bcontroltiskformotec::setReportname(const QString& name)
{
    m_reportname = name;
    rebuildLayoutList();
}

QStringList bcontroltiskformotec::userLayouts() const
{
    QStringList out;
    for (int i = 0; i < m_userList->count(); ++i)
        out.append(m_userList->itemText(i));
    return out;
}

bool bcontroltiskformotec::userLayoutChosen() const { return m_matrice->value() == 2; }

// Called both by the option group and by code, so it sets the group itself with signals blocked;
// otherwise the change would come back here. The program's layout name and the user's list share
// the place, and one of them is shown.
void bcontroltiskformotec::chooseUserLayout(bool user)
{
    {
        const QSignalBlocker b(m_matrice);
        m_matrice->setValue(user ? 2 : 1);
    }
    m_programName->setVisible(!user);
    m_userList->setVisible(user);
}

// Falls back to the program's layout, then switches to the user's if the user folder has a file of
// the same name, with or without its extension. For "FAKTURA" a file "faktura.json" matches by its
// base name and is selected. A missing folder gives an empty list. The folder is read just here,
// so a changed reportpathuser needs setReportname to take effect.
void bcontroltiskformotec::rebuildLayoutList()
{
    m_userList->clear();
    m_programName->setText(m_reportname);
    chooseUserLayout(false);
    const QDir dir(reportpathuser);
    const QStringList files = dir.exists() ? dir.entryList(QDir::Files, QDir::Name) : QStringList();
    for (const QString& f : files) {
        // The list shows names in capitals, so the spelling on disk is lost here; layoutFile finds
        // the file again by comparing without regard to case.
        m_userList->addItem(f.toUpper());
        const QString base = QFileInfo(f).completeBaseName();
        if (!m_reportname.isEmpty() && (f.compare(m_reportname, Qt::CaseInsensitive) == 0 ||
                                        base.compare(m_reportname, Qt::CaseInsensitive) == 0)) {
            m_userList->setCurrentIndex(m_userList->count() - 1);
            chooseUserLayout(true);
        }
    }
    // The program's layout stays in force, but the first user layout is preselected so that a
    // switch to option 2 has something to print.
    if (!userLayoutChosen() && m_userList->count() > 0)
        m_userList->setCurrentIndex(0);
}

// Layout names in the Parts come without an extension; the files carry ".json".
static QString layoutFile(const QString& folder, const QString& name)
{
    // An empty name gives an empty path, which the readiness check treats as a layout that was not
    // found.
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    // "faktura" becomes "faktura.json", but a name with a dot keeps its ending: "faktura.v2" is
    // looked for as it stands.
    const QString withExt = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".json") : name;
    // One way to find a file whatever its letter case.
    if (dir.exists()) {
        for (const QString& f : dir.entryList(QDir::Files))
            if (f.compare(withExt, Qt::CaseInsensitive) == 0 || f.compare(name, Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
    }
    // With no match the expected path is returned all the same; the caller's isFile test then
    // turns it down.
    return dir.filePath(withExt);
}

QString bcontroltiskformotec::resolvedLayout() const
{
    if (userLayoutChosen())
        return m_userList->currentIndex() >= 0 ? layoutFile(reportpathuser, m_userList->currentText()) : QString();
    return layoutFile(reportpathprog, m_reportname);
}

// The layout is checked before the data, so a missing one is reported without running a possibly
// long preparation. When pripravitdata refuses, nothing is reported here and the data stay
// unprepared, so the next attempt calls it again.
bool bcontroltiskformotec::jsoudatapripravena()
{
    aktreport = resolvedLayout();
    if (aktreport.isEmpty() || !QFileInfo(aktreport).isFile()) {
        warn(u("Tisková matrice nebyla nalezena, sestavu nelze vytisknout!"));
        return false;
    }
    if (!m_ldataready) {
        if (!pripravitdata())
            return false;
        setLdataready(true);
    }
    // Another cursor may have been selected since the data were prepared, so the print cursor is
    // selected again. An empty alias or a cursor that no longer exists is reported like an empty
    // result.
    xb::Cursor* c = printalias.isEmpty() ? nullptr : session().cursor(printalias);
    if (c)
        session().select(printalias);
    if (!c || c->visibleCount() == 0) {
        warn(u("Prázdná sestava, žádný výběr nesplňuje zadané podmínky"));
        return false;
    }
    // An earlier preview or print may have left the cursor elsewhere.
    c->goTop();
    return true;
}

// Shares the prepared data with the outputs but tests neither the layout nor whether the cursor is
// empty.
QString bcontroltiskformotec::pripravitexport()
{
    if (!m_ldataready) {
        if (!pripravitdata())
            return {};
        setLdataready(true);
    }
    return printalias;
}

bool bcontroltiskformotec::loadLayout(const QString& path, report::Layout* layout)
{
    QString error;
    if (report::Layout::load(path, layout, &error))
        return true;
    // Tells two failures apart after the load: a file that cannot be read is reported as being
    // edited by someone else, a readable one as damaged, with the loader's message.
    if (!QFileInfo(path).isReadable())
        warn(u("Tisk nelze provést. Tisková matrice je zřejmě upravována jiným uživatelem v síti!"));
    else
        warn(u("Tisková matrice %1 je poškozena: %2").arg(QFileInfo(path).fileName(), error));
    return false;
}

bool bcontroltiskformotec::hasProperty(const QString& name) const { return m_props.contains(name.toLower()); }

// Names are stored and looked up in lower case, so a layout may spell them in any case. An unknown
// name gives an empty Value; hasProperty tells it from a known property whose value is empty.
xb::Value bcontroltiskformotec::property(const QString& name) const
{
    const auto it = m_props.constFind(name.toLower());
    return it == m_props.constEnd() ? xb::Value() : (*it)();
}

// A name added again replaces the earlier function, so a subclass can redefine "reportname".
void bcontroltiskformotec::addReportProperty(const QString& name, std::function<xb::Value()> value)
{
    m_props.insert(name.toLower(), std::move(value));
}

// Created on first use, so a dialog that just previews or writes text files does not create a
// QPrinter.
QPrinter& bcontroltiskformotec::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// Relies on aktreport and printalias from the readiness check. The engine runs to its end into the
// collector before the window opens, while printing from the window runs the engine again through
// printToPrinter and does not reuse the collected pages.
bool bcontroltiskformotec::standardPreview()
{
    report::Layout layout;
    if (!loadLayout(aktreport, &layout))
        return false;
    xb::Cursor& c = session().at(printalias);
    report::PageCollector pages;
    report::Engine(layout, c, this, {}, QFileInfo(aktreport).absolutePath()).run(pages);
    frame::Application* app = frame::oApp;
    if (app)
        app->jeaktivninahled = true;
    // Printing from the preview goes through the form's error guard like the buttons.
    PreviewWindow w(
        std::move(pages.pages), [this] { guard([this] { printToPrinter(); }); }, this);
    // Returns when the window is closed, so the application's preview flag is set while the window
    // is open.
    runPreview(w);
    if (app)
        app->jeaktivninahled = false;
    return true;
}

bool bcontroltiskformotec::nahled()
{
    if (!jsoudatapripravena())
        return false;
    return standardPreview();
}

bool bcontroltiskformotec::printToPrinter()
{
    report::Layout layout;
    if (!loadLayout(aktreport, &layout))
        return false;
    QPrinter& p = printer();
    p.setDocName(QFileInfo(aktreport).completeBaseName());
    // Asked before the sink is made and the job begun: a cancelled dialog sends nothing, and
    // changes made in it apply to this job.
    if (promptpages && !runPrintDialog(p))
        return false;
    xb::Cursor& c = session().at(printalias);
    report::Engine engine(layout, c, this, {}, QFileInfo(aktreport).absolutePath());
    report::PainterSink sink(p);
    // No printer installed (or it refuses the job): say so and print nothing.
    if (!p.isValid() || !sink.begin(engine.pageWidth(), engine.pageHeight())) {
        frame::Messages::beep();
        frame::Messages::box(u("Tisk se nepodařil: tiskárnu nelze otevřít."), frame::Buttons::Ok, frame::Icon::Stop,
                             u("Chyba"));
        return false;
    }
    // The blank pages stand before the first copy and after the last, not between copies. With
    // Both, 3 copies of a two-page report make 1 + 3 * 2 + 1 = 8 pages.
    const FormFeed ff = g_formFeed;
    if (ff == FormFeed::Before || ff == FormFeed::Both)
        sink.blankPage(engine.pageWidth(), engine.pageHeight());
    // One job: the report writer repeats the pages for every copy.
    for (int i = 0; i < g_copies; ++i)
        engine.run(sink);
    if (ff == FormFeed::After || ff == FormFeed::Both)
        sink.blankPage(engine.pageWidth(), engine.pageHeight());
    return sink.finish();
}

int bcontroltiskformotec::askOverwrite()
{
    // With no file there is nothing to ask about, and 1 lets tisknout write a new one.
    if (!QFileInfo::exists(m_tiskovysoubor))
        return 1;
    const frame::Answer a =
        frame::Messages::box(u("Soubor do kterého se bude tisknout již existuje!") + QLatin1Char('\n') +
                                 u("Má se přepsat (Ano), nebo nová data k němu připojit?"),
                             frame::Buttons::YesNoCancel, frame::Icon::Question, u("Dotaz"));
    return a == frame::Answer::Yes ? 1 : a == frame::Answer::No ? 2 : 0;
}

bool bcontroltiskformotec::printToFile(bool append)
{
    report::Layout layout;
    if (!loadLayout(aktreport, &layout))
        return false;
    xb::Cursor& c = session().at(printalias);
    report::Engine engine(layout, c, this, {}, QFileInfo(aktreport).absolutePath());
    report::DocumentOptions o;
    o.append = append;
    const report::WriteResult r = report::writeDocument(engine, report::FileType(m_typfile), m_tiskovysoubor, o);
    if (r != report::WriteResult::Ok) {
        warn(u("Soubor ") + m_tiskovysoubor + u(" není přístupný!"));
        return false;
    }
    return true;
}

// The readiness check comes before the question about the file, so an empty report ends without
// asking and leaves an existing file untouched. A blank file name ends the output without a
// message.
bool bcontroltiskformotec::tisknout()
{
    if (!jsoudatapripravena())
        return false;
    if (kamtisknout() == 1)
        return printToPrinter();
    if (m_tiskovysoubor.trimmed().isEmpty())
        return false;
    const int how = askOverwrite();
    if (how == 0)
        return false;
    return printToFile(how == 2);
}

void bcontroltiskformotec::zpet() { close(); }

} // namespace formbase
