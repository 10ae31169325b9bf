// Kaverin's filter forms: fil_obj over Kaverin's flats (the pick list "Výběr objektů" and, in
// removal mode, the selection list "Vybrané objekty...") and fil_cel over Kaverin's units (the
// pick list "Výběr celků"). They return a FilterResult over the columns "key" (the flat or unit
// key; a key condition is at most 9 characters, so it tests ko+kc+cp), "ulice", "kat",
// "typ_objekt", "no_predpis" and "typ_celku". A form that cannot open returns cancelled.
#pragma once

#include "filter.h"

#include "formbase/baseform.h"

#include <QCheckBox>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace selection {

struct KaverinFlat;
struct KaverinUnit;

namespace kvr {

// A tick box that follows its panel: off, it shows unticked and keeps its own value, which comes
// back when the panel is ticked again.
class fp_chkcheck : public QCheckBox
{
public:
    fp_chkcheck(const QString& caption, QWidget* parent, bool kept = false);
    void followPanel(bool on);
    bool kept() const { return isEnabled() ? isChecked() : m_kept; }

private:
    bool m_kept;
};

// The key boxes' rules on leaving. ko of a single key: "" becomes "00"; other ko and kc boxes:
// a non-empty value is filled to 2 digits, an empty one stays empty.
QString fillKo(const QString& text, bool emptyAsZeros);
// cp: the first 4 characters trimmed and filled to 4 digits, the fifth kept; "0000 " is empty.
QString fillCp(const QString& text);
// The key the boxes give: their concatenation without leading and trailing blanks.
QString enteredKey(const QString& ko, const QString& kc, const QString& cp);
// "Zohlednit předpis" by its two boxes and the mode.
Condition predpisCondition(bool sPredpisem, bool bezPredpisu, bool prozruseni);
// Distinct values in the Czech order (blank-padded values compared trimmed); a blank one kept
// when `keepBlank`, else dropped.
QStringList typeList(const QStringList& values, bool keepBlank);

// A column of a Kaverin flat (its unit may be missing) and of a unit, by the filters' names.
xb::Value flatColumn(const KaverinFlat& f, const KaverinUnit* unit, const QString& column);
xb::Value unitColumn(const KaverinUnit& unit, const QString& column);

class fp_frmfiltr : public formbase::baseform
{
    Q_OBJECT
public:
    enum class Kind
    {
        Objekty, // fil_obj
        Celky,   // fil_cel
    };
    fp_frmfiltr(Kind kind, bool prozruseni, QWidget* parent = nullptr);

    // Opens the form modally; cancelled when it cannot open, after "Zpět", Esc or the close box.
    static FilterResult run(Kind kind, bool prozruseni, QWidget* parent = nullptr);

    const Kind kind;
    const bool prozruseni;

    // the key panel (fp_KoKcCp of fil_obj, fp_KoKc of fil_cel with its "Do" boxes)
    QCheckBox* keyPlati;
    fp_chkcheck* keyNOT;
    QLineEdit *txtKO, *txtKC, *txtCp;
    QLineEdit *txtKO_Do = nullptr, *txtKC_Do = nullptr, *txtCP_Do = nullptr;
    // fp_Ulice
    QCheckBox* uliPlati;
    fp_chkcheck* uliNOT;
    QLineEdit* txtHodnota;
    // fp_Kategorie (fil_obj)
    QCheckBox* katPlati = nullptr;
    fp_chkcheck* katNOT = nullptr;
    QComboBox* cboKategorie = nullptr;
    // Fp_TypObjektu (fil_obj) or fp_TypCelku (fil_cel)
    QCheckBox* typPlati;
    fp_chkcheck* typNOT;
    QComboBox* cboTyp;
    // fp_NoPredpis (fil_obj)
    QCheckBox* predPlati = nullptr;
    fp_chkcheck* chkSPredpisem = nullptr;
    fp_chkcheck* chkBezPredpisu = nullptr;

    QPushButton* cmbOK;
    QPushButton* cmbZpet;

    void confirm();
    void zpet();
    const FilterResult& result() const { return m_result; }
    // The key boxes as leaving them makes them.
    void leaveKeyBoxes();

protected:
    bool Init() override;
    void reject() override; // Esc and the close box are "Zpět"

private:
    QCheckBox* addPlati(const QString& caption, int y);
    fp_chkcheck* addNOT(int y);
    QLineEdit* addKeyBox(int x, int y, int width, bool cp);
    void leave(QLineEdit* box);
    void refreshState();

    FilterResult m_result;
};

// The forms as the Kaverin lists open them.
FilterResult fil_obj(bool prozruseni, QWidget* parent);
FilterResult fil_cel(QWidget* parent);

} // namespace kvr
} // namespace selection
