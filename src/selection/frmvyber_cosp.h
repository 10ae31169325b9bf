// frmvyber_cosp: the pick list. Offers the rows of a descriptor (houses, flats or tenants of the
// working year; Kaverin's flats or units) in a multi-select list in its own data session, sorts
// them by any column in the Czech order of the data set's tags and hands back the keys of the
// chosen rows as a value: the keys in list order after "OK", nothing after "Storno", the close
// box, or "OK" with no row chosen. The pick lists of every kind are descriptors of this one form.
#pragma once

#include "filter.h"
#include "keykind.h"

#include "formbase/baseform.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace selection {

class frmvyber_cosp;

// How a column sorts: its text in the Czech order, as a number, or a logical shown "Ano"/"Ne"
// (false first).
enum class SortAs
{
    Text,
    Number,
    Logical,
};

struct PickColumn
{
    QString header;
    int width = 80;
    SortAs sortAs = SortAs::Text;
    bool sort = true; // a click on the header sorts by the column
};

// One row of the list: the key it stands for (masterkey) and the texts of its columns.
struct PickRow
{
    QString key;
    std::vector<QString> cells;
};

struct PickListDef
{
    QString objectName; // the form's object
    QString caption;
    QString windowKey; // where the position is remembered
    KeyKind key = FlatKey;
    std::vector<PickColumn> columns;
    int width = 600; // the designed width; the height may change down to 277
    // Declares the cursors the form opens in its own session (the data environment).
    std::function<void(formbase::baseform&)> dataEnvironment;
    // Rows of the list from the form's session; a descriptor that cannot offer its rows warns and
    // throws nothing: it returns nullopt and the list does not open.
    // The rows meet `where` when it is given (a filter applies to every row of the year, not to
    // those of the previous filter).
    std::function<std::optional<std::vector<PickRow>>(xb::DataSession&, const FilterResult* where)> rows;
    // The filter form of "Filtr" in select mode; without one the button is hidden.
    std::function<FilterResult(QWidget* parent)> filter;
};

// The rows still listed that were chosen before: both sequences sorted by key and walked
// together, so a re-sort or a new query keeps every chosen row it still lists and forgets the
// rest. Returns the places (in `rows`) to choose again, ascending.
std::vector<int> rechoose(QStringList chosenKeys, const std::vector<PickRow>& rows);

// The order of the rows by one column, ascending; equal ones keep their order.
std::vector<int> sortedBy(const std::vector<PickRow>& rows, int column, SortAs sortAs);

class PickModel : public QAbstractTableModel
{
public:
    explicit PickModel(const std::vector<PickColumn>& columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_columns(columns)
    {
    }
    void setRows(std::vector<PickRow> rows);
    const std::vector<PickRow>& rows() const { return m_rows; }
    void setBoldSection(int section);

    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(m_columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<PickColumn>& m_columns;
    std::vector<PickRow> m_rows;
    int m_bold = -1;
};

// A pick form's modal answer: the chosen keys, or nothing when it was cancelled.
std::optional<QStringList> chosenKeysOf(const QVariant& answer);

class frmvyber_cosp : public formbase::baseform
{
    Q_OBJECT
public:
    explicit frmvyber_cosp(PickListDef def, QWidget* parent = nullptr);

    // Opens the pick list modally; the chosen keys, or nothing.
    static std::optional<QStringList> pick(const PickListDef& def, QWidget* parent = nullptr);

    const PickListDef& definition() const { return m_def; }
    int sortpole() const { return m_sortpole; }

    QTableView* lstCelky;
    QPushButton* cmdFiltr;
    QPushButton* cmdVybratVse;
    QPushButton* cmdOK;
    QPushButton* cmdStorno;
    QLabel* imgFiltr;

    // Re-sorts (or, on the first query, fills) the list by a column, the chosen rows kept.
    void setridit(int column, bool first = false);
    void vybratVse();
    // "Filtr": the rows that meet the filter, the chosen ones that remain chosen.
    void filtr();
    void applyFilter(const FilterResult& where);
    QStringList chosenKeys() const; // in list order
    void ok();
    void storno();
    // After "OK": the keys written for the caller (empty: nothing chosen).
    std::optional<QStringList> result() const { return m_result; }

protected:
    bool Init() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layoutControls();

    PickListDef m_def;
    PickModel* m_model;
    std::vector<PickRow> m_all; // every row of the last query, in the query's order
    int m_sortpole = 0;
    std::optional<QStringList> m_result;
};

} // namespace selection
