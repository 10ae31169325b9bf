// setyear: the working year. Sets CONFIG.rok and, on every "OK", brings the year's MMR table from
// the program folder's TABLENEW into the data folder, where the flat detail and the MMR assignment
// read it.
#pragma once

#include "formbase/beditform.h"

#include <QVariantList>

class QIODevice;
class QPushButton;

namespace formbase {
class b_spinner;
}

namespace reg {

// Replaces `target` with everything `source` gives: the bytes go to a temporary file beside the
// target, which is renamed over it only when all of them were written, so a reader never sees half
// a table. False (target untouched, the temporary file gone) with the reason in `error`.
bool replaceFileFrom(QIODevice& source, const QString& target, QString* error);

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
    // The steps of "OK" without closing; false when the form has to stay open.
    bool apply();
    // "Zpět": revert and close.
    void zpet();

    // The module "SetYear" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close box with changes asks to save; Yes runs what "OK" runs.
    bool QueryUnload() override;

private:
    formbase::b_spinner* m_rok;
    QPushButton* m_ok;
    QPushButton* m_back;
};

} // namespace reg
