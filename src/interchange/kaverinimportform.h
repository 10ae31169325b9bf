// kvr_imp: the import from Kaverin (" Import dat ze Kaverin"). The user chooses Kaverin's flats in
// the panel, where the area comes from and which rent components are summed; "Import" runs
// importFromKaverin under the form's handle in the error messenger.
#pragma once

#include "formbase/baseform.h"

#include <QVariantList>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace selection::kvr {
class tr_objekty;
}

namespace interchange {

class frm_import_kvr : public formbase::baseform
{
    Q_OBJECT
public:
    frm_import_kvr();

    // "Import": the question, the run, the closing message; true when the form closed.
    bool importovat();
    // Whether "Import" may run: flats chosen and, for the total area, a unit of JEDNOTKY.
    void obnovit();

    selection::kvr::tr_objekty* panel() const { return m_panel; }
    QRadioButton* optPlochy() const { return m_optPlochy; }
    QRadioButton* optCelkova() const { return m_optCelkova; }
    QComboBox* cboJednotka() const { return m_jednotka; }
    QTableWidget* grdSlozky() const { return m_slozky; }
    QPushButton* cmdImport() const { return m_import; }
    QPushButton* cmdZpet() const { return m_zpet; }

    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    QString unitCode() const;
    int m_year = 0;
    selection::kvr::tr_objekty* m_panel;
    QRadioButton* m_optPlochy;
    QRadioButton* m_optCelkova;
    QLabel* m_jednotkaLabel;
    QComboBox* m_jednotka;
    QTableWidget* m_slozky;
    QPushButton* m_import;
    QPushButton* m_zpet;
};

} // namespace interchange
