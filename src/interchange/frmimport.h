// import: the import of flats from a file (" Import dat"). The user picks the file type, the
// file, its code page, the field separator of delimited text or the sheet of an Excel workbook;
// "OK" runs importFlats under the form's handle in the error messenger.
#pragma once

#include "formbase/baseform.h"
#include "formbase/export/separatorchoice.h"
#include "xbase/foreign/foreigntypes.h"

#include <QVariantList>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace frame {
class Application;
}

namespace interchange {

class frmimport : public formbase::baseform
{
    Q_OBJECT
public:
    frmimport();

    // Properties of the form.
    QString typ;                 // the type code of the chosen type
    QString extenze = u"DBF"_qs; // its extension
    QString importovanysoubor;   // the chosen file
    QString sheet;
    int codePage = 1250;

    // Choosing a row of "Typ souboru" (0-based).
    void settyp(int row);
    xb::foreign::FileType fileType() const;
    // The separator the reader gets: tab, the first character of the box, or a blank.
    QChar separator() const;
    // "OK": the import under the messenger's handle; the form closes when it returns true.
    void ok();
    bool importovat();

    QComboBox* cboTyp() const { return m_typ; }
    QLineEdit* txtSoubor() const { return m_soubor; }
    QPushButton* cmdSoubor() const { return m_cmdSoubor; }
    QLineEdit* txtCP() const { return m_cp; }
    QPushButton* cmdCP() const { return m_cmdCP; }
    QRadioButton* optZnak() const { return m_sep->znak; }
    QRadioButton* optTab() const { return m_sep->tab; }
    QLineEdit* txtOddelovac() const { return m_sep->oddelovac; }
    QLineEdit* txtSheet() const { return m_sheet; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }

    // The file dialog (title, caption, filter) → the chosen path, "" when cancelled. Tests
    // replace it.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    // The module "import" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    void vyberSoubor();
    void vyberCP();
    void obnovit();
    int m_row = 0;
    int m_year = 0;
    QComboBox* m_typ;
    QLineEdit* m_soubor;
    QPushButton* m_cmdSoubor;
    QLineEdit* m_cp;
    QPushButton* m_cmdCP;
    std::optional<formbase::SeparatorChoice> m_sep;
    QLabel* m_sheetLabel;
    QLineEdit* m_sheet;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

// Puts the form behind "Import dat ze souboru typu DBF nebo XLS".
void registerForms(frame::Application& app);

} // namespace interchange
