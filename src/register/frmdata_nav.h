// frmData_Nav: the flat list, the register's main window. The flats of the working year in a
// sortable, seekable grid, from which the flat detail opens for one flat ("Detail") or for a new
// one ("Přidat"). The working year is taken from CONFIG once, when the list opens.
#pragma once

#include "formbase/bnavigationform.h"

#include <QModelIndex>
#include <QVariantList>

class QMenu;

namespace reg {

class frmData_Nav : public formbase::bnavigationform
{
    Q_OBJECT
public:
    frmData_Nav();
    ~frmData_Nav() override;

    // The working year the list shows.
    int rok() const { return m_rok; }

    // The columns of the grid, in the order shown.
    enum Column
    {
        colUlice,
        colCp,
        colCo,
        colByt,
        colObec,
        colPodlazi,
        colTyp,
        colKat,
        colNizkaKvalita,
        colOtherkey,
        colKlic,
        colPrijemce1,
        colPrijemce2,
        colKraj,
        colMmrObec,
        // not shown: the parts of the flat key that the key column puts together
        colKc,
        colCpKlice,
        columnCount
    };

    // The text of the key column in a row: ko, kc, cp and cb as stored, "XX-XX-XXXXX-XXX".
    static QString klicText(const QModelIndex& index);

    // "Akce": the menu of tasks over the current flat, after the detail windows closed.
    formbase::br_commandbutton* cmdAkce;
    QMenu* akceMenu() const { return m_akce; }
    void akce();
    // "Kopie ploch z aktuálního bytu do vybraných bytů": the rooms copy from the current flat.
    void kopieploch();

    // The module "data_nav" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    int m_rok = 0;
    QMenu* m_akce;
};

} // namespace reg
