// The rooms of a flat whose area is counted from them: the page "Plochy" of the flat detail (the
// rooms by flat key with their totals) and the rooms form frmPlochy that adds or edits one room of
// R_PLOCHY. The form computes a room's counted area, payment and heated area (roomcalc); when it
// closes, however it closed, the page rebuilds its cursors and tells the detail, which takes the
// totals as the flat's area (and, if the user agrees, its rent).
#pragma once

#include "roomcalc.h"

#include "formbase/bdetailform.h"

#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QStackedWidget;

namespace formbase {
class b_grid;
class b_textbox;
class b_checkbox;
class b_label;
class br_commandbutton;
class beditform;
} // namespace formbase

namespace reg {

// The page's container, in the detail's data session: PLOCHYSUMA (one row of totals, or none)
// and S_PLOCHY (one row per counted room, yearly rates as monthly ones, tags cm and nazev).
class plochy : public QWidget
{
    Q_OBJECT
public:
    // host: the flat detail, whose DATA row gives the flat key and idc and whose R_PLOCHY is read.
    explicit plochy(formbase::beditform& host, QWidget* parent = nullptr);

    formbase::b_grid* grid() const { return m_grid; }
    formbase::br_commandbutton* detailButton() const { return m_detail; }
    formbase::br_commandbutton* pridatButton() const { return m_pridat; }
    formbase::b_textbox* total(int i) const { return m_totals[size_t(i)]; }

    // Rebuilds both cursors for the detail row's flat and shows them.
    void sql_source();
    // The totals of the flat's rooms as last rebuilt.
    const SoucetPloch& soucet() const { return m_soucet; }

    // What the detail does after the rooms form closed (prepocti_plochy).
    std::function<void()> pozavreni;

    // "Detail" (the current room) and "Přidat" (a new one): the modal rooms form, then the rebuild.
    void otevri(bool novy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void naplnit();
    void obnovtlacitka();
    void srovnejSoucty();

    formbase::beditform& m_host;
    formbase::b_grid* m_grid;
    formbase::br_commandbutton* m_detail;
    formbase::br_commandbutton* m_pridat;
    std::array<formbase::b_textbox*, 4> m_totals{};
    QWidget* m_souctyRadek;
    formbase::b_label* m_celkem;
    SoucetPloch m_soucet;
};

// "Plochy": one room of R_PLOCHY (alias plochy) for the flat key of its request.
class frmPlochy : public formbase::bdetailform_xxl
{
    Q_OBJECT
public:
    frmPlochy();
    ~frmPlochy() override;
    static formbase::bdetailform* create(const formbase::DetailRequest& request);

    // Parked values of the switches: nepocitat (k_par3, otapena, k_otop, plocha_tr, otap_sten,
    // k_trub, k_sten, k_strop) and otapena (k_otop, plocha_tr, k_trub, otap_sten, k_sten).
    std::array<xb::Value, 8> anepocitat;
    std::array<xb::Value, 5> ahideitems;

    formbase::b_textbox* box(const char* field) const;
    formbase::b_checkbox* check(const char* field) const;
    QComboBox* nazevCombo() const { return m_nazev; }
    QComboBox* otopCombo() const { return m_otop; }

    // The room as the buffer holds it, and the recompute written back.
    Mistnost mistnost() const;
    void prepocitej();
    // Enables the fields as the switches allow.
    void povol();

    bool save() override;
    // Refreshes the fields with the enabling rules and the heating coefficient.
    void obnov();

protected:
    bool Init() override;
    void fillNewRecord() override;

private:
    void cisloZmeneno();
    void nazevZmenen();
    void nazevVybran(int row);
    void otopVybran(int row);
    void potrubiZmeneno();
    void stenyZmeneny();
    void otapenaKliknuta();
    void nepocitatKliknuto();
    void naplnNazvy();
    void ukazOtop();
    void set(const char* field, const xb::Value& v);
    xb::Value get(const char* field) const;

    QComboBox* m_nazev;
    QComboBox* m_otop;
    QStackedWidget* m_otopStack;
    formbase::b_textbox* m_otopBox;
    std::vector<std::pair<QWidget*, QWidget*>> m_rows; // label and field of each row
};

} // namespace reg
