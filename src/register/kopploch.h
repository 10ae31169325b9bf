// Copying the rooms of one flat (the source) to chosen flats of the working year: each target's
// rooms linked to its row are replaced by copies of the source's, its area becomes what its rooms
// now count, optionally its rent the rooms' payments, and its increase is computed anew. One
// transaction per target: a target that fails is undone alone and named in the messenger.
#pragma once

#include "bulkform.h"
#include "roomcalc.h"

#include "xbase/session/table.h"

#include <vector>

class QCheckBox;
class QLineEdit;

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

private:
    // Steps 3 to 8 for the target on datasave's current row.
    void kopiruj(BulkContext& ctx, xb::Cursor& datasave, xb::Cursor& plochy, const BulkRow& row);

    QString m_zdroj;
    std::vector<ZdrojovaPlocha> m_plochy;
    bool m_prepsat;
    int m_rok;
    int m_zaokr;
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
