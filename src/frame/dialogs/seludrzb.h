// seludrzb: the chooser of the maintenance. The tables of the container in CURTABLES, each with
// its tick, are packed (action 1), reindexed (2) or packed and then reindexed (3), one after the
// other with a progress bar and the current step in a label.
#pragma once

#include "udrzba.h"

#include "formbase/baseform.h"

#include <QVariantList>

class QLabel;
class QProgressBar;
class QPushButton;

namespace formbase {
class b_grid;
}

namespace framedialogs {

class seludrzb : public formbase::baseform
{
    Q_OBJECT
public:
    enum Akce
    {
        Pack = 1,
        Reindex = 2,
        PackAndReindex = 3
    };
    explicit seludrzb(int akce);

    formbase::b_grid* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }
    QPushButton* oznacitButton() const { return m_oznacit; }
    QPushButton* odznacitButton() const { return m_odznacit; }
    QProgressBar* progressBar() const { return m_bar; }

    // Ticks or unticks the row (0-based) of CURTABLES.
    void setChosen(int row, bool chosen);
    void oznacitVse(bool chosen);
    void ok();

    // The module "SelUdrzbaDbf": one argument, the action.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    // One pass over the chosen tables; false when a held container stopped it.
    bool projdi(Krok krok);

    int m_akce;
    formbase::b_grid* m_grid;
    QPushButton* m_ok;
    QPushButton* m_storno;
    QPushButton* m_oznacit;
    QPushButton* m_odznacit;
    QProgressBar* m_bar;
    QLabel* m_krok;
};

} // namespace framedialogs
