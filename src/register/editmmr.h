// editmmr: the MMR table editor. It changes the base price and the two target rents of a group
// row in the working year's master in the program folder's TABLENEW; the data folder's working
// copy takes them when the year is set again.
#pragma once

#include "mmrchoice.h"

#include "formbase/beditform.h"

#include <QVariantList>

class QPushButton;

namespace formbase {
class b_textbox;
}

namespace reg {

class editmmr : public formbase::beditform
{
    Q_OBJECT
public:
    editmmr();

    // Full path of the master being edited.
    QString mmr_file;

    b_mmrchoice* choice() const { return m_choice; }
    formbase::b_textbox* cenaBox() const { return m_cena; }
    formbase::b_textbox* cnBox() const { return m_cn; }
    formbase::b_textbox* cnizkvalBox() const { return m_cnizkval; }
    QPushButton* editovatButton() const { return m_editovat; }
    QPushButton* ulozitButton() const { return m_ulozit; }
    QPushButton* neukladatButton() const { return m_neukladat; }
    QPushButton* zpetButton() const { return m_zpet; }
    bool editing() const { return m_editing; }

    void editovat();
    // Writes the three values into the group row; a failed write keeps edit mode and the values.
    void ulozit();
    // Drops what was typed: the picked area's stored values again.
    void neukladat();

    // The module "EditMMR" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;
    void Destroy() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setEditing(bool on);
    void showValues();
    // Reads the table again and takes the picked area again by its index.
    void reloadAreas();

    b_mmrchoice* m_choice;
    formbase::b_textbox* m_cena;
    formbase::b_textbox* m_cn;
    formbase::b_textbox* m_cnizkval;
    QPushButton* m_editovat;
    QPushButton* m_ulozit;
    QPushButton* m_neukladat;
    QPushButton* m_zpet;
    bool m_editing = false;
};

} // namespace reg
