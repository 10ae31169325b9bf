#include "formbase/export/frmexport.h"

#include "formbase/export/codepagepicker.h"
#include "formbase/export/separatorchoice.h"
#include "frame/application.h"
#include "frame/messages.h"
#include "xbase/foreign/foreignwriter.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace formbase {

using xb::foreign::exportTypes;
using xb::foreign::FileType;

namespace {

QString realFileChooser(QWidget* parent, const QString& filter, const QString& current)
{
    QFileDialog dlg(parent, QStringLiteral("Export"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(filter);
    dlg.selectFile(current);
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Cílový soubor"));
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    // Replacing a file is asked by the export itself, after its own checks.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

frmexport::FileChooser& fileChooser()
{
    static frmexport::FileChooser chooser = realFileChooser;
    return chooser;
}

} // namespace

void frmexport::setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(realFileChooser);
}

QStringList frmexport::protectedFolders()
{
    QStringList out;
    if (frame::oApp) {
        out << frame::oApp->settings.paths.cdatapath;
        if (!frame::oApp->settings.kaverin.cdatapathkvr.isEmpty())
            out << frame::oApp->settings.kaverin.cdatapathkvr;
    }
    return out;
}

frmexport::frmexport(Prepare pripravitexport, xb::DataSession* session, Variant variant)
    : m_prepare(std::move(pripravitexport)), m_variant(variant)
{
    setName(variant == Variant::PrintForm ? QStringLiteral("export") : QStringLiteral("frmexport"));
    setCaption(QStringLiteral(" Export"));
    aliasform = QStringLiteral("Export");
    savewindow = true;
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setSharedSession(session);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Typ souboru"), this), row, 0);
    m_typ = new QComboBox(this);
    m_typ->setObjectName(QStringLiteral("cboTyp"));
    for (const auto& t : exportTypes())
        m_typ->addItem(t.caption);
    grid->addWidget(m_typ, row++, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Export do souboru"), this), row, 0);
    m_soubor = new QLineEdit(this);
    m_soubor->setReadOnly(true);
    m_soubor->setFocusPolicy(Qt::NoFocus);
    m_soubor->setMinimumWidth(360);
    grid->addWidget(m_soubor, row, 1);
    m_cmdSoubor = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(m_cmdSoubor, row++, 2);

    const auto cp = addCodePageRow(grid, row++, this);
    m_cp = cp.text;
    m_cmdCP = cp.button;

    m_lblOddelovac = new QLabel(QStringLiteral("Oddělovač polí"), this);
    grid->addWidget(m_lblOddelovac, row, 0);
    m_oddelovacBox = new QGroupBox(this);
    m_oddelovacBox->setObjectName(QStringLiteral("opgDelimited"));
    m_sep.emplace(m_oddelovacBox);
    grid->addWidget(m_oddelovacBox, row++, 1, 1, 2);

    m_extra = new QVBoxLayout;
    grid->addLayout(m_extra, row++, 0, 1, 3);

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
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frmexport::Init()
{
    if (!baseform::Init())
        return false;
    tiskovysoubor = QDir::homePath() + QStringLiteral("/BezJmena.") + extenze;
    settyp(0);
    m_cp->setText(QString::number(codePage));
    adjustSize();
    return true;
}

void frmexport::settyp(int row)
{
    if (row < 0 || row >= int(exportTypes().size()))
        return;
    m_row = row;
    m_typ->setCurrentIndex(row);
    typ = exportTypes()[size_t(row)].code;
    extenze = exportTypes()[size_t(row)].extension;
    tiskovysoubor = xb::foreign::withExtension(tiskovysoubor, extenze);
    m_soubor->setText(QDir::toNativeSeparators(tiskovysoubor));
    obnovit();
}

FileType frmexport::fileType() const { return exportTypes()[size_t(m_row)].type; }

QChar frmexport::separator() const { return m_sep->separator(); }

void frmexport::obnovit()
{
    const bool delimited = fileType() == FileType::Delimited;
    if (m_variant == Variant::PrintForm) {
        m_lblOddelovac->setVisible(true);
        m_oddelovacBox->setVisible(true);
        m_sep->greyUnless(delimited);
    } else {
        m_lblOddelovac->setVisible(delimited);
        m_oddelovacBox->setVisible(delimited);
        m_oddelovacBox->setEnabled(true);
        m_sep->oddelovac->setVisible(true);
        m_sep->oddelovac->setEnabled(m_sep->znak->isChecked());
    }
}

void frmexport::vyberSoubor()
{
    const QString path = fileChooser()(this, xb::foreign::fileFilter(extenze), tiskovysoubor);
    if (path.isEmpty())
        return;
    tiskovysoubor = path;
    m_soubor->setText(QDir::toNativeSeparators(path));
}

void frmexport::vyberCP()
{
    const int chosen = chooseCodePage(this, codePage, false);
    if (chosen > 0) {
        codePage = chosen;
        m_cp->setText(QString::number(codePage));
        obnovit();
    }
}

bool frmexport::exportovat()
{
    const QString remembered = session().selectedAlias();
    const QString alias = m_prepare ? m_prepare() : QString();
    if (alias.isEmpty()) {
        frame::Messages::beep();
        frame::Messages::box(QStringLiteral("Žádná data nejsou k dispozici!"), frame::Buttons::Ok, frame::Icon::Warning,
                             QStringLiteral("Výstraha"));
        return false;
    }
    auto restore = [&] {
        const QString back = m_variant == Variant::PrintForm ? alias : remembered;
        if (!back.isEmpty() && session().isUsed(back))
            session().select(back);
    };
    const QStringList folders = protectedFolders();
    if (xb::foreign::isProtectedTarget(tiskovysoubor, fileType(), folders)) {
        frame::Messages::beep();
        frame::Messages::box(QStringLiteral("Soubor %1 patří k datům programu nebo Kaverinu a nelze jej přepsat. "
                                            "Zvolte jiný cílový soubor.")
                                 .arg(QDir::toNativeSeparators(tiskovysoubor)),
                             frame::Buttons::Ok, frame::Icon::Stop, QStringLiteral("Chyba"));
        restore();
        return false;
    }
    bool written = false;
    guard([&] {
        xb::Cursor& source = session().at(alias);
        session().select(alias);
        if (auto bad = xb::foreign::findUnencodable(source, codePage)) {
            const QString q = QStringLiteral("Text \"%1\" (pole %2, řádek %3) obsahuje znaky, které kódová stránka %4 "
                                             "nemá; v souboru budou nahrazeny znakem \"?\".")
                                  .arg(bad->text.trimmed(), bad->field)
                                  .arg(bad->row)
                                  .arg(codePage) +
                              u'\r' + QStringLiteral("Chcete přesto pokračovat?");
            if (frame::Messages::box(q, frame::Buttons::YesNo, frame::Icon::Question, QStringLiteral("Dotaz")) !=
                frame::Answer::Yes)
                return;
        }
        xb::foreign::WriteOptions o;
        o.type = fileType();
        o.codePage = codePage;
        o.separator = separator();
        o.protectedFolders = folders;
        xb::foreign::writeForeign(source, tiskovysoubor, o);
        written = true;
    });
    restore();
    if (written)
        frame::Messages::wait(QStringLiteral("Export dat byl proveden."), 2000);
    return written;
}

void frmexport::ok()
{
    if (exportovat()) {
        setReturnValue(true);
        zrusitform();
    }
}

bool frmexport::run(QWidget*, xb::DataSession& session, Prepare pripravitexport, Variant variant)
{
    auto* f = openForm(new frmexport(std::move(pripravitexport), &session, variant));
    if (!f)
        return false;
    return f->runModal().toBool();
}

} // namespace formbase
