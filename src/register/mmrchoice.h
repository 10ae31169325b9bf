// The choice of a region and an area of a year's MMR table, shared by the MMR assignment and the
// MMR table editor. The table's rows: level 1 a region, level 2 a group that carries the values,
// level 3 an area or municipality of a group. A group row is a heading that cannot be taken; an
// area gives the values of its group row (same kraj and oblast).
#pragma once

#include "xbase/dbf/decimal.h"

#include <QString>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;

namespace xb {
class Cursor;
}

namespace reg {

struct MmrRow
{
    int uroven = 0;
    int index = 0;
    QString text;
    int kraj = 0;
    int oblast = 0;
    xb::Decimal cena;
    xb::Decimal cn;
    xb::Decimal cnizkval;
};

// The rows of an open MMR table in index order; the cursor's record pointer is left at its end.
std::vector<MmrRow> readMmrRows(xb::Cursor& tabMmr);

// The values of the chosen area, as the host forms write them into a flat.
struct MmrValues
{
    QString kraj;
    QString obec;
    QString vazbammr; // the group row's index as digits, "" while no area is taken
    xb::Decimal cena;
    xb::Decimal cn;
    xb::Decimal cnizkval;

    bool taken() const { return !vazbammr.isEmpty(); }
};

// The choice without widgets: the region list (C_KRAJE), the area list of the chosen region
// (C_OBLAST) and the values taken.
class MmrChoice
{
public:
    explicit MmrChoice(std::vector<MmrRow> rows = {});

    const std::vector<MmrRow>& regions() const { return m_regions; }
    const std::vector<MmrRow>& areas() const { return m_areas; }
    const MmrValues& values() const { return m_values; }

    // Clears the area values, sets kraj and rebuilds the area list; an index out of range
    // chooses nothing.
    void chooseRegion(int regionIndex);
    // False (values cleared, nothing taken) for a group heading, for an area whose group row is
    // missing and for an index out of range.
    bool takeArea(int areaIndex);

private:
    void clearArea();

    std::vector<MmrRow> m_rows;
    std::vector<MmrRow> m_regions;
    std::vector<MmrRow> m_areas;
    MmrValues m_values;
};

// "Kraj" and "Obec/oblast" as two drop-down lists. A group heading shows red; taking it is
// refused and Tab or Enter keep the focus in the list, while clicking elsewhere, Esc and the
// close box still leave.
class b_mmrchoice : public QWidget
{
    Q_OBJECT
public:
    explicit b_mmrchoice(QWidget* parent = nullptr);

    // Builds the region list from the host's open MMR table; both lists start with nothing chosen.
    void inicializace(xb::Cursor& tabMmr);
    void inicializace(std::vector<MmrRow> rows);

    const MmrValues& values() const { return m_choice.values(); }
    const MmrChoice& choice() const { return m_choice; }
    QComboBox* regionList() const { return m_kraj; }
    QComboBox* areaList() const { return m_oblast; }

signals:
    // A region was chosen or an area taken or refused: the host refreshes its boxes and buttons.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void regionActivated(int index);
    void takeCurrentArea();

    MmrChoice m_choice;
    QComboBox* m_kraj;
    QComboBox* m_oblast;
};

} // namespace reg
