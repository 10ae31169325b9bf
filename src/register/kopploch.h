// Copying the rooms of one flat (the source) to chosen flats of the working year: each target's
// rooms linked to its row are replaced by copies of the source's, its area becomes what its rooms
// now count, optionally its rent the rooms' payments, and its increase is computed anew. Each
// target has a transaction level of its own: a target that fails is undone alone and named in the
// messenger. Targets are committed in batches, so a run pays for a commit per batch, not per flat.
#pragma once

#include "bulkform.h"
#include "roomcalc.h"

#include "xbase/session/table.h"

#include <vector>

class QCheckBox;
class QLineEdit;

namespace xb {
class Transaction;
}

namespace reg {

// A room of the source: the whole row to copy and its values to count.
struct ZdrojovaPlocha
{
    xb::Row row;
    MistnostRadek mistnost;
};

// R_PLOCHY rows whose idc_data is the flat's idc (deleted ones left out).
std::vector<ZdrojovaPlocha> plochyRadku(xb::Cursor& plochy, const QString& idc);

class KopiePloch
{
public:
    // The source's idc and rooms, the box "Přepsat měsíční placené nájemné ...", CONFIG's year and
    // rounding code.
    KopiePloch(QString zdroj, std::vector<ZdrojovaPlocha> plochy, bool prepsatnajem, int rok, int zaokr);

    // Always true: a failing target is logged and undone alone.
    bool run(BulkContext& ctx, xb::Cursor& datasave, xb::Cursor& plochy, const std::vector<BulkRow>& flats);

    // Targets committed together (each still in a level of its own that a failure rolls back
    // alone); a commit that fails undoes and names them all.
    static constexpr int kDavka = 50;
    void setDavka(int cilu);
    // Tests: the commit of this batch of the run (1 = the first) fails after so many record writes.
    void selhaniZapisu(int davka, int zapisu);

private:
    // The copy for the target on datasave's current row, in a level of its own inside the batch's
    // transaction; false when it was undone.
    bool kopiruj(BulkContext& ctx, xb::Transaction& transaction, xb::Cursor& datasave, xb::Cursor& plochy,
                 const BulkRow& row);

    QString m_zdroj;
    std::vector<ZdrojovaPlocha> m_plochy;
    bool m_prepsat;
    int m_rok;
    int m_zaokr;
    int m_davka = kDavka;
    int m_zapisy = 0;
    int m_selhaniDavky = 0;
    int m_selhaniPo = -1;
};

// "Kopie ploch ze zvoleného bytu do vybraných bytů"
class kopploch : public frmHrAkce
{
    Q_OBJECT
public:
    // The source flat's idc.
    explicit kopploch(QString idc);

    QCheckBox* najemBox() const { return m_najem; }
    bool provest(BulkContext& ctx) override;

protected:
    bool Init() override;
    QString otazka() const override;
    QString nazevulohy() const override;

private:
    QString m_idc;
    std::vector<ZdrojovaPlocha> m_zdrojplochy;
    QCheckBox* m_najem;
    QWidget* m_zdrojBox;
    std::vector<std::pair<const char*, QLineEdit*>> m_zdroj;
};

} // namespace reg
