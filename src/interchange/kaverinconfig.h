// kvr_konf: the folder of Kaverin's data ("Konfigurace importu dat ze Kaverin"), kept in
// CONFIG.datakvr and in oApp.cdatapathkvr.
#pragma once

#include "formbase/baseform.h"

#include <QVariantList>

class QLineEdit;
class QPushButton;

namespace interchange {

class frm_kvr_konfig : public formbase::baseform
{
    Q_OBJECT
public:
    frm_kvr_konfig();

    // "...": the folder dialog; a chosen folder is shown and checked for KVR.DBC.
    void vyberCestu();
    // "Uložit": CONFIG.datakvr and oApp's folder; the form closes when the write succeeded.
    bool ulozit();

    QLineEdit* txtCesta() const { return m_cesta; }
    QPushButton* cmdCesta() const { return m_cmdCesta; }
    QPushButton* cmdUlozit() const { return m_ulozit; }
    QPushButton* cmdZpet() const { return m_zpet; }

    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    QLineEdit* m_cesta;
    QPushButton* m_cmdCesta;
    QPushButton* m_ulozit;
    QPushButton* m_zpet;
};

} // namespace interchange
