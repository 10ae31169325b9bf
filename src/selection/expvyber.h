// expvyber: the selection export dialog (" Export výběru") of the selection lists: the export
// dialog with the choice of what the file holds, the keys alone or every column the list shows.
// The choice stays with the list (its rozsahexp) for its later exports.
#pragma once

#include "formbase/export/frmexport.h"

class QRadioButton;

namespace selection {

class frmtiskvyber;

class expvyber : public formbase::frmexport
{
    Q_OBJECT
public:
    explicit expvyber(frmtiskvyber& list);

    QRadioButton* optKlic() const { return m_klic; }
    QRadioButton* optVse() const { return m_vse; }

    // The list's pripravitexport: CUR_VYBER (the keys, made here) for scope 1, CUR_SEE for 2.
    static QString pripravitexport(frmtiskvyber& list);
    // Opens the dialog over the list's session; true when a file was written.
    static bool run(frmtiskvyber& list);

private:
    QRadioButton* m_klic;
    QRadioButton* m_vse;
};

} // namespace selection
