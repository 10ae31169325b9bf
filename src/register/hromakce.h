// Copying the chosen flats of the working year into a later year, and removing chosen flats.
// The copy carries the tenants and addresses, raises the rent where the increase was carried out
// and clears the increase fields for the next year; it runs in one transaction. The removal marks
// the rows deleted one by one and goes on after a flat it cannot remove.
#pragma once

#include "bulkform.h"

#include "xbase/session/table.h"

#include <functional>

class QCheckBox;

namespace formbase {
class b_spinner;
}

namespace reg {

// The new row of a flat copied into `rok` (Algorithms of the copy, steps 1 to 5). Lines for the
// messenger go to `log`: the lawsuit date, and a flat whose increase was carried out without a
// new rent (its old rent stays, so the next year never starts at 0).
xb::Row kopieDoRoku(const xb::Cursor& data, int rok, bool plochy, const std::function<void(const QString&)>& log);

// The flat's address line of the messenger: Vytvor_AB_Adresu of its row.
QString adresaRadku(const xb::Cursor& data);

class FlatCopy
{
public:
    // The id of each new row: newidcx() unless a test gives its own.
    using IdSource = std::function<QString()>;
    FlatCopy(int rok, bool plochy, IdSource ids = {});

    // One transaction: a failure other than a duplicate id, or 11 duplicates in a row, undoes
    // every copy of the run.
    bool run(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats);

private:
    bool copy(BulkContext& ctx, xb::Cursor& data);

    int m_rok;
    bool m_plochy;
    IdSource m_ids;
};

// Without a transaction: a flat that cannot be deleted is logged and stays; always true.
bool removeFlats(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats);

// "Zkopírování vybraných bytů do jiného roku"
class hrompres : public frmHrAkce
{
    Q_OBJECT
public:
    hrompres();
    static frame::TaskForm* create(const QVariantList& args);

    int cilovyrok() const;
    formbase::b_spinner* rokSpinner() const { return m_rok; }
    QCheckBox* plochyBox() const { return m_plochy; }
    bool provest(BulkContext& ctx) override;
    // Tests: where new ids come from.
    void setIdSource(FlatCopy::IdSource ids) { m_ids = std::move(ids); }

protected:
    bool Init() override;
    QString otazka() const override;
    QString nazevulohy() const override;

private:
    formbase::b_spinner* m_rok;
    QCheckBox* m_plochy;
    FlatCopy::IdSource m_ids;
};

// "Vymazání vybraných bytů"
class hromdel : public frmHrAkce
{
    Q_OBJECT
public:
    hromdel();
    static frame::TaskForm* create(const QVariantList& args);
    bool provest(BulkContext& ctx) override;

protected:
    QString otazka() const override;
    QString nazevulohy() const override;
};

} // namespace reg
