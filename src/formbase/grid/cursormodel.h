// CursorModel: the one table model of the grids. It shows a cursor of a data session in the
// cursor's order (a tag ascending or descending, or record order) without the rows the cursor
// hides, and reads rows lazily by their place in that order: the n-th row of a tag is found in the
// index's tree, a row's values are read when the row comes on screen. A reload takes a new look
// at the table (its count, its deletion marks and the order); a repaint reads only the rows it
// shows. With a filter, or with rows that only the cursor's buffer holds, the rows are listed
// once per reload through the cursor instead.
#pragma once

#include "xbase/dbf/value.h"
#include "xbase/session/table.h"

#include "xbase/cdx/cdxindex.h"

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace xb {
class Cursor;
class CdxTag;
class DataSession;
} // namespace xb

namespace formbase {

struct GridColumn
{
    QString controlSource; // "field" or "alias.field" of the grid's cursor
    QString header;        // the header's caption
    QString headerTag;     // the header's Tag: the index tag a click on the header sorts by
    QString tag;           // the column's Tag: the index tag a typed seek searches
    QString format;
    QString inputMask;
    int width = 0; // 0: the view's default
    // Typed text goes into the field of the cursor's row (the bulk forms' value columns).
    bool editable = false;
};

class CursorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CursorModel(QObject* parent = nullptr);
    ~CursorModel() override;

    // The cursor by alias in a session; an empty alias shows nothing.
    void setSource(xb::DataSession* session, const QString& alias);
    QString alias() const { return m_alias; }
    xb::DataSession* session() const { return m_session; }
    xb::Cursor* cursor() const; // nullptr when the alias is empty or not open

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int i) const { return m_columns.at(size_t(i)); }
    void setColumn(int i, const GridColumn& c);
    // The field of the grid's cursor a column shows, -1 when it shows none.
    int columnField(int i) const;
    // The value type of what the column shows (Null when it shows nothing).
    xb::Value::Type columnType(int i);

    // The header drawn bold (-1: none).
    void setBoldSection(int section);
    int boldSection() const { return m_bold; }

    // Takes a new look at the cursor: its order, count and hidden rows; forgets rows read so far.
    void reload();
    // Forgets the values read so far (another session may have written them); the rows stay.
    void invalidateValues();
    // After one record was written elsewhere (changed, added or deleted): moves its row to where
    // its key now puts it, adds or drops it by the filter, and forgets the values read so far,
    // without listing the rows again. The cursor must stand on that record. Reloads when the rows
    // are not listed.
    void refreshRecord(qint64 recno);

    // Shows only the rows whose key in `tag` is `value` (the working year of the flat list in the
    // tag on rok): they are found in that tag instead of by reading every row, and the rows of the
    // order are found as the screen asks for them. The cursor's own filter says the same, so that
    // its moves keep in step. A row that another user has meanwhile deleted or moved out of the
    // value (field `field`) is checked when it is shown and leaves the grid then; a row moved in
    // comes at the next reload. Takes effect at the next reload; an empty tag shows the cursor's rows
    // again.
    void setKeyFilter(const QString& tag, const QString& field, const xb::Value& value);

    // The record shown in a row (0 outside), and the row of a record (-1 when it is not shown).
    qint64 recordAt(int row);
    int rowOf(qint64 recno);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An editable column takes the text when it reads as a value of the field's type.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    enum class Mode
    {
        Empty,
        Ordered,
        Listed,
        Keyed
    };
    void resolveColumns();
    void build();
    qint64 storedPosition(qint64 visible) const; // place in the tag (or record order) of a visible row
    const xb::Row* rowValues(qint64 recno) const;
    // Whether record a comes before record b in the shown order (their keys read from the table).
    bool before(qint64 a, const QByteArray& keyA, qint64 b) const;
    // Keyed: finds the rows of the key value in the key tag; false when the table has no such tag.
    bool buildKeyed();
    // Keyed: walks the order until `row` is known (or the rows end); whether it is.
    bool walkTo(qint64 row);
    // Keyed: the row of a record found so far, walking on until it is found; -1 when not shown.
    int keyedRowOf(qint64 recno);
    // Keyed: the record's stored row still has the key value and is not hidden as deleted.
    bool stillKeyed(const xb::Row& row) const;
    // Keyed: takes out the rows found stale when they were shown, and rows the walk never found.
    void dropGone();
    void refreshKeyed(qint64 recno);

    xb::DataSession* m_session = nullptr;
    QString m_alias;
    mutable xb::Cursor* m_cursor = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fields;
    int m_bold = -1;

    Mode m_mode = Mode::Empty;
    xb::CdxTag* m_tag = nullptr;
    bool m_descending = false;
    qint64 m_stored = 0;          // keys in the tag, or records in record order
    std::vector<qint64> m_hidden; // sorted places (in stored order) of the rows not shown
    std::vector<qint64> m_listed; // Listed: the records in display order
    std::unordered_map<qint64, int> m_listedRow;
    qint64 m_count = 0;

    mutable std::unordered_map<qint64, xb::Row> m_rows; // values read since the last reload

    // Keyed mode.
    QString m_keyTag, m_keyFieldName;
    xb::Value m_keyValue;
    int m_keyField = -1;
    std::vector<bool> m_inKey;            // by record number: the row has the key value
    std::vector<quint32> m_walked;        // the rows found so far, in the shown order
    std::optional<xb::CdxEntry> m_walkAt; // the last entry of the order tag the walk passed
    qint64 m_walkRecno = 0;               // without an order tag: the last record the walk passed
    bool m_walkDone = false;
    mutable std::vector<quint32> m_gone; // rows found stale when shown, to take out
    mutable bool m_dropQueued = false;
};

} // namespace formbase
