/*
 * Presents a cursor's records as the rows of a table model without reading them all first. reload
 * rebuilds the state and build picks a mode: Listed holds record numbers from the cursor, Keyed
 * holds the records of one key value and finds their order bit by bit, Ordered computes positions
 * from the table or its tag. recordAt and rowOf translate between row and record in each mode, and
 * data fetches values through a row cache. Rows found to be gone while the view is reading are
 * removed later by dropGone. A cursor re-created under the alias needs a reload before its rows
 * show.
 */
#include "cursormodel.h"

#include "formbase/controls/valuetext.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QFont>
#include <QMetaObject>
#include <algorithm>
#include <cstring>

namespace formbase {

namespace {
// Rows kept between reloads; a screen holds a few dozen.
constexpr size_t kRowCache = 2048;
// Up to this many deleted rows are placed in the order by their keys, one by one.
constexpr size_t kFewDeleted = 64;
} // namespace

CursorModel::CursorModel(QObject* parent) : QAbstractTableModel(parent) {}
CursorModel::~CursorModel() = default;

void CursorModel::setSource(xb::DataSession* session, const QString& alias)
{
    m_session = session;
    m_alias = alias.trimmed();
    reload();
}

xb::Cursor* CursorModel::cursor() const
{
    if (!m_session || m_alias.isEmpty())
        return nullptr;
    return m_session->cursor(m_alias);
}

void CursorModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    resolveColumns();
    endResetModel();
}

// Only the values and the header of this column are announced as changed, so unlike setColumns the
// view keeps its selection and scroll position.
void CursorModel::setColumn(int i, const GridColumn& c)
{
    if (i < 0 || i >= int(m_columns.size()))
        return;
    m_columns[size_t(i)] = c;
    resolveColumns();
    emit headerDataChanged(Qt::Horizontal, i, i);
    if (rowCount() > 0)
        emit dataChanged(index(0, i), index(rowCount() - 1, i));
}

// Turns control sources into field numbers; -1 marks a column that shows nothing. With the alias
// "orders", both "name" and "ORDERS.name" find the field, while "items.name" stays at -1. It has
// to run again whenever the columns or the cursor change.
void CursorModel::resolveColumns()
{
    m_fields.assign(m_columns.size(), -1);
    xb::Cursor* c = cursor();
    if (!c)
        return;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        QString src = m_columns[i].controlSource.trimmed();
        const int dot = src.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            if (src.left(dot).compare(m_alias, Qt::CaseInsensitive) != 0)
                continue;
            src = src.mid(dot + 1);
        }
        m_fields[i] = src.isEmpty() ? -1 : c->fieldIndex(src);
    }
}

int CursorModel::columnField(int i) const { return i >= 0 && i < int(m_fields.size()) ? m_fields[size_t(i)] : -1; }

xb::Value::Type CursorModel::columnType(int i)
{
    xb::Cursor* c = cursor();
    const int f = columnField(i);
    if (!c || f < 0)
        return xb::Value::Type::Null;
    return c->table().fieldValueType(f);
}

void CursorModel::setBoldSection(int section)
{
    const int old = m_bold;
    m_bold = section;
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    Q_UNUSED(old);
}

// Drops the cached rows and has the view ask for the values again. Row count and order stay as
// they are, so a changed key does not move its row.
void CursorModel::invalidateValues()
{
    m_rows.clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Tells whether record a, whose key the caller has computed, is shown before record b. Equal keys
// are ordered by record number: records 5 and 9 stand as 5, 9 ascending and as 9, 5 descending. A
// record never comes before itself, which the binary searches rely on.
bool CursorModel::before(qint64 a, const QByteArray& keyA, qint64 b) const
{
    bool less = a < b;
    if (m_tag) {
        xb::Table& t = m_cursor->table();
        const QByteArray keyB = t.keyFor(*m_tag, t.read(b), b);
        const int cmp = keyA.compare(keyB);
        less = cmp < 0 || (cmp == 0 && a < b);
    }
    return m_descending ? !less && a != b : less;
}

// Moves one saved record to its new place without rebuilding the model. That needs the same
// cursor, tag and direction as at the last reload, no unsaved changes, and the cursor standing on
// the record, because isVisible is asked of the current record. Otherwise, and always in Ordered
// mode, it reloads.
void CursorModel::refreshRecord(qint64 recno)
{
    xb::Cursor* c = cursor();
    if (m_mode == Mode::Keyed && c && c == m_cursor && recno > 0 && !c->eof() && c->recNo() == recno &&
        !c->hasBufferedChanges() && !c->table().hasPendingWrites() &&
        m_descending == (c->isDescending() && !c->order().isEmpty()) &&
        m_tag == (c->order().isEmpty() ? nullptr : c->table().tag(c->order()))) {
        refreshKeyed(recno);
        return;
    }
    if (m_mode != Mode::Listed || !c || c != m_cursor || recno <= 0 || c->eof() || c->recNo() != recno ||
        c->hasBufferedChanges() || c->table().hasPendingWrites() || (!c->order().isEmpty() && !m_tag) ||
        m_descending != (c->isDescending() && !c->order().isEmpty())) {
        reload();
        return;
    }
    xb::Table& t = c->table();
    t.prepareRead();
    m_rows.clear();
    if (m_listedRow.empty())
        for (size_t i = 0; i < m_listed.size(); ++i)
            m_listedRow.emplace(m_listed[i], int(i));

    const auto old = m_listedRow.find(recno);
    // The record is taken out before its new place is sought, so the list searched holds only the
    // other rows, which are still in order.
    if (old != m_listedRow.end()) {
        const int row = old->second;
        beginRemoveRows({}, row, row);
        m_listed.erase(m_listed.begin() + row);
        m_count = qint64(m_listed.size());
        // Rows after the removed one have shifted, so the record-to-row map is dropped; rowOf
        // builds it again when needed.
        m_listedRow.clear();
        endRemoveRows();
    }
    if (c->isVisible() && (!m_tag || t.inTag(*m_tag, t.read(recno), recno))) {
        const QByteArray key = m_tag ? t.keyFor(*m_tag, t.read(recno), recno) : QByteArray();
        // The first row that comes after the record.
        qint64 lo = 0, hi = qint64(m_listed.size());
        // With keys A, C and E listed ascending and D saved, the search passes A and C, stops
        // before E and gives row 2.
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            if (!before(recno, key, m_listed[size_t(mid)]))
                lo = mid + 1;
            else
                hi = mid;
        }
        const int row = int(lo);
        beginInsertRows({}, row, row);
        m_listed.insert(m_listed.begin() + row, recno);
        m_count = qint64(m_listed.size());
        m_listedRow.clear();
        endInsertRows();
    }
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Only stores the filter; the rows change at the next reload. An empty tag name switches the
// filter off.
void CursorModel::setKeyFilter(const QString& tag, const QString& field, const xb::Value& value)
{
    m_keyTag = tag.trimmed();
    m_keyFieldName = field.trimmed();
    m_keyValue = value;
}

// Collects the records of one key value from the index alone, without reading a record. Returns
// false when the tag or the field is not found, and build then goes on to the other modes.
bool CursorModel::buildKeyed()
{
    xb::Cursor* c = m_cursor;
    xb::Table& t = c->table();
    xb::CdxTag* keyTag = t.tag(m_keyTag);
    m_keyField = t.fieldIndex(m_keyFieldName);
    if (!keyTag || m_keyField < 0)
        return false;
    const qint64 records = t.recordCount();
    // The search key is made by the tag's own key expression from a blank row that holds just the
    // wanted value. Record number 0 places it before every real entry with the same key.
    xb::Row probe = t.blankRow();
    probe.values[size_t(m_keyField)] = m_keyValue;
    const xb::CdxEntry from{t.keyFor(*keyTag, probe, 0), 0};
    qint64 count = 0;
    keyTag->walk(
        &from, false,
        [&](const char* key, quint32 recno) {
            // Equal keys stand together in the tag, so the first different key ends the walk.
            if (std::memcmp(key, from.key.constData(), size_t(from.key.size())) != 0)
                return false;
            if (qint64(recno) <= records && !m_inKey[recno]) {
                m_inKey[recno] = true;
                ++count;
            }
            return true;
        },
        [&] {
            // Runs when the walk begins or has to begin again: it gives the marks their size, one
            // per record with index 0 unused, and forgets what was counted. The other function
            // relies on that size.
            m_inKey.assign(size_t(records) + 1, false);
            count = 0;
        });
    m_mode = Mode::Keyed;
    m_count = count;
    return true;
}

// Extends m_walked, the shown order of the keyed records, until it holds the given row; false when
// the order ends before it. Calls for rows already passed cost nothing.
bool CursorModel::walkTo(qint64 row)
{
    if (row < qint64(m_walked.size()))
        return true;
    if (m_walkDone || !m_cursor)
        return false;
    // A screen or two at a time: the walk stops where the next rows begin.
    const size_t wanted = size_t(row) + 1 + 256;
    // Without a tag the order is that of the record numbers, so the marks are scanned on from
    // m_walkRecno.
    if (!m_tag) {
        const qint64 records = qint64(m_inKey.size()) - 1;
        while (m_walked.size() < wanted) {
            m_walkRecno = m_descending ? (m_walkRecno == 0 ? records : m_walkRecno - 1) : m_walkRecno + 1;
            if (m_walkRecno < 1 || m_walkRecno > records) {
                m_walkDone = true;
                break;
            }
            if (m_inKey[size_t(m_walkRecno)])
                m_walked.push_back(quint32(m_walkRecno));
        }
    } else {
        m_cursor->table().prepareRead();
        // Past the entry the last walk ended on.
        std::optional<xb::CdxEntry> after;
        // Entries are ordered by key and then record number, so a step of one in the number
        // resumes just past the old entry: after record 12 with key K, an ascending walk starts at
        // K and 13.
        if (m_walkAt)
            after = xb::CdxEntry{m_walkAt->key, m_descending ? m_walkAt->recno - 1 : m_walkAt->recno + 1};
        const size_t start = m_walked.size();
        bool more = false;
        m_tag->walk(
            after ? &*after : nullptr, m_descending,
            [&](const char* key, quint32 recno) {
                // Stopping because enough rows were found is not the end of the order; more keeps
                // m_walkDone from being set.
                if (m_walked.size() >= wanted) {
                    more = true;
                    return false;
                }
                if (recno < m_inKey.size() && m_inKey[recno]) {
                    m_walked.push_back(recno);
                    // The key is copied because the mark is kept after the walk has returned.
                    m_walkAt = xb::CdxEntry{QByteArray(key, m_tag->keyLength()), recno};
                } else if ((recno & 1023) == 0) {
                    // Long stretches of other records move the mark only at numbers divisible by
                    // 1024. A later walk then need not repeat the whole stretch, and a key is not
                    // copied for every skipped entry.
                    m_walkAt = xb::CdxEntry{QByteArray(key, m_tag->keyLength()), recno};
                }
                return true;
            },
            [&] {
                // The walk starts over, so what it has added is taken back, or records would
                // appear twice.
                m_walked.resize(start);
                more = false;
            });
        if (!more)
            m_walkDone = true;
    }
    if (m_walkDone && qint64(m_walked.size()) < m_count && !m_dropQueued) {
        // Rows of the key value the order does not hold: they leave at the next turn.
        m_dropQueued = true;
        // walkTo can run inside data(), while the view is painting, and a model must not remove
        // rows then; the queued call waits for the event loop.
        QMetaObject::invokeMethod(this, &CursorModel::dropGone, Qt::QueuedConnection);
    }
    return row < qint64(m_walked.size());
}

// Searches the walked rows from the start and extends the walk as needed, so a record near the end
// of the order costs a walk of nearly all of it. Records without a mark are answered at once.
int CursorModel::keyedRowOf(qint64 recno)
{
    if (recno <= 0 || recno >= qint64(m_inKey.size()) || !m_inKey[size_t(recno)])
        return -1;
    for (size_t i = 0;; ++i) {
        if (i >= m_walked.size() && !walkTo(qint64(i)))
            return -1;
        if (m_walked[i] == quint32(recno))
            return i < size_t(m_count) ? int(i) : -1;
    }
}

namespace {
// Numbers are compared as decimals, so an integer 5 and a numeric 5.00 count as the same key
// value.
bool sameKeyValue(const xb::Value& a, const xb::Value& b)
{
    if (a.isNumber() && b.isNumber())
        return a.toDecimal() == b.toDecimal();
    return a == b;
}
} // namespace

// Checks a record just read against the key filter. Deleted records fail only while the session
// hides them.
bool CursorModel::stillKeyed(const xb::Row& row) const
{
    if (row.deleted && m_session && m_session->settings().deletedHidden)
        return false;
    return m_keyField >= 0 && size_t(m_keyField) < row.values.size() &&
           sameKeyValue(row.values[size_t(m_keyField)], m_keyValue);
}

// Removes the rows found missing during reading or walking. It runs from the event loop, and by
// then a reload may have changed the mode, in which case there is nothing left to remove.
void CursorModel::dropGone()
{
    m_dropQueued = false;
    if (m_mode != Mode::Keyed)
        return;
    std::vector<quint32> gone;
    // The list is taken over first, because announcing a removal can make the view read rows and
    // so add new entries to m_gone.
    gone.swap(m_gone);
    for (quint32 recno : gone) {
        const auto it = std::find(m_walked.begin(), m_walked.end(), recno);
        if (it == m_walked.end())
            continue;
        const int row = int(it - m_walked.begin());
        beginRemoveRows({}, row, row);
        m_walked.erase(it);
        if (recno < m_inKey.size())
            m_inKey[recno] = false;
        --m_count;
        endRemoveRows();
    }
    if (m_walkDone && qint64(m_walked.size()) < m_count) {
        // The count came from the key value's tag, but the finished walk found fewer. With a count
        // of 10 and 7 walked, rows 7 to 9 are removed.
        beginRemoveRows({}, int(m_walked.size()), int(m_count) - 1);
        m_count = qint64(m_walked.size());
        endRemoveRows();
    }
}

// The Keyed counterpart of the list update in refreshRecord, which has checked the cursor's state
// before calling. The record leaves its old row first and is then inserted anew if it still
// belongs to the key value and the order.
void CursorModel::refreshKeyed(qint64 recno)
{
    xb::Cursor* c = m_cursor;
    xb::Table& t = c->table();
    t.prepareRead();
    m_rows.clear();
    // A record appended since the last reload has a number beyond the marks, so they grow to
    // include it.
    if (recno >= qint64(m_inKey.size()))
        m_inKey.resize(size_t(recno) + 1, false);
    if (m_inKey[size_t(recno)]) {
        const auto it = std::find(m_walked.begin(), m_walked.end(), quint32(recno));
        // A row not reached yet has no place on screen: one row less at the end.
        const int row = it != m_walked.end() ? int(it - m_walked.begin()) : int(m_count) - 1;
        beginRemoveRows({}, row, row);
        if (it != m_walked.end())
            m_walked.erase(it);
        m_inKey[size_t(recno)] = false;
        --m_count;
        endRemoveRows();
    }
    const xb::Row stored = t.read(recno);
    if (c->isVisible() && stillKeyed(stored) && (!m_tag || t.inTag(*m_tag, stored, recno))) {
        const QByteArray key = m_tag ? t.keyFor(*m_tag, stored, recno) : QByteArray();
        // Within what the walk has passed, the record takes its place; beyond it the walk finds it.
        bool passed = m_walkDone;
        if (!passed && m_tag && m_walkAt) {
            const int cmp = key.compare(m_walkAt->key);
            const bool less = cmp < 0 || (cmp == 0 && quint32(recno) < m_walkAt->recno);
            passed = m_descending ? !less : less;
        } else if (!passed && !m_tag) {
            passed = m_descending ? recno >= m_walkRecno && m_walkRecno > 0 : recno <= m_walkRecno;
        }
        int row = int(m_count);
        if (passed) {
            qint64 lo = 0, hi = qint64(m_walked.size());
            while (lo < hi) {
                const qint64 mid = (lo + hi) / 2;
                if (!before(recno, key, m_walked[size_t(mid)]))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            row = int(lo);
        }
        beginInsertRows({}, row, row);
        if (passed)
            m_walked.insert(m_walked.begin() + row, quint32(recno));
        // The mark is what lets a later walk pick up a record that was not placed in m_walked
        // here.
        m_inKey[size_t(recno)] = true;
        ++m_count;
        endInsertRows();
    }
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Discards all that was derived from the old cursor and builds the rows anew, between the begin
// and end of a model reset.
void CursorModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_inKey.clear();
    m_walked.clear();
    m_walkAt.reset();
    m_walkRecno = 0;
    m_walkDone = false;
    m_gone.clear();
    m_hidden.clear();
    m_listed.clear();
    m_listedRow.clear();
    m_tag = nullptr;
    m_count = 0;
    m_stored = 0;
    m_mode = Mode::Empty;
    // The pointer is remembered so that other methods can compare it with cursor(): if the alias
    // now leads to a different cursor, they give no rows instead of reading through the old one.
    m_cursor = cursor();
    resolveColumns();
    try {
        build();
    } catch (...) {
        // On an error the model is left empty and the reset is still closed before the error goes
        // on, as a view must not be left inside an open reset.
        m_mode = Mode::Empty;
        m_count = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

// Chooses how rows are found, trying the key filter first, then the list, then positions. m_tag
// stays null both without an order and when the table has no tag of that name; the second case is
// served by the list.
void CursorModel::build()
{
    xb::Cursor* c = m_cursor;
    if (!c)
        return;
    xb::Table& t = c->table();
    t.prepareRead();
    const qint64 records = t.recordCount();
    m_descending = c->isDescending() && !c->order().isEmpty();
    m_tag = c->order().isEmpty() ? nullptr : t.tag(c->order());

    // A key filter the list named is served from its tag, unless the cursor's buffer or an open
    // transaction holds rows the files do not have yet.
    if (!m_keyTag.isEmpty() && !c->hasBufferedChanges() && !t.hasPendingWrites() && (c->order().isEmpty() || m_tag) &&
        buildKeyed())
        return;

    // What only the cursor knows (a filter, rows in its buffer or in a transaction) is listed
    // through the cursor; otherwise the table and its index answer by position.
    const bool listed =
        c->hasFilter() || c->hasBufferedChanges() || t.hasPendingWrites() || (!c->order().isEmpty() && !m_tag);
    if (listed) {
        m_mode = Mode::Listed;
        m_listed = c->visibleRecords();
        m_count = qint64(m_listed.size());
        return;
    }

    m_mode = Mode::Ordered;
    // A tag can hold fewer entries than the table has records, so its own key count is used.
    // m_stored includes deleted rows; m_hidden takes them out again.
    m_stored = m_tag ? m_tag->keyCount() : records;
    if (c->session().settings().deletedHidden && records > 0) {
        std::vector<qint64> deleted;
        xb::DbfTable::Scanner scan(t.dbf());
        while (const char* rec = scan.next())
            if (xb::DbfTable::isDeleted(rec))
                deleted.push_back(qint64(scan.recno()));
        if (!m_tag) {
            // Without a tag, record r stands at position r - 1: deleted records 3 and 5 give the
            // hidden positions 2 and 4.
            for (qint64 r : deleted)
                m_hidden.push_back(r - 1);
        } else if (deleted.size() > kFewDeleted) {
            // Many deleted rows: one walk of the tag's leaves is cheaper than a key for each.
            std::vector<bool> isDeleted(size_t(records) + 1, false);
            for (qint64 r : deleted)
                isDeleted[size_t(r)] = true;
            qint64 p = 0;
            for (const xb::CdxEntry& e : m_tag->entries()) {
                if (e.recno <= records && isDeleted[e.recno])
                    m_hidden.push_back(p);
                ++p;
            }
            deleted.clear();
        }
        for (qint64 r : m_tag ? deleted : std::vector<qint64>{}) {
            const xb::Row row = t.read(r);
            if (!t.inTag(*m_tag, row, r))
                continue;
            const xb::CdxEntry e{t.keyFor(*m_tag, row, r), quint32(r)};
            const qint64 p = m_tag->position(e);
            // position also gives a place for an entry the tag does not hold, so the record found
            // there is compared; otherwise a neighbour would be hidden.
            if (auto at = m_tag->at(p); at && at->recno == quint32(r))
                m_hidden.push_back(p);
        }
        // storedPosition and rowOf search this list by halves, which needs ascending positions.
        // The deleted records were met in record order, not in key order.
        std::sort(m_hidden.begin(), m_hidden.end());
    }
    m_count = m_stored - qint64(m_hidden.size());
}

// Turns the number of a shown row into its position among all stored rows. With positions 2 and 4
// hidden, the shown rows 0, 1, 2, 3 are at 0, 1, 3, 5; for row 2 the test passes for the first
// hidden place (2 - 0) but not the second (4 - 1), giving 2 + 1 = 3.
qint64 CursorModel::storedPosition(qint64 visible) const
{
    // Hidden place h[i] has h[i] - i shown rows before it; every hidden place with h[i] - i <= q
    // lies before the q-th shown row.
    qint64 lo = 0, hi = qint64(m_hidden.size());
    while (lo < hi) {
        const qint64 mid = (lo + hi) / 2;
        if (m_hidden[size_t(mid)] - mid <= visible)
            lo = mid + 1;
        else
            hi = mid;
    }
    return visible + lo;
}

// Gives the record number of a row, or 0 when there is none or the cursor has been replaced. In
// Keyed mode the call may walk further along the order, so it is not const.
qint64 CursorModel::recordAt(int row)
{
    if (row < 0 || row >= m_count || cursor() != m_cursor || !m_cursor)
        return 0;
    if (m_mode == Mode::Listed)
        return m_listed[size_t(row)];
    if (m_mode == Mode::Keyed)
        return walkTo(row) ? qint64(m_walked[size_t(row)]) : 0;
    if (m_mode != Mode::Ordered)
        return 0;
    // Positions count in ascending order, so descending rows are mirrored: of 4 shown rows, row 0
    // is number 3.
    const qint64 q = m_descending ? m_count - 1 - row : row;
    const qint64 p = storedPosition(q);
    if (!m_tag)
        return p + 1;
    const auto e = m_tag->at(p);
    return e ? qint64(e->recno) : 0;
}

// Inverse of recordAt: -1 when the record is not shown. In Ordered mode it reads the record and
// computes its key to find the position in the tag.
int CursorModel::rowOf(qint64 recno)
{
    if (recno == 0 || cursor() != m_cursor || !m_cursor)
        return -1;
    if (m_mode == Mode::Listed) {
        // The map is built at the first question after a change; without it each call would search
        // the whole list.
        if (m_listedRow.empty())
            for (size_t i = 0; i < m_listed.size(); ++i)
                m_listedRow.emplace(m_listed[i], int(i));
        auto it = m_listedRow.find(recno);
        return it == m_listedRow.end() ? -1 : it->second;
    }
    if (m_mode == Mode::Keyed)
        return keyedRowOf(recno);
    if (m_mode != Mode::Ordered || recno < 0)
        return -1;
    xb::Table& t = m_cursor->table();
    qint64 p = recno - 1;
    if (m_tag) {
        if (recno > t.recordCount())
            return -1;
        const xb::Row row = t.read(recno);
        if (!t.inTag(*m_tag, row, recno))
            return -1;
        p = m_tag->position(xb::CdxEntry{t.keyFor(*m_tag, row, recno), quint32(recno)});
        // A record whose stored key is not in the tag would get the place of another one, so the
        // entry found must carry the same number.
        const auto at = m_tag->at(p);
        if (!at || at->recno != quint32(recno))
            return -1;
    } else if (p >= m_stored) {
        return -1;
    }
    // Counts the hidden positions before p and subtracts them. With 2 and 4 hidden, position 5
    // becomes shown row 3, while position 4 is itself hidden and gives -1.
    const auto it = std::lower_bound(m_hidden.begin(), m_hidden.end(), p);
    if (it != m_hidden.end() && *it == p)
        return -1;
    const qint64 q = p - qint64(it - m_hidden.begin());
    if (q < 0 || q >= m_count)
        return -1;
    return int(m_descending ? m_count - 1 - q : q);
}

// Returns the values of a record, or null when it cannot be read or no longer matches the key
// filter. The pointer is for immediate use: a later call may overwrite or clear what it points to.
const xb::Row* CursorModel::rowValues(qint64 recno) const
{
    if (recno == 0 || !m_cursor || cursor() != m_cursor)
        return nullptr;
    // The cursor's own row shows what its buffer holds.
    if (m_cursor->recNo() == recno && !m_cursor->eof() && m_cursor->rowChanged()) {
        // The buffered row is copied and not cached, because it can change with the next edit. All
        // calls on a thread share this one copy.
        static thread_local xb::Row current;
        current = m_cursor->row();
        return &current;
    }
    auto it = m_rows.find(recno);
    if (it != m_rows.end())
        return &it->second;
    // A full cache is emptied as a whole; the rows on screen are simply read again.
    if (m_rows.size() >= kRowCache)
        m_rows.clear();
    try {
        const xb::Row* row = &m_rows.emplace(recno, m_cursor->table().read(recno)).first->second;
        if (m_mode == Mode::Keyed && !stillKeyed(*row)) {
            // Deleted or moved out of the key value by another user since the rows were found.
            m_gone.push_back(quint32(recno));
            if (!m_dropQueued) {
                m_dropQueued = true;
                QMetaObject::invokeMethod(const_cast<CursorModel*>(this), &CursorModel::dropGone, Qt::QueuedConnection);
            }
            return nullptr;
        }
        return row;
    } catch (...) {
        return nullptr;
    }
}

int CursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_count); }

int CursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// Logical fields answer only the check state, and other types only text and alignment, so a cell
// never shows both a box and text. A column without a field or a row without a record gives an
// empty value.
QVariant CursorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole &&
                             role != Qt::TextAlignmentRole))
        return {};
    const int f = columnField(index.column());
    if (f < 0)
        return {};
    // Finding the record may extend the keyed walk, which changes the model's internal state
    // though not its contents; hence the cast.
    const qint64 recno = const_cast<CursorModel*>(this)->recordAt(index.row());
    const xb::Row* row = rowValues(recno);
    if (!row || f >= int(row->values.size()))
        return {};
    const xb::Value& v = row->values[size_t(f)];
    if (role == Qt::TextAlignmentRole)
        return v.isNumber() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role == Qt::CheckStateRole) {
        if (v.type() != xb::Value::Type::Logical)
            return {};
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (v.type() == xb::Value::Type::Logical)
        return {};
    if (v.isNull())
        return QStringLiteral(".NULL.");
    // Texts are stored padded to their width; the blanks at the end would only make a narrow
    // column cut the text short with an ellipsis.
    QString text = valueText(v, m_session ? &m_session->settings() : nullptr);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QVariant CursorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].header;
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(section == m_bold);
        return f;
    }
    return {};
}

Qt::ItemFlags CursorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < int(m_columns.size()) && m_columns[size_t(index.column())].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes an edited cell through the cursor, whose record pointer moves to the edited row and stays
// there even when the text is refused. The row keeps its place although the new value may belong
// elsewhere in the order; a reload or refreshRecord moves it.
bool CursorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_cursor || cursor() != m_cursor)
        return false;
    const int f = columnField(index.column());
    const qint64 recno = recordAt(index.row());
    if (f < 0 || recno == 0)
        return false;
    try {
        // The move has to come first, because both the old value that guides the conversion and
        // the replace refer to the current record.
        m_cursor->go(recno);
        const auto v = valueFromText(value.toString(), m_cursor->value(f));
        if (!v)
            return false;
        m_cursor->replace(f, *v);
    } catch (const xb::Error&) {
        return false;
    }
    // The cached copy holds the old value, so it is dropped before the view is told to ask again.
    m_rows.erase(recno);
    emit dataChanged(index, index);
    return true;
}

} // namespace formbase
