// The export dialog (" Export"): writes the cursor that the calling form prepares into a file of
// one of 12 types in a chosen code page. It works in the caller's data session and asks the
// caller for the data on every "OK" (pripravitexport: the alias, "" when there is nothing).
// Two variants: the form `export` of the print dialogs and the class frmexport on which the
// selection export dialog is built; they differ in how the separator controls show and in what
// is selected after writing.
#pragma once

#include "formbase/baseform.h"
#include "formbase/export/separatorchoice.h"
#include "xbase/foreign/foreigntypes.h"

#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace formbase {

class frmexport : public baseform
{
    Q_OBJECT
public:
    enum class Variant
    {
        PrintForm, // the form `export`
        Class      // the class frmexport
    };
    using Prepare = std::function<QString()>;

    frmexport(Prepare pripravitexport, xb::DataSession* session, Variant variant = Variant::Class);

    QString typ;
    QString extenze = QStringLiteral("DBF");
    QString tiskovysoubor;
    int codePage = 1250;

    void settyp(int row);
    xb::foreign::FileType fileType() const;
    QChar separator() const;
    // The method `export`: true when the file was written.
    bool exportovat();
    void ok();

    QComboBox* cboTyp() const { return m_typ; }
    QLineEdit* txtSoubor() const { return m_soubor; }
    QPushButton* cmdSoubor() const { return m_cmdSoubor; }
    QLineEdit* txtCP() const { return m_cp; }
    QPushButton* cmdCP() const { return m_cmdCP; }
    QLabel* lblOddelovac() const { return m_lblOddelovac; }
    QRadioButton* optZnak() const { return m_sep->znak; }
    QRadioButton* optTab() const { return m_sep->tab; }
    QLineEdit* txtOddelovac() const { return m_sep->oddelovac; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }

    // The folders whose tables an export must never replace: the data folder and Kaverin's.
    static QStringList protectedFolders();
    // The file dialog (filter, current name) → the chosen path, "" when cancelled. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter, const QString& current)>;
    static void setFileChooser(FileChooser chooser);

    // Opens the dialog modally over `session`; true when a file was written.
    static bool run(QWidget* caller, xb::DataSession& session, Prepare pripravitexport, Variant variant);

protected:
    bool Init() override;
    // Where a subclass adds its own controls, above the buttons.
    QVBoxLayout* extraArea() const { return m_extra; }
    void obnovit();

private:
    void vyberSoubor();
    void vyberCP();

    Prepare m_prepare;
    Variant m_variant;
    int m_row = 0;
    QComboBox* m_typ;
    QLineEdit* m_soubor;
    QPushButton* m_cmdSoubor;
    QLineEdit* m_cp;
    QPushButton* m_cmdCP;
    QLabel* m_lblOddelovac;
    QGroupBox* m_oddelovacBox;
    std::optional<SeparatorChoice> m_sep;
    QVBoxLayout* m_extra;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

} // namespace formbase
