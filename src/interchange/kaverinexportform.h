// kvr_exp: the export to Kaverin (" Export dat do Kaverin"). The user chooses flats of the working
// year in the panel (the pick lists offer only rows with an MMR area and a date of the increase
// that were not transferred yet); "Export" runs exportToKaverin under the form's handle.
#pragma once

#include "formbase/baseform.h"

#include <QVariantList>

class QPushButton;

namespace selection {
class tr_;
}

namespace interchange {

class frm_export_kvr : public formbase::baseform
{
    Q_OBJECT
public:
    frm_export_kvr();

    // "Export": the question, the run, the closing message; true when the form closed.
    bool exportovat();

    selection::tr_* panel() const { return m_panel; }
    QPushButton* cmdExport() const { return m_export; }
    QPushButton* cmdZpet() const { return m_zpet; }

    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    selection::tr_* m_panel;
    QPushButton* m_export;
    QPushButton* m_zpet;
};

} // namespace interchange
