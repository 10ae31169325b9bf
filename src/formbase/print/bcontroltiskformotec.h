// bcontroltiskformotec: the modal print dialog every print rests on. A print form derived from it
// puts its conditions on the page "Podmínky výběru", prepares the cursor to print in
// pripravitdata, and is opened with its layout's file name. The dialog finds the layout (the
// program's or the user's), prepares the data once, refuses an empty cursor and runs the layout
// to the preview, the printer or a text file. The layout reads the form's properties (those the
// form publishes with addReportProperty) as data.
#pragma once

#include "formbase/baseform.h"
#include "report/engine.h"

#include <QHash>
#include <QVariantList>
#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QWidget;

namespace report {
struct Layout;
}

namespace formbase {

class b_optiongroup;
class b_pageframe;
class PreviewWindow;

class bcontroltiskformotec : public baseform, public report::Properties
{
    Q_OBJECT
public:
    // args as Init takes them: p1 a number (the caller's data session) or a text (the layout), p2
    // a text (the layout; wins over p1).
    explicit bcontroltiskformotec(const QVariantList& args = {}, QWidget* parent = nullptr);
    ~bcontroltiskformotec() override;

    // The run-wide settings: a value chosen in one print dialog is offered by the next.
    enum class FormFeed
    {
        None,
        Before,
        After,
        Both
    };
    static int copies();
    static void setCopies(int n);
    static FormFeed formFeed();
    static void setFormFeed(FormFeed f);

    // Properties.
    QString reportname() const { return m_reportname; }
    void setReportname(const QString& name); // rebuilds the layout choice
    QString reportpathprog;
    QString reportpathuser;
    QString aktreport;
    int kamtisknout() const;
    void setKamtisknout(int v);
    int typfile() const { return m_typfile; }
    virtual void setTypfile(int v);
    QString tiskovysoubor() const { return m_tiskovysoubor; }
    void setTiskovysoubor(const QString& file);
    bool promptpages = false;
    bool odstrankovatpred() const;
    bool odstrankovatpo() const;
    bool ldataready() const { return m_ldataready; }
    void setLdataready(bool ready);
    QString printalias;
    bool upravpoziceprvkupage2 = false;

    // The hook of a print form: builds or selects the cursor to print; false stops the output.
    virtual bool pripravitdata() { return true; }
    // The check before every output: the layout is there, the data prepared and not empty.
    bool jsoudatapripravena();
    // For the export dialog: the alias of the prepared data ("" when the hook refused).
    QString pripravitexport();

    // The buttons. Each is true when its output ran to the end.
    virtual bool nahled();
    virtual bool tisknout();
    void zpet();

    // The layout under option 2 (user's) or 1 (program's), as the readiness check resolves it.
    QString resolvedLayout() const;
    // The user's layout names as the drop-down list offers them.
    QStringList userLayouts() const;
    bool userLayoutChosen() const;
    void chooseUserLayout(bool user);

    // report::Properties: what the layout may read of the form.
    bool hasProperty(const QString& name) const override;
    xb::Value property(const QString& name) const override;
    void addReportProperty(const QString& name, std::function<xb::Value()> value);

    // Controls.
    b_pageframe* pgfStranky() const { return m_pages; }
    QWidget* podminkyPage() const { return m_page1; }
    QWidget* parametryPage() const { return m_page2; }
    QPushButton* nahledButton() const { return m_nahled; }
    QPushButton* tisknoutButton() const { return m_tisknout; }
    QPushButton* zpetButton() const { return m_zpet; }
    QPushButton* exportButton() const { return m_export; }
    b_optiongroup* cmbKamTisknout() const { return m_kam; }
    QSpinBox* copiesSpinner() const { return m_copies; }
    QPushButton* nastaveniTiskarny() const { return m_setup; }
    QCheckBox* chkPred() const { return m_pred; }
    QCheckBox* chkPo() const { return m_po; }
    QCheckBox* chkDialog() const { return m_dialog; }
    b_optiongroup* opgTypFile() const { return m_typ; }
    QLabel* typLabel() const { return m_typLabel; }
    QLineEdit* souborEdit() const { return m_soubor; }
    QPushButton* souborButton() const { return m_souborButton; }
    b_optiongroup* opgMatrice() const { return m_matrice; }
    QLineEdit* programLayoutName() const { return m_programName; }
    QComboBox* cboUserMatrice() const { return m_userList; }

    // The printer of this dialog (its setup is kept between prints).
    QPrinter& printer();

    // Replaceable steps, for tests: the modal preview, the system's printer dialog (false:
    // cancelled), the file dialog of "..." ("" keeps the old name).
    std::function<void(PreviewWindow&)> runPreview;
    std::function<bool(QPrinter&)> runPrintDialog;
    std::function<QString(const QString& filter)> chooseFile;

    // The layout read for an output; false after the dialog's warning.
    bool loadLayout(const QString& path, report::Layout* layout);

protected:
    bool Init() override;
    // The standard preview of the layout over the prepared data; true when it was shown.
    bool standardPreview();
    // One print job to the printer; true when every page went to it.
    bool printToPrinter();
    // Writes types 1 and 2; true when the file was written.
    bool printToFile(bool append);
    // The question on an existing output file: Yes 1 overwrite, No 2 append, Cancel 0.
    int askOverwrite();
    // Replaces the extension of the file's own name.
    static QString withExtension(const QString& file, const QString& ext);
    // Options of page 2 that follow the output kind; subclasses add theirs.
    virtual void refreshOptions();
    QWidget* m_page1;
    QWidget* m_page2;
    QPushButton* m_buttonsEnd = nullptr; // where a subclass adds its buttons beside
    QHBoxLayout* m_buttonRow = nullptr;
    QGridLayout* m_grid = nullptr;

private:
    void buildPage2();
    void rebuildLayoutList();
    void chooseOutputFile();

    QString m_reportname;
    int m_typfile = 1;
    QString m_tiskovysoubor;
    bool m_ldataready = false;
    QHash<QString, std::function<xb::Value()>> m_props;
    std::unique_ptr<QPrinter> m_printer;

    b_pageframe* m_pages;
    QPushButton* m_nahled;
    QPushButton* m_tisknout;
    QPushButton* m_zpet;
    QPushButton* m_export;
    b_optiongroup* m_kam;
    QSpinBox* m_copies;
    QPushButton* m_setup;
    QCheckBox* m_pred;
    QCheckBox* m_po;
    QCheckBox* m_dialog;
    QLabel* m_typLabel;
    b_optiongroup* m_typ;
    QLineEdit* m_soubor;
    QPushButton* m_souborButton;
    b_optiongroup* m_matrice;
    QLineEdit* m_programName;
    QComboBox* m_userList;
};

} // namespace formbase
