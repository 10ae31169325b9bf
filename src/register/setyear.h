// setyear: the working year. Sets CONFIG.rok and, on every "OK", brings the year's MMR table from
// the program folder's TABLENEW into the data folder, where the flat detail and the MMR assignment
// read it.
#pragma once

#include "formbase/beditform.h"

#include <QVariantList>

class QPushButton;

namespace formbase {
class b_spinner;
}

namespace reg {

class setyear : public formbase::beditform
{
    Q_OBJECT
public:
    setyear();

    formbase::b_spinner* spinner() const { return m_rok; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* backButton() const { return m_back; }

    // "OK": copy the year's master over the working copy, then save; closes when the save did.
    void ok();
    // "Zpět": revert and close.
    void zpet();

    // The module "SetYear" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    formbase::b_spinner* m_rok;
    QPushButton* m_ok;
    QPushButton* m_back;
};

} // namespace reg
