// setdatum: the dates on which the notices of the increase were sent or delivered, written for
// the chosen tenants in one run. Page 2 lists them in C_DATUM with the stored date of each
// addressee, one date can be set for all shown rows ("Nastav datum všem", "Jen nevyplněné"), and
// "Uložit" writes every row into p1_/p2_ odes or doru. aktdatum is the small form that hands one
// date back.
#pragma once

#include "bulkform.h"

#include "xbase/dbf/value.h"

#include <QDate>

class QLineEdit;
class QStyledItemDelegate;

namespace reg {

// The C_DATUM rows of a run in the cursor's current order (every row, whatever the filter).
struct DatumRow
{
    BulkRow row;
    bool second = false; // px_adr1 "2"
    QDate datum;         // empty: clears the stored date
};

// Writes the dates inside one transaction; false after a failed write (nothing written).
bool writeDates(BulkContext& ctx, xb::Cursor& data, const std::vector<DatumRow>& rows, bool doruceni);

// The sort key of the address order: the house address first, then the "(Byt: cb): " prefix of
// the line; a line without that prefix sorts by itself.
QString adresaSortExpression();

// The editor of a grid's date column: a masked box that can stay empty; an impossible date
// leaves the stored one.
QStyledItemDelegate* newDateDelegate(QObject* parent);

class setdatum : public frmSetRadky
{
    Q_OBJECT
public:
    explicit setdatum(bool doruceni);
    static frame::TaskForm* create(const QVariantList& args);

    bool doruceni;
    QDate datum; // receives the date of "Nastav datum"

    // "Nastav datum všem" after aktdatum returned true: the date into every shown row.
    void nastavdatumvsem(const QDate& date);
    xb::Value hodnotavsem() const override;
    bool provest(BulkContext& ctx) override;

protected:
    QString otazka() const override;
    QString nazevulohy() const override;
    bool naplnit() override;
    bool zeptejsenahodnotu() override;

private:
    std::vector<DatumRow> radky();
};

// "Nastav datum": a date box "Datum" with today's date, "OK" and "Storno" (also Esc). OK puts the
// date (also an empty one) into the caller's datum and returns true.
class aktdatum : public formbase::baseform
{
    Q_OBJECT
public:
    explicit aktdatum(setdatum* caller);
    // The date goes into target (the caller's own date property).
    explicit aktdatum(QDate& target);
    static bool spustit(setdatum* caller);
    static bool spustit(QDate& target);

    QLineEdit* dateBox() const { return m_date; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ok();

    QDate* m_target;
    QLineEdit* m_date;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

} // namespace reg
