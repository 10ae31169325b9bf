// config: the settings of the installation ("Uživatelské nastavení"): the environment switches,
// the four folders, the backup program, the sender's address (all in the INI file) and the rounding
// of the new rent (CONFIG.zaokr of the data set). Returns whether the data folder was changed; the
// new one is used from the next start. zmenadr ("Výběr adresáře") edits one folder.
#pragma once

#include "formbase/baseform.h"

#include <QVariantList>

class QPushButton;
class QTreeWidget;

namespace formbase {
class b_checkbox;
class b_editbox;
class b_optiongroup;
class b_pageframe;
class b_textbox;
} // namespace formbase

namespace framedialogs {

// The code CONFIG.zaokr stores for rounding option 1 to 4, and back (a code outside 0 to 3 gives 1).
int roundingCode(int option);
int roundingOption(int code);

class frmConfig : public formbase::baseform
{
    Q_OBJECT
public:
    frmConfig();

    // The folders: shown name and full path, in the order of the rows.
    struct Folder
    {
        QString name;
        QString path;
    };
    QList<Folder> aconfigpole;
    bool lzmenadat = false;

    // Apply and store ("OK" and "Použít").
    void uloznastaveni();
    void ok();
    void pouzit();
    void storno();
    // "<Nastavit": the chosen row's folder through zmenadr.
    void nastavit();
    void vyberZvuk();
    void vyberProgram();

    formbase::b_pageframe* pages() const { return m_pages; }
    formbase::b_checkbox* switchBox(int i) const { return m_switches[i]; }
    QTreeWidget* folders() const { return m_folders; }
    formbase::b_textbox* bellWav() const { return m_bellWav; }
    formbase::b_textbox* backupProgram() const { return m_program; }
    formbase::b_textbox* backupParameters() const { return m_parameters; }
    formbase::b_editbox* sender() const { return m_sender; }
    formbase::b_optiongroup* rounding() const { return m_rounding; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The module "Config" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;
    void Destroy() override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close box is disabled: a window manager that shows one anyway closes nothing.
    bool QueryUnload() override { return false; }

private:
    void storeRounding();

    formbase::b_pageframe* m_pages;
    formbase::b_checkbox* m_switches[5];
    formbase::b_textbox* m_bellWav;
    QTreeWidget* m_folders;
    formbase::b_textbox* m_program;
    formbase::b_textbox* m_parameters;
    formbase::b_editbox* m_sender;
    formbase::b_optiongroup* m_rounding;
    QPushButton* m_ok;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};

// The folder dialog: returns the path the user accepted, or the one it was opened with.
class zmenadr : public formbase::baseform
{
    Q_OBJECT
public:
    explicit zmenadr(const QString& path);

    formbase::b_textbox* pathBox() const { return m_path; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* browseButton() const { return m_browse; }

    void ok();
    void storno();
    void browse();
    // Leaving the field: a full path loses its leading blanks and ends with "/".
    void pathLeft();

    // The module "zmenadr": the path as its one argument.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool QueryUnload() override { return false; }

private:
    QString m_original;
    formbase::b_textbox* m_path;
    QPushButton* m_ok;
    QPushButton* m_browse;
};

} // namespace framedialogs
