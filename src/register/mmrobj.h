// mmrobj: "Zařazení domů (načtení cílového nájemného) dle MMR". The user chooses houses of the
// working year, a region and an area of the year's MMR table; OK gives every flat of those houses
// the area's values and the computed increase in one transaction.
#pragma once

#include "hromakce.h"
#include "mmrchoice.h"

namespace formbase {
class b_textbox;
}

namespace reg {

class mmrobj : public frmHrAkce
{
    Q_OBJECT
public:
    mmrobj();
    static frame::TaskForm* create(const QVariantList& args);

    b_mmrchoice* choice() const { return m_choice; }
    formbase::b_textbox* cenaBox() const { return m_cena; }
    formbase::b_textbox* cnBox() const { return m_cn; }
    formbase::b_textbox* cnizkvalBox() const { return m_cnizkval; }

    void obnovtlacitka() override;
    bool provest(BulkContext& ctx) override;

protected:
    bool Init() override;
    QString otazka() const override;
    QString nazevulohy() const override;

private:
    void refreshValues();

    b_mmrchoice* m_choice;
    formbase::b_textbox* m_cena;
    formbase::b_textbox* m_cn;
    formbase::b_textbox* m_cnizkval;
};

} // namespace reg
