// frmSenamNaj (module _oas): the print of notices of the rent increase (_oznam), envelopes with a
// return receipt (_adres1) and the post list (_soupis) for chosen addressees of flats whose rent
// goes up. After a completed print of the notices it can record today as the date each printed
// addressee's notice was sent.
#pragma once

#include "formbase/print/bcontroltiskform.h"
#include "selection/tr_.h"

#include <QDate>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;

namespace reg {

class frmSenamNaj : public formbase::bcontroltiskform, public selection::SelectionHost
{
    Q_OBJECT
public:
    explicit frmSenamNaj(const QVariantList& args = {});

    // Properties the layouts read.
    QDate datumodkdy() const { return m_datumodkdy; }
    void setDatumodkdy(const QDate& d); // a date also moves datumdokdy to 31 December of its year
    QDate datumdokdy;
    QString kde;
    QString odesilatel;
    double sirka = 17;
    double vyska = 12.5;

    // "1" notice, "2" envelope, "3" post list.
    QString typreportu() const;
    void setTypreportu(const QString& type); // as the user's change of the list

    bool pripravitdata() override;
    bool tisknout() override;
    // Writes today into p1_odes or p2_odes of every addressee of PRIJEMCI, each row under its lock.
    void ulozdatumodeslani();

    void clearDataReady() override { setLdataready(false); }

    selection::tr_subjekty* panel() const { return m_panel; }
    QComboBox* cbotypreportu() const { return m_typ; }
    QLineEdit* datumEdit() const { return m_datum; }
    QLineEdit* kdeEdit() const { return m_kde; }
    QPlainTextEdit* odesilatelEdit() const { return m_odesilatel; }
    QCheckBox* chkzaznamenat() const { return m_zaznamenat; }
    QDoubleSpinBox* paperWidthBox() const { return m_sirka; }
    QDoubleSpinBox* paperHeightBox() const { return m_vyska; }

    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;

private:
    void showForType();
    void buildFilterTable();

    QDate m_datumodkdy;
    selection::tr_subjekty* m_panel;
    QComboBox* m_typ;
    QLineEdit* m_datum;
    QLineEdit* m_kde;
    QPlainTextEdit* m_odesilatel;
    QCheckBox* m_zaznamenat;
    QDoubleSpinBox* m_sirka;
    QDoubleSpinBox* m_vyska;
    QList<QWidget*> m_notice, m_envelope, m_sender;
    QString m_type = QStringLiteral("1");
};

} // namespace reg
