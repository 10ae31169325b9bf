// setdzvys and setudaj: the date on which the increase was carried out (zvysnaj), and one of the
// four free data items (udaj1..udaj4), written for the chosen flats in one run. Both list the
// chosen flats in C_DATUM with the stored value, set one value for all shown rows and write every
// row on "Uložit". setudaj stays open after a run for the next item; aktudaj hands its value back.
#pragma once

#include "bulkform.h"

#include "formbase/grid/cursormodel.h"
#include "xbase/dbf/value.h"

#include <QDate>

class QComboBox;
class QLineEdit;

namespace xb {
class CodePage;
}

namespace reg {

// A value of C_DATUM to write into one DATA field, in the cursor's current order.
struct HodnotaRow
{
    BulkRow row;
    xb::Value hodnota;
};

// Writes each row's value into the DATA field inside one transaction; false after a failed write
// (nothing written).
bool writeValues(BulkContext& ctx, xb::Cursor& data, int field, const std::vector<HodnotaRow>& rows);

// What both forms share on page 2: the grid over C_DATUM (address and value) and the value
// written into one DATA field.
class frmSetHodnota : public frmSetRadky
{
    Q_OBJECT
public:
    bool provest(BulkContext& ctx) override;

protected:
    frmSetHodnota(const QString& caption, const QString& nastavCaption);
    // C_DATUM (idc, adresa and the value column `hodnota` of type/width) from the chosen keys, the
    // value read from the DATA field m_pole (empty when the row is missing).
    void vytvorradky(char type, int width, int pole);
    void ukazgrid(const formbase::GridColumn& hodnota);
    int m_pole = -1; // the DATA field written, fixed at "Pokračovat"

private:
    std::vector<HodnotaRow> radky();
};

class setdzvys : public frmSetHodnota
{
    Q_OBJECT
public:
    setdzvys();
    static frame::TaskForm* create(const QVariantList& args);

    QDate datum; // receives the date of "Nastav datum"
    xb::Value hodnotavsem() const override;

protected:
    QString otazka() const override;
    QString nazevulohy() const override;
    bool naplnit() override;
    bool zeptejsenahodnotu() override;
};

class setudaj : public frmSetHodnota
{
    Q_OBJECT
public:
    setudaj();
    static frame::TaskForm* create(const QVariantList& args);

    int udaj = 0;      // the chosen item 1 to 4, 0 none
    QString hodn_udaj; // the set-all value

    QComboBox* udajChoice() const { return m_choice; }
    xb::Value hodnotavsem() const override; // hodn_udaj cut to 10 characters
    void obnovtlacitka() override;
    // "Storno" of page 2 and the end of a successful run: C_DATUM emptied, page 1.
    void zpet();
    // The code page of DATA's text, which the value editors keep to.
    const xb::CodePage& codePage() const;

protected:
    QString otazka() const override;
    QString nazevulohy() const override;
    bool naplnit() override;
    bool zeptejsenahodnotu() override;
    void pouspechu() override;

private:
    int m_n = 0; // the item of the rows on page 2
    QComboBox* m_choice;
};

// "Nastav údaj": a text box "Údaj", empty; OK puts its text into the caller's hodn_udaj.
class aktudaj : public formbase::baseform
{
    Q_OBJECT
public:
    explicit aktudaj(setudaj* caller);
    static bool spustit(setudaj* caller);

    QLineEdit* udajBox() const { return m_box; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    setudaj* m_caller;
    QLineEdit* m_box;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

} // namespace reg
