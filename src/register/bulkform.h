// The bulk task forms: a modal record-edit form that places a selection panel, asks before it
// works, starts the task's handle in the error messenger, does its work in its own save inside a
// transaction, ends with the messenger's Stop, and closes when the run succeeded. frmHrAkce is the
// one-page shape (panel, the task's options, "OK"), frmSetDate the two-page one (panel and
// "Pokračovat", then a grid of values and "Uložit"). Each task is a small subclass.
#pragma once

#include "bulkrun.h"

#include "formbase/beditform.h"
#include "selection/chosenkeys.h"

#include <QString>
#include <vector>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace selection {
class tr_;
}

namespace formbase {
class b_grid;
struct GridColumn;
} // namespace formbase

namespace xb {
class Value;
}

namespace reg {

class bulkform : public formbase::beditform
{
    Q_OBJECT
public:
    // The working year and rounding code of CONFIG, read at opening.
    int rok = 0;
    int zaokr = 0;

    // Steps of a run: the question, the handle, save, Stop; true when the run succeeded (the
    // form then closes; see zavrizauspechu).
    bool spustit();
    // The rows of the chosen keys (S_VYBRANO's keyfield and adresa), 0 when none.
    int pocetvybranych() const;
    std::vector<BulkRow> vybraneradky() const;

    // The run's work inside save: what the task writes (no question, no messenger start).
    virtual bool provest(BulkContext& ctx) = 0;
    bool save() override;

    // Where the selection panel goes, and the panel.
    QVBoxLayout* panelArea() const { return m_panelArea; }
    selection::tr_* panel() const { return m_panel; }
    // Enables what needs a chosen item.
    virtual void obnovtlacitka() = 0;

protected:
    explicit bulkform(const QString& formName);
    bool Init() override;
    // Places the panel of the task's kind in the panel area (the subclass's constructor).
    selection::tr_* placePanel(selection::PanelKind kind);

    // The task's texts (Yes/No question; the messenger's task name, "" for none).
    virtual QString otazka() const = 0;
    virtual QString nazevulohy() const = 0;
    // What a successful run does to the form: close (the default).
    virtual void pouspechu();

    QVBoxLayout* m_panelArea = nullptr;
    selection::tr_* m_panel = nullptr;
};

// One page: the panel, the task's own options, "OK" (enabled while something is chosen), "Storno".
class frmHrAkce : public bulkform
{
    Q_OBJECT
public:
    QPushButton* okButton() const { return m_ok; }
    QPushButton* stornoButton() const { return m_storno; }
    QVBoxLayout* optionsArea() const { return m_options; }
    void obnovtlacitka() override;

protected:
    frmHrAkce();
    bool Init() override;

private:
    QVBoxLayout* m_options;
    QPushButton* m_ok;
    QPushButton* m_storno;
};

// Two pages without tabs: page 1 the panel, "Pokračovat" and "Storno"; page 2 what the task
// shows to edit (a grid over C_DATUM), "Uložit" and "Storno".
class frmSetDate : public bulkform
{
    Q_OBJECT
public:
    QPushButton* pokracovatButton() const { return m_pokracovat; }
    QPushButton* ulozitButton() const { return m_ulozit; }
    QPushButton* stornoButton() const { return m_storno1; }
    QPushButton* storno2Button() const { return m_storno2; }
    QStackedWidget* pages() const { return m_pages; }
    QVBoxLayout* page2Area() const { return m_page2; }
    void obnovtlacitka() override;

    // "Pokračovat": fills the working rows from the chosen keys and shows page 2.
    void pokracovat();

protected:
    frmSetDate();
    bool Init() override;
    // Fills C_DATUM from S_VYBRANO and arranges page 2; false stays on page 1.
    virtual bool naplnit() = 0;

private:
    QStackedWidget* m_pages;
    QVBoxLayout* m_page2;
    QPushButton* m_pokracovat;
    QPushButton* m_storno1;
    QPushButton* m_ulozit;
    QPushButton* m_storno2;
};

// Page 2 of the bulk date and value forms: a grid over C_DATUM with one value column, a button
// that sets one value for all shown rows and "Jen nevyplněné", which shows the empty ones.
class frmSetRadky : public frmSetDate
{
    Q_OBJECT
public:
    formbase::b_grid* grid() const { return m_grid; }
    QCheckBox* jenNevyplnene() const { return m_jen; }
    QPushButton* nastavVsem() const { return m_nastav; }

    void filtr(bool jenNevyplnene);
    // The value into every row the filter shows; the grid goes to its first row.
    void nastavvsem(const xb::Value& value);
    // The value the set-all form gave.
    virtual xb::Value hodnotavsem() const = 0;

protected:
    // The value column of C_DATUM that the grid edits and the filter looks at.
    explicit frmSetRadky(QString sloupec);
    // Puts the grid and the set-all row (its button captioned nastavCaption) on page 2.
    void umistiradky(const QString& nastavCaption);
    // The grid over C_DATUM with these columns, ready to edit.
    void ukazradky(const std::vector<formbase::GridColumn>& cols);
    // The set-all form; true when it gave a value (hodnotavsem).
    virtual bool zeptejsenahodnotu() = 0;
    // Drops the filter before a run, so that every row is written, also those it hid.
    void ukazvse();
    // The driving row of C_DATUM's current record.
    static BulkRow radek(const xb::Cursor& c);

    static const QString kDatum;

private:
    QString m_sloupec;
    formbase::b_grid* m_grid = nullptr;
    QCheckBox* m_jen = nullptr;
    QPushButton* m_nastav = nullptr;
};

} // namespace reg
