#include "interchange/frmimport.h"

#include "formbase/export/codepagepicker.h"
#include "formbase/export/separatorchoice.h"
#include "frame/application.h"
#include "frame/errormessager.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "frame/workingyear.h"
#include "interchange/importdat.h"
#include "xbase/dbf/dbftable.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace interchange {

using xb::foreign::FileType;
using xb::foreign::importTypes;

namespace {

QString realFileChooser(QWidget* parent, const QString& filter)
{
    QFileDialog dlg(parent, QStringLiteral("Import"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(filter);
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Importovaný soubor"));
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

frmimport::FileChooser& fileChooser()
{
    static frmimport::FileChooser chooser = realFileChooser;
    return chooser;
}

} // namespace

void frmimport::setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(realFileChooser);
}

frmimport::frmimport()
{
    setName(QStringLiteral("frmexport"));
    setCaption(QStringLiteral(" Import dat"));
    aliasform = QStringLiteral("Import");
    savewindow = true;
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    addCursor(formbase::CursorDef::member(QStringLiteral("DATA"), QStringLiteral("DATA"), xb::Buffering::None));
    addCursor(formbase::CursorDef::member(QStringLiteral("CONFIG"), QStringLiteral("CONFIG"), xb::Buffering::None));
    setInitialAlias(QStringLiteral("DATA"));

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Typ souboru"), this), row, 0);
    m_typ = new QComboBox(this);
    m_typ->setObjectName(QStringLiteral("cboTyp"));
    for (const auto& t : importTypes())
        m_typ->addItem(t.caption);
    grid->addWidget(m_typ, row++, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Importovaný soubor"), this), row, 0);
    m_soubor = new QLineEdit(this);
    m_soubor->setObjectName(QStringLiteral("txtSoubor"));
    m_soubor->setReadOnly(true);
    m_soubor->setFocusPolicy(Qt::NoFocus);
    m_soubor->setMinimumWidth(360);
    grid->addWidget(m_soubor, row, 1);
    m_cmdSoubor = new QPushButton(QStringLiteral("..."), this);
    m_cmdSoubor->setToolTip(QStringLiteral("Výběr adresáře"));
    grid->addWidget(m_cmdSoubor, row++, 2);

    const auto cp = formbase::addCodePageRow(grid, row++, this);
    m_cp = cp.text;
    m_cmdCP = cp.button;

    m_sep.emplace(new QGroupBox(QStringLiteral("Oddělovač polí"), this));
    grid->addWidget(m_sep->box, row++, 0, 1, 3);

    m_sheetLabel = new QLabel(QStringLiteral("Název listu"), this);
    grid->addWidget(m_sheetLabel, row, 0);
    m_sheet = new QLineEdit(this);
    m_sheet->setObjectName(QStringLiteral("txtSheet"));
    grid->addWidget(m_sheet, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_storno = new QPushButton(QStringLiteral("Storno"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_storno);
    grid->addLayout(buttons, row++, 0, 1, 3);

    connect(m_typ, &QComboBox::activated, this, slot([this] { settyp(m_typ->currentIndex()); }));
    connect(m_cmdSoubor, &QPushButton::clicked, this, slot([this] { vyberSoubor(); }));
    connect(m_cmdCP, &QPushButton::clicked, this, slot([this] { vyberCP(); }));
    connect(m_sep->znak, &QRadioButton::toggled, this, slot([this] { obnovit(); }));
    connect(m_sheet, &QLineEdit::textEdited, this, [this](const QString& s) { sheet = s; });
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frmimport::Init()
{
    if (!baseform::Init())
        return false;
    bool any = false;
    if (!guard([&] {
            m_year = frame::WorkingYear::readFrom(dataCursor(QStringLiteral("CONFIG")));
            xb::Cursor& data = dataCursor(QStringLiteral("DATA"));
            const int rok = data.requireField(QStringLiteral("rok"));
            any = data.locate([&](const xb::Cursor& c) {
                return c.value(rok).toInt() == m_year || c.value(rok).toDecimal() == xb::Decimal(m_year);
            });
        }))
        return false;
    if (any) {
        if (frame::Messages::box(appendToYearQuestion(m_year), frame::Buttons::YesNo, frame::Icon::Question,
                                 QStringLiteral("Dotaz")) != frame::Answer::Yes)
            return false;
    }
    settyp(0);
    m_cp->setText(QString::number(codePage));
    adjustSize();
    return true;
}

void frmimport::settyp(int row)
{
    if (row < 0 || row >= int(importTypes().size()))
        return;
    m_row = row;
    m_typ->setCurrentIndex(row);
    typ = importTypes()[size_t(row)].code;
    extenze = importTypes()[size_t(row)].extension;
    if (!importovanysoubor.isEmpty()) {
        importovanysoubor = xb::foreign::withExtension(importovanysoubor, extenze);
        m_soubor->setText(QDir::toNativeSeparators(importovanysoubor));
    }
    // UTF-8 is only for the text types.
    if (codePage == xb::foreign::Utf8CodePage && fileType() != FileType::Sdf && fileType() != FileType::Delimited) {
        codePage = 1250;
        m_cp->setText(QString::number(codePage));
    }
    obnovit();
}

FileType frmimport::fileType() const { return importTypes()[size_t(m_row)].type; }

QChar frmimport::separator() const { return m_sep->separator(); }

void frmimport::obnovit()
{
    const bool delimited = fileType() == FileType::Delimited;
    m_sep->greyUnless(delimited);
    const bool sheets = fileType() == FileType::Xl5 || fileType() == FileType::Xl8;
    m_sheetLabel->setVisible(sheets);
    m_sheet->setVisible(sheets);
    m_ok->setEnabled(!importovanysoubor.isEmpty());
}

void frmimport::vyberSoubor()
{
    const QString path = fileChooser()(this, xb::foreign::fileFilter(extenze));
    if (path.isEmpty())
        return;
    importovanysoubor = path;
    m_soubor->setText(QDir::toNativeSeparators(path));
    // A DBF tells its own code page.
    if (fileType() == FileType::Dbf) {
        try {
            auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::ReadOnly);
            codePage = t->codePage().number();
            m_cp->setText(QString::number(codePage));
        } catch (const xb::Error&) {
            // Read errors are answered when the import reads the file.
        }
    }
    obnovit();
}

void frmimport::vyberCP()
{
    const bool text = fileType() == FileType::Sdf || fileType() == FileType::Delimited;
    const int chosen = formbase::chooseCodePage(this, codePage, text);
    if (chosen > 0) {
        codePage = chosen;
        m_cp->setText(QString::number(codePage));
    }
}

void frmimport::ok()
{
    if (importovanysoubor.isEmpty())
        return;
    frame::ErrorMessager& mess = frame::oApp->oErrMess();
    errorhandle = mess.Start(QStringLiteral("Import dat"), errorhandle);
    const bool done = importovat();
    mess.Stop(errorhandle);
    if (done)
        zrusitform();
}

bool frmimport::importovat()
{
    if (!xb::foreign::canRead(fileType())) {
        frame::Messages::beep();
        frame::Messages::box(notReadableMessage(importTypes()[size_t(m_row)].caption), frame::Buttons::Ok,
                             frame::Icon::Warning, QStringLiteral("Chyba"));
        return false;
    }
    xb::foreign::ReadOptions o;
    o.type = fileType();
    o.codePage = codePage;
    o.separator = separator();
    o.sheet = sheet.trimmed();
    frame::ErrorMessager& mess = frame::oApp->oErrMess();
    const int handle = errorhandle;
    ImportResult result;
    frame::Messages::wait(QStringLiteral("Čekejte prosím, pracuji..."));
    const bool read = guard([&] {
        result = importFlats(session(), importovanysoubor, o, m_year,
                             [&](const QString& text, const QString& code) { mess.SaveError(handle, text, code); });
    });
    frame::Messages::clearWait();
    if (!read)
        return false;
    if (result.read == 0) {
        frame::Messages::beep();
        frame::Messages::box(noDataMessage(), frame::Buttons::Ok, frame::Icon::Warning, QStringLiteral("Chyba"));
        return false;
    }
    frame::Messages::box(loadedMessage(result), frame::Buttons::Ok, frame::Icon::Information, QStringLiteral("Info"));
    return true;
}

frame::TaskForm* frmimport::create(const QVariantList&) { return formbase::openForm(new frmimport); }

void registerForms(frame::Application& app)
{
    frame::FormRegistry::add(QStringLiteral("import"), &frmimport::create);
    if (auto* menu = app.mainMenu()) {
        menu->setTarget(frame::MenuBar::ImportSouboru, [] {
            frame::DoInternalForm(QStringLiteral("import"));
            return false;
        });
    }
}

} // namespace interchange
