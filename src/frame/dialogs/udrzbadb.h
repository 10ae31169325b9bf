// udrzbadb: the maintenance dialog. It validates the container, rebuilds the indexes and removes
// the records marked as deleted, each in every table of the container or, through the chooser
// seludrzb, in the tables the user picks.
#pragma once

#include "formbase/baseform.h"

#include <QVariantList>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace framedialogs {

class udrzbadb : public formbase::baseform
{
    Q_OBJECT
public:
    udrzbadb();

    QCheckBox* overitBox() const { return m_overit; }
    QCheckBox* indexyBox() const { return m_indexy; }
    QCheckBox* odstranitBox() const { return m_odstranit; }
    // The second option of each group: "ve vybraných tabulkách".
    QRadioButton* indexyVybrane() const { return m_indexyVybrane; }
    QRadioButton* odstranitVybrane() const { return m_odstranitVybrane; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }

    // Runs the ticked work in the order of the dialog and closes it.
    void ok();

    // The module "UdrzbaDB" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    void refreshControls();
    // Every table of the container; false when a held container stopped the run.
    bool vsechnyTabulky(int krok);

    QCheckBox* m_overit;
    QCheckBox* m_indexy;
    QCheckBox* m_odstranit;
    QRadioButton* m_indexyVse;
    QRadioButton* m_indexyVybrane;
    QRadioButton* m_odstranitVse;
    QRadioButton* m_odstranitVybrane;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

} // namespace framedialogs
