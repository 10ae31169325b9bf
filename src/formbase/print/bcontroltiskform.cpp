/*
 * Extends the base print dialog to seven file types and routes each print or preview by target and
 * type. Printing goes to the printer, to the base class's file output for types 1 and 2, or
 * through convert for types 3 to 7; a preview goes through convert into a temporary file or falls
 * back to the standard one. The type number from typfile() ties everything together: it picks the
 * name in kTypes, the row of the list and, less 3, the slot in filename. Those slots keep the
 * preview paths between calls, so that a new preview or the closing of the dialog can delete the
 * old files.
 */
#include "bcontroltiskform.h"
#include "xbase/utf8.h"

#include "layoutdesigner.h"

#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "frame/proced1.h"
#include "report/converter.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace formbase {

namespace {

using ::xb::u;

// Indexed by typfile() - 1 and shown in the same order in the list, so 4 is HTML and 7 is XLS; the
// numbers compared throughout the code depend on this order.
const char* const kTypes[] = {"ASCII", "PRN", "DOC", "HTML", "PDF", "RTF", "XLS"};

void warn(const QString& text)
{
    frame::Messages::beep();
    frame::Messages::box(text, frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
}

} // namespace

bcontroltiskform::bcontroltiskform(const QVariantList& args, QWidget* parent) : bcontroltiskformotec(args, parent)
{
    setName(QStringLiteral("bcontroltiskform"));
    // convert and editormatrice reach the converter and the designer only through these two
    // functions, so either can be replaced without touching them.
    makeConverter = [] { return std::make_unique<report::Converter>(); };
    openDesigner = [this](const QString& path) {
        LayoutDesigner d(path, this);
        d.exec();
    };
    // The list of seven types replaces the two options.
    typLabel()->hide();
    opgTypFile()->hide();
    m_fileTyp = new QComboBox(m_page2);
    m_fileTyp->setObjectName(QStringLiteral("cboFileTyp"));
    for (const char* t : kTypes)
        m_fileTyp->addItem(QLatin1String(t));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("Typ souboru:"), m_page2));
    row->addWidget(m_fileTyp);
    row->addStretch();
    m_grid->addLayout(row, 4, 0, 1, 3);
    m_plain = new QCheckBox(u("nestránkovat při tisku do souboru HTML "), m_page2);
    m_extView = new QCheckBox(u("pro náhled při tisku do souboru spustit externí program"), m_page2);
    m_extView->setChecked(true);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_plain);
    checks->addWidget(m_extView);
    m_grid->addLayout(checks, 6, 0, 1, 3);
    m_editor = new b_commandbutton(u("Editor matrice"), this);
    m_buttonRow->insertWidget(3, m_editor);
    // activated comes only from a choice by the user, not from setCurrentIndex. Rows count from 0
    // and types from 1. The connection is made after both check boxes exist, because setTypfile
    // ends in refreshOptions, which uses them.
    connect(m_fileTyp, &QComboBox::activated, this, [this](int i) { setTypfile(i + 1); });
    connect(m_editor, &QPushButton::clicked, this, slot([this] { editormatrice(); }));
    refreshOptions();
}

bcontroltiskform::~bcontroltiskform() = default;

void bcontroltiskform::refreshOptions()
{
    // The base class's part runs even before the list exists. A set m_fileTyp also stands for
    // m_plain and m_extView, so nothing may call this between the making of the three.
    bcontroltiskformotec::refreshOptions();
    if (!m_fileTyp)
        return;
    const bool file = kamtisknout() == 2;
    m_fileTyp->setEnabled(file);
    m_plain->setEnabled(file && typfile() == 4);
    m_extView->setEnabled(file && typfile() >= 3);
}

void bcontroltiskform::setTypfile(int v)
{
    // Keeps the later lookups in kTypes in range: 0 becomes 1 and 9 becomes 7.
    v = std::clamp(v, 1, 7);
    bcontroltiskformotec::setTypfile(v);
    if (m_fileTyp) {
        const QSignalBlocker b(m_fileTyp);
        m_fileTyp->setCurrentIndex(v - 1);
    }
    // Which check boxes are enabled depends on the type, so they are set again after it changes.
    refreshOptions();
}

// Writes the report to target in the current type and returns 0 on success, else the code of the
// step that failed. A preview never appends, and the log and the setting of one sheet per page
// apply only to a real XLS file.
int bcontroltiskform::convert(const QString& target, bool preview, bool append)
{
    const int type = typfile();
    const QString target_type = QLatin1String(kTypes[type - 1]);
    std::unique_ptr<report::Converter> c = makeConverter();
    const bool xlsFile = type == 7 && !preview;
    if (xlsFile)
        c->setLog(true);
    const QString temp = frame::privateTempFolder();
    const int r = c->open(target, temp, !preview, true, true, target_type, preview ? false : append);
    // Sizes go from centimetres to ten-thousandths of an inch, rounded by the added 0.5: 21.0
    // becomes 82677 and 29.7 becomes 116929. If either size is 0, none is passed on.
    if (paperwidth != 0 && paperheight != 0 && (preview || type == 3 || type == 5 || type == 6))
        c->setPaperSize(int(paperwidth / 2.54 * 10000 + 0.5), int(paperheight / 2.54 * 10000 + 0.5));
    if (r != 0)
        return r;
    c->setForm(this);
    if (xlsFile)
        c->setSheetPerPage(true);
    // Remembered because the run works on the session's tables and may leave another one selected;
    // it is selected again below if it is still open.
    const QString selected = session().selectedAlias();
    int done = c->process(aktreport, session().at(printalias), type == 4 && m_plain->isChecked());
    // finish runs even when process failed, and its result counts only when process returned 0, so
    // the first error is the one reported.
    const int finished = c->finish();
    if (done == 0)
        done = finished;
    if (!selected.isEmpty() && session().isUsed(selected))
        session().select(selected);
    return done;
}

// Returns true only when the output was made; missing data, an empty file name, a cancelled
// overwrite question and a failed conversion all give false.
bool bcontroltiskform::tisknout()
{
    if (!jsoudatapripravena())
        return false;
    if (kamtisknout() == 1)
        return printToPrinter();
    if (tiskovysoubor().trimmed().isEmpty())
        return false;
    // 0 gives up and 2 appends to the existing file; any other answer writes without appending.
    const int how = askOverwrite();
    if (how == 0)
        return false;
    frame::Messages::wait(u("Tisknu do souboru..."), 1000);
    bool ok = false;
    if (typfile() <= 2) {
        ok = printToFile(how == 2);
    } else {
        const int r = convert(tiskovysoubor(), false, how == 2);
        const bool xls = typfile() == 7;
        ok = r == 0;
        if (!ok) {
            QString text;
            // The codes come from convert. One without a text here only beeps, and printing still
            // counts as failed.
            switch (r) {
            case -1: text = u("Nemohu spustit aplikaci MS ") + (xls ? u("Exel!") : u("Word!")); break;
            case -2:
                text = u("Pro převod do souboru .Doc je nutné mít nainstalován MS ") + (xls ? u("Exel") : u("Word")) +
                       u(" 2000 a vyšší!");
                break;
            case -3: text = u("Soubor ") + tiskovysoubor() + u(" není přístupný!"); break;
            case -4: text = u("Neznámý cíl!"); break;
            default: break;
            }
            frame::Messages::beep();
            if (!text.isEmpty())
                frame::Messages::box(text, frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
            return false;
        }
    }
    if (ok)
        frame::Messages::wait(u("Hotovo"), 1000);
    return ok;
}

bool bcontroltiskform::removePreviewFile(const QString& file)
{
    // An empty name means no preview of that type was made, so there is nothing to delete.
    if (file.isEmpty())
        return true;
    ignorujchybu = true;
    // A file that is already gone counts as removed, so a repeated call succeeds.
    const bool gone = !QFileInfo::exists(file) || QFile::remove(file);
    ignorujchybu = false;
    if (!gone)
        return false;
    const QFileInfo fi(file);
    // An HTM preview can have a folder of the same base name beside it: for a.htm it is a_files.
    // It is deleted only once the file itself is gone, and a failure to delete it does not change
    // the result.
    if (fi.suffix().compare(QLatin1String("HTM"), Qt::CaseInsensitive) == 0)
        QDir(fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("_files"))).removeRecursively();
    return true;
}

// Needs a type of at least 3, which nahled checks, since the slot is the type less 3. True also
// covers a preview the user has to retry or has declined; only the fallback to the standard
// preview can return false.
bool bcontroltiskform::externalPreview()
{
    frame::Messages::wait(u("Čekejte prosím..."));
    // A reference, so the name made here stays in the slot: the next preview of this type reuses
    // the path, and QueryUnload can find the file.
    QString& file = filename[size_t(typfile() - 3)];
    if (file.isEmpty())
        file =
            frame::privateTempFolder() + frame::PracFileName() + QLatin1Char('.') + QFileInfo(tiskovysoubor()).suffix();
    // The path is reused, so the earlier preview has to go first; this fails while a viewing
    // program still holds the file.
    if (!removePreviewFile(file)) {
        frame::Messages::clearWait();
        warn(u("Napřed ukončete program použitý pro náhled."));
        return true; // nothing more happens
    }
    const int r = convert(file, true, false);
    frame::Messages::clearWait();
    if (r == 0)
        return true;
    const QString app = typfile() == 7 ? u("Exel") : u("Word");
    QString q;
    if (r == -1)
        q = u("Nemohu spustit aplikaci MS ") + app + u(" pro náhled. Chcete ho zobrazit standardně?");
    else if (r == -2)
        q = u("Pro náhled je nutné mít nainstalován MS ") + app + u(" 2000 a vyšší. Chcete ho zobrazit standardně?");
    else
        q = u("Náhled nelze provést externím programem. Chcete ho zobrazit standardně?");
    frame::Messages::beep();
    if (frame::Messages::box(q, frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
        return true;
    return standardPreview();
}

bool bcontroltiskform::nahled()
{
    if (!jsoudatapripravena())
        return false;
    // The printer, types 1 and 2, and an unticked box all lead to the standard preview.
    if (kamtisknout() == 2 && typfile() >= 3 && m_extView->isChecked())
        return externalPreview();
    return standardPreview();
}

bool bcontroltiskform::editormatrice()
{
    const QString path = resolvedLayout();
    // isFile also turns away a path that names a folder, so the designer opens only on an existing
    // file.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn(u("Tisková matrice nebyla nalezena, sestavu nelze vytisknout!"));
        return false;
    }
    openDesigner(path);
    return true;
}

bool bcontroltiskform::QueryUnload()
{
    // The preview files of DOC, HTML and PDF go with the dialog.
    for (size_t i = 0; i < 3; ++i) {
        // Slots 0 to 2 are types 3 to 5. The first file that cannot be deleted keeps the dialog
        // open, and the base class is not asked. Files deleted before it do no harm on the next
        // try, as a missing file counts as removed.
        if (!removePreviewFile(filename[i])) {
            warn(u("Napřed musíte ukončit program použitý pro náhled."));
            return false;
        }
    }
    return bcontroltiskformotec::QueryUnload();
}

} // namespace formbase
