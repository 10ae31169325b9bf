// fp_frmfiltr: the filter forms filtrcel, filtrobj and filtrnaj. Each panel is a tick box that
// makes its condition apply, a negation box and the value; the form returns a FilterResult
// (cancelled after "Zpět", Esc or the close box). In removal mode every ticked condition is
// inverted (the negation box cancels the inversion), so the list drops each row that meets any
// one of them.
#pragma once

#include "filter.h"
#include "yearflats.h"

#include "formbase/baseform.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace selection {

enum class FilterKind
{
    Celky,
    Objekty,
    Najemci,
};

class fp_frmfiltr : public formbase::baseform
{
    Q_OBJECT
public:
    fp_frmfiltr(FilterKind kind, bool prozruseni, QWidget* parent = nullptr);

    // Opens the form modally; what it returns.
    static FilterResult run(FilterKind kind, bool prozruseni, QWidget* parent = nullptr);

    struct Panel
    {
        QString caption;
        Condition::Kind kind;
        QString column;
        bool tenant = false;
        QCheckBox* chkPlati = nullptr;
        QCheckBox* chkNOT = nullptr;
        QLineEdit* text = nullptr;
        QLineEdit* text2 = nullptr; // the upper date
        QSpinBox* spin = nullptr;
        QCheckBox* check = nullptr;
        QRadioButton* second = nullptr; // "Příjemci 2"
    };
    std::vector<Panel>& panels() { return m_panels; }
    Panel* panel(const QString& caption);

    bool prozruseni;
    QPushButton* cmbOK;
    QPushButton* cmbZpet;

    void confirm();
    void zpet();
    const FilterResult& result() const { return m_result; }

protected:
    void reject() override; // Esc and the close box are "Zpět"

private:
    void addPanel(const QString& caption, Condition::Kind kind, const QString& column, bool tenant = false,
                  int maxLength = 0);
    void refreshState();

    std::vector<Panel> m_panels;
    FilterResult m_result;
};

// A column of a flat of the year for one addressee (0: none), by the names the filters use; "key"
// is the row's key.
xb::Value yearFlatColumn(const YearFlat& f, int who, const QString& key, const QString& column);

} // namespace selection
