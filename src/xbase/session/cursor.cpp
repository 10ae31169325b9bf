/*
 * Moves over the rows of one table in record or index order, hides deleted and filtered rows, and
 * holds changes back until they are written. Each move first lets leaveRow() write the current row
 * under row buffering, then follows first(), last(), next() and previous() through visibleFrom()
 * until a visible row turns up, and ends in standOn() or atEof(). Reads take a value from the
 * row's buffer if there is one, then from the row a scan holds, then from the table. Changes go
 * straight to the table without buffering, otherwise into a per-row buffer that update() writes
 * and revert() drops. After close() the table pointer is null, so methods that use the table must
 * not be called any more.
 */
#include "xbase/session/cursor.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/indexkey.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/expr/exprcontext.h"
#include "xbase/session/cursorexpr.h"
#include "xbase/session/datasession.h"

#include <algorithm>
#include <map>

namespace xb {

// The position is described by recno, bof and eof together: a stored row has a positive number, a
// buffered appended row a negative one, and 0 means the cursor has not been placed yet. A move
// must leave all three consistent, which is why moves end in standOn(), atEof() or empty().
struct Cursor::Impl
{
    // Not owned: the session's settings are read through this pointer at each use, so a changed
    // setting counts from the next call on.
    DataSession* session = nullptr;
    QString alias;
    std::shared_ptr<Table> table;
    bool readOnly = false;
    bool closed = false;

    qint64 recno = 0;
    bool bof = true;
    bool eof = true;

    // Empty means record-number order; tag() then returns null and the walk counts record numbers
    // instead of asking the index.
    QString tagName;
    bool descending = false;
    // Dropped after this cursor writes to the row, since the key in it may no longer be the stored
    // one. A walk may leave it on some other row, so its record number has to be compared before
    // it is used.
    std::optional<CdxEntry> entry; // the current row's entry in the order, when known

    // Kept for filter() only. At most one of filterExpr and filterFn is set, because each
    // setFilter() clears the other.
    QString filterText;
    std::unique_ptr<CursorExpression> filterExpr;
    std::function<bool(const Cursor&)> filterFn;

    Buffering buffering = Buffering::None;
    struct Buffer
    {
        Row original; // as stored when the row was first changed
        Row current;
        // One character more than there are fields: with 3 fields the string has 4, position 0 for
        // the deletion mark and position i + 1 for field i.
        QString states; // deletion mark, then each field
        bool appended = false;
        // Decides who releases the lock: a lock that was already held when the buffer was made
        // stays held after the row is written or reverted.
        bool locked = false; // we took the record lock for this buffer
    };
    // Positive keys are changed stored records, negative keys are appended rows that the table
    // does not have yet. The map runs upwards, so -2 comes before -1 and appended rows need
    // sorting to come out in the order they were added.
    std::map<qint64, Buffer> buffers;
    // Only ever counts down, so the number of a written or reverted row is not given to another
    // row of this cursor.
    qint64 nextNew = -1;

    // While a scan evaluates conditions, the row it looks at is read once.
    mutable std::optional<std::pair<qint64, Row>> scanRow;
    // The stored bytes of the row a filter is tested on (scanRawRec 0: none).
    QByteArray scanRaw;
    qint64 scanRawRec = 0;
    mutable std::optional<Row> blank;
    mutable std::unique_ptr<ExprContext> context;

    Cursor* self = nullptr;

    CdxTag* tag() const { return tagName.isEmpty() ? nullptr : table->tag(tagName); }
    int fields() const { return table->fieldCount(); }

    const Row& blankRow() const
    {
        if (!blank)
            blank = table->blankRow();
        return *blank;
    }

    std::vector<qint64> appendedRows() const
    {
        std::vector<qint64> r;
        for (const auto& [k, b] : buffers)
            if (k < 0)
                r.push_back(k);
        std::sort(r.begin(), r.end(), std::greater<>());
        return r; // -1, -2, ...
    }

    // The buffer has to be looked at first: an appended row exists nowhere else, and for a changed
    // row the table still has the old values.
    Row rowOf(qint64 r) const
    {
        auto it = buffers.find(r);
        if (it != buffers.end())
            return it->second.current;
        if (scanRow && scanRow->first == r)
            return scanRow->second;
        return table->read(r);
    }

    // Tells whether the deletion setting and the filter let row r through. The filter reads its
    // fields through the cursor itself, so the cursor is put on r for the test and restored
    // afterwards, also when the filter throws.
    bool visible(qint64 r)
    {
        const bool hideDeleted = session->settings().deletedHidden;
        if (!hideDeleted && !filterExpr && !filterFn)
            return true;
        auto it = buffers.find(r);
        // With no filter the deletion mark alone decides, so the record's fields are not needed. A
        // buffered row goes further down, because its mark may have been changed in the buffer
        // only.
        if (it == buffers.end() && hideDeleted && !filterExpr && !filterFn)
            return !table->isDeleted(r);
        // An unbuffered row is tested on its stored bytes: the filter decodes only the fields it
        // names, so a year filter over a large table does not decode every field of every row.
        if (it == buffers.end() && table->readRaw(r, scanRaw)) {
            if (hideDeleted && DbfTable::isDeleted(scanRaw.constData()))
                return false;
            if (!filterExpr && !filterFn)
                return true;
            // From here value() decodes from scanRaw when it is asked for this record. The number
            // must go back to 0 after the test, or later reads would get these bytes instead of
            // the stored ones.
            scanRawRec = r;
        } else {
            const Row row = rowOf(r);
            if (hideDeleted && row.deleted)
                return false;
            if (!filterExpr && !filterFn)
                return true;
            scanRow = std::make_pair(r, row);
        }
        // Evaluate with the pointer on the row, then put it back.
        const qint64 saveRec = recno;
        const bool saveBof = bof, saveEof = eof;
        const auto saveEntry = entry;
        recno = r;
        bof = eof = false;
        bool ok = false;
        try {
            ok = filterExpr ? filterExpr->test() : filterFn(*self);
        } catch (...) {
            scanRow.reset();
            scanRawRec = 0;
            recno = saveRec;
            bof = saveBof;
            eof = saveEof;
            entry = saveEntry;
            throw;
        }
        // The held row is valid for this one test only; kept longer, it would hide later changes
        // to the record from value() and row().
        scanRow.reset();
        scanRawRec = 0;
        recno = saveRec;
        bof = saveBof;
        eof = saveEof;
        entry = saveEntry;
        return ok;
    }

    // -- walking the order ----------------------------------------------------------------------

    CdxEntry entryFor(qint64 r)
    {
        // An entry left over from another row fails this comparison, and the key is then built
        // again from the stored record.
        if (entry && qint64(entry->recno) == r)
            return *entry;
        // The index holds what is stored (or pending in a transaction), not this cursor's buffer.
        CdxTag* t = tag();
        const Row row = table->read(r);
        return CdxEntry{table->keyFor(*t, row, r), quint32(r)};
    }

    std::optional<qint64> firstAppended() const
    {
        auto a = appendedRows();
        if (a.empty())
            return std::nullopt;
        return a.front();
    }

    // Remembers the entry so that the next step along the order can start from it. When there is
    // no entry the remembered one stays as it was, so callers must look at the result and not at
    // the field.
    std::optional<qint64> fromEntry(const std::optional<CdxEntry>& e)
    {
        if (!e)
            return std::nullopt;
        entry = e;
        return qint64(e->recno);
    }

    std::optional<qint64> tagFirst(bool fromEnd)
    {
        CdxTag* t = tag();
        // The two flags cancel out: the first row of a descending order (false, true) is the last
        // index entry, and its last row (true, true) is the first entry.
        return fromEntry((fromEnd != descending) ? t->last() : t->first());
    }

    // Appended rows follow all stored ones in either kind of order, so they come first only when
    // the table or the index yields nothing.
    std::optional<qint64> first()
    {
        if (tag()) {
            if (auto r = tagFirst(false))
                return r;
            return firstAppended();
        }
        if (table->recordCount() >= 1)
            return 1;
        return firstAppended();
    }

    std::optional<qint64> last()
    {
        auto a = appendedRows();
        if (!a.empty())
            return a.back();
        if (tag())
            return tagFirst(true);
        const qint64 n = table->recordCount();
        if (n >= 1)
            return n;
        return std::nullopt;
    }

    std::optional<qint64> next(qint64 r)
    {
        // Appended rows are numbered downwards, so the one after -1 is -2.
        if (r < 0) {
            if (buffers.count(r - 1))
                return r - 1;
            return std::nullopt;
        }
        if (CdxTag* t = tag()) {
            const CdxEntry e = entryFor(r);
            if (auto n = fromEntry(descending ? t->previous(e) : t->next(e)))
                return n;
            return firstAppended();
        }
        // With 10 records, 9 leads to 10, while 10 leads to the first appended row, or to nothing
        // when there is none.
        if (r + 1 <= table->recordCount())
            return r + 1;
        return firstAppended();
    }

    std::optional<qint64> previous(qint64 r)
    {
        // Steps from -2 to -1, and from -1 back to the last stored row of the current order.
        if (r < 0) {
            if (buffers.count(r + 1))
                return r + 1;
            if (tag())
                return tagFirst(true);
            const qint64 n = table->recordCount();
            return n >= 1 ? std::optional<qint64>(n) : std::nullopt;
        }
        if (CdxTag* t = tag()) {
            const CdxEntry e = entryFor(r);
            return fromEntry(descending ? t->next(e) : t->previous(e));
        }
        if (r - 1 >= 1)
            return r - 1;
        return std::nullopt;
    }

    // Returns r itself when it is visible, otherwise the nearest visible row in the given
    // direction, or nothing when the walk runs out. An empty r passes straight through.
    std::optional<qint64> visibleFrom(std::optional<qint64> r, bool forward)
    {
        while (r && !visible(*r))
            r = forward ? next(*r) : previous(*r);
        return r;
    }

    void standOn(qint64 r)
    {
        // An entry of another row must not survive the move, but one that a walk has just found
        // for r is kept and saves building the key again.
        if (!entry || qint64(entry->recno) != r)
            entry.reset();
        recno = r;
        bof = eof = false;
    }

    void atEof()
    {
        entry.reset();
        // One past the stored rows: 11 for a table of 10, 1 for an empty one. Buffered appended
        // rows are not counted.
        recno = table->recordCount() + 1;
        eof = true;
        bof = false;
    }

    // Both flags set at once mean that no row is visible.
    void empty()
    {
        atEof();
        bof = true;
    }

    // -- buffering ------------------------------------------------------------------------------

    void requireWritable() const
    {
        // The session's retry time as it is now (a form may change it after opening).
        table->setLockRetry(session->settings().lockRetryMs);
        if (readOnly)
            throw Error(err::TableReadOnly, QStringLiteral("Kurzor %1 je jen pro čtení.").arg(alias));
        if (table->isReadOnly())
            throw Error(err::TableReadOnly, table->readOnlyReason());
    }

    // A value as its field will store it: a number with the field's decimals, so the buffered
    // row shows 5000.00 for a typed 5000, as the stored row will.
    Value asStored(int field, const Value& v) const
    {
        const FieldDef& f = table->dbf().field(field);
        if ((f.type == 'N' || f.type == 'F') && v.type() == Value::Type::Numeric && !v.isNull())
            return Value(v.toDecimal().round(f.decimals).withScale(f.decimals));
        return v;
    }

    void requireRow() const
    {
        // A backward skip past the first row sets bof but leaves the cursor on a real record, so
        // bof alone does not forbid a change. Only number 0 together with bof does.
        if (eof || (bof && recno == 0))
            throw Error(err::EndOfFile, QStringLiteral("Byl dosažen konec souboru."));
    }

    // Returns the row's buffer, making it on the first change. The reference lasts until update()
    // or revert() erases the row from the map.
    Buffer& buffered(qint64 r)
    {
        auto it = buffers.find(r);
        if (it != buffers.end())
            return it->second;
        // The first change: lock, then read what is stored now.
        Buffer b;
        // Locking comes before reading, so the original values are those the record has under the
        // lock. A failed read gives back a lock taken here, as no buffer would be left to release
        // it.
        if (!table->holdsRecordLock(r)) {
            table->lockRecord(r);
            b.locked = true;
        }
        try {
            b.original = table->read(r);
        } catch (...) {
            if (b.locked)
                table->unlockRecord(r);
            throw;
        }
        b.current = b.original;
        b.states = QString(fields() + 1, QLatin1Char(char(FieldState::Unchanged)));
        return buffers.emplace(r, std::move(b)).first->second;
    }

    void mark(Buffer& b, int pos)
    {
        b.states[pos] = QLatin1Char(char(b.appended ? FieldState::AppendedChanged : FieldState::Changed));
    }

    // Writes one buffered row; true when something was written. The buffer goes on success.
    bool update(qint64 r, bool force)
    {
        auto it = buffers.find(r);
        if (it == buffers.end())
            return false;
        Buffer& b = it->second;
        if (b.appended) {
            // The row is erased only after the append has succeeded, so a failure leaves it
            // buffered. An untouched appended row is written as well.
            const qint64 got = table->append(b.current);
            buffers.erase(it);
            // The negative number is gone now; a cursor standing on -1 whose row became record 11
            // must stand on 11.
            if (recno == r) {
                recno = got;
                entry.reset();
            }
            return true;
        }
        const bool changed = b.states.contains(QLatin1Char('2'));
        if (changed) {
            Row stored = table->read(r);
            if (!force) {
                // Only the fields changed here are compared with their original values, so a
                // change someone else made to another field is no conflict and is kept by the
                // merge below.
                for (int i = 0; i < fields(); ++i)
                    if (b.states[i + 1] == QLatin1Char('2') &&
                        !(stored.values[size_t(i)] == b.original.values[size_t(i)]))
                        throw Error(err::UpdateConflict, QStringLiteral("Záznam mezitím změnil jiný uživatel."));
            }
            // Only what this user changed replaces what is stored.
            for (int i = 0; i < fields(); ++i)
                if (b.states[i + 1] == QLatin1Char('2'))
                    stored.values[size_t(i)] = b.current.values[size_t(i)];
            if (b.states[0] == QLatin1Char('2'))
                stored.deleted = b.current.deleted;
            table->write(r, stored);
            entry.reset();
        }
        // Copied out first, because erasing the entry destroys the buffer that b refers to.
        const bool locked = b.locked;
        buffers.erase(it);
        if (locked)
            table->unlockRecord(r);
        return changed;
    }

    void revert(qint64 r)
    {
        auto it = buffers.find(r);
        if (it == buffers.end())
            return;
        const bool locked = it->second.locked;
        buffers.erase(it);
        if (locked)
            table->unlockRecord(r);
    }

    // Leaving the current row writes it under row buffering.
    void leaveRow()
    {
        // Written with force, so moving away does not raise an update conflict. Under table
        // buffering rows stay in memory until tableUpdate().
        if (buffering == Buffering::Row && !eof && buffers.count(recno))
            update(recno, true);
    }
};

Cursor::Cursor(DataSession& session, const QString& alias, std::shared_ptr<Table> table) : d(std::make_unique<Impl>())
{
    d->session = &session;
    d->alias = alias.toUpper();
    d->table = std::move(table);
    d->self = this;
}

// A destructor must not throw, so a failed write of buffered rows is lost here. A caller who needs
// to know about it has to call close() first.
Cursor::~Cursor()
{
    try {
        close();
    } catch (...) {
    }
}

DataSession& Cursor::session() const { return *d->session; }
QString Cursor::alias() const { return d->alias; }
Table& Cursor::table() const { return *d->table; }
bool Cursor::isTemporary() const { return d->table->isTemporary(); }
bool Cursor::isReadOnly() const { return d->readOnly || d->table->isReadOnly(); }

void Cursor::setReadOnly(bool readOnly)
{
    // Read-only can always be switched on; switching it off is refused for a table opened without
    // updates, unless it is temporary.
    if (!isTemporary() && !readOnly && d->table->mode() == OpenMode::NoUpdate)
        throw Error(err::TableReadOnly, d->table->readOnlyReason());
    d->readOnly = readOnly;
}

int Cursor::fieldCount() const { return d->fields(); }
const FieldDef& Cursor::field(int i) const { return d->table->field(i); }
QString Cursor::fieldName(int i) const { return d->table->field(i).name; }
int Cursor::fieldIndex(const QString& name) const { return d->table->fieldIndex(name.trimmed()); }

int Cursor::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(err::FieldNotFound,
                    QStringLiteral("Pole %1 v kurzoru %2 neexistuje.").arg(name.trimmed().toUpper(), d->alias));
    return i;
}

qint64 Cursor::recNo() const { return d->recno; }
bool Cursor::bof() const { return d->bof; }
bool Cursor::eof() const { return d->eof; }

void Cursor::go(qint64 recno)
{
    // Checked before anything moves, so a wrong number leaves the current row in place and
    // unwritten. The filter is not asked: a hidden row can be reached by its number.
    const bool exists = recno < 0 ? d->buffers.count(recno) > 0 : (recno >= 1 && recno <= d->table->recordCount());
    if (!exists)
        throw Error(err::RecordOutOfRange, QStringLiteral("Záznam %1 je mimo rozsah.").arg(recno));
    // Going to the row the cursor already stands on does not write its buffer.
    if (recno != d->recno || d->eof)
        d->leaveRow();
    d->standOn(recno);
}

void Cursor::goTop()
{
    d->leaveRow();
    d->table->prepareRead();
    if (auto r = d->visibleFrom(d->first(), true))
        d->standOn(*r);
    else
        d->empty();
}

void Cursor::goBottom()
{
    d->leaveRow();
    d->table->prepareRead();
    if (auto r = d->visibleFrom(d->last(), false))
        d->standOn(*r);
    else
        d->empty();
}

void Cursor::skip(qint64 n)
{
    if (n == 0)
        return;
    // Must run before recno is read: writing an appended row gives it its real record number, and
    // the walk has to start from that one.
    d->leaveRow();
    d->table->prepareRead();
    if (n > 0) {
        if (d->eof)
            throw Error(err::EndOfFile, QStringLiteral("Byl dosažen konec souboru."));
        qint64 at = d->recno;
        // Each step counts one visible row; hidden rows in between are passed over without being
        // counted.
        for (qint64 i = 0; i < n; ++i) {
            auto r = d->visibleFrom(d->next(at), true);
            if (!r) {
                d->atEof();
                return;
            }
            at = *r;
        }
        d->standOn(at);
        return;
    }
    if (d->bof)
        throw Error(err::BeginningOfFile, QStringLiteral("Byl dosažen začátek souboru."));
    std::optional<qint64> at;
    // From the end of file the first step back lands on the last visible row.
    if (d->eof)
        at = d->visibleFrom(d->last(), false);
    else
        at = d->visibleFrom(d->previous(d->recno), false);
    if (!at) {
        goTop();
        // Set after goTop(), which clears the flag when it finds a row. The cursor thus stays on
        // the first visible row with bof set.
        d->bof = true;
        return;
    }
    // Starts at 1 because one step has already been made: skip(-3) from record 10 with no filter
    // or order goes to 9 above and then to 8 and 7 here.
    for (qint64 i = 1; i < -n; ++i) {
        auto r = d->visibleFrom(d->previous(*at), false);
        if (!r) {
            d->standOn(*at);
            d->bof = true;
            return;
        }
        at = r;
    }
    d->standOn(*at);
}

// Counts deleted and filtered rows too, and the appended rows still in the buffer: 10 stored and 2
// appended give 12.
qint64 Cursor::recordCount() { return d->table->recordCount() + qint64(d->appendedRows().size()); }

qint64 Cursor::visibleCount()
{
    d->table->prepareRead();
    qint64 n = 0;
    for (auto r = d->visibleFrom(d->first(), true); r; r = d->visibleFrom(d->next(*r), true))
        ++n;
    return n;
}

void Cursor::setOrder(const QString& tag, bool descending)
{
    const QString name = tag.trimmed().toUpper();
    // The tag is looked up before any field changes, so an unknown name leaves the old order in
    // force.
    if (!name.isEmpty() && !d->table->tag(name))
        throw Error(err::IndexTagNotFound,
                    QStringLiteral("Index %1 tabulky %2 nebyl nalezen.").arg(name, d->table->name()));
    d->tagName = name;
    d->descending = descending;
    d->entry.reset();
}

QString Cursor::order() const { return d->tagName; }
bool Cursor::isDescending() const { return d->descending; }

// The tag stays the cursor's order after the search, found or not; only an exception brings the
// old order back. The direction is kept when the tag is the current one, any other tag is searched
// ascending.
bool Cursor::seek(const Value& key, const QString& tag, bool near)
{
    const QString keep = d->tagName;
    const bool keepDesc = d->descending;
    setOrder(tag, keepDesc && keep == tag.trimmed().toUpper());
    try {
        const bool found = seek(key, near);
        return found;
    } catch (...) {
        d->tagName = keep;
        d->descending = keepDesc;
        throw;
    }
}

bool Cursor::seek(const Value& key, bool near)
{
    CdxTag* t = d->tag();
    if (!t)
        throw Error(err::NoIndexOrder, QStringLiteral("Kurzor %1 nemá nastavené pořadí.").arg(d->alias));
    d->leaveRow();
    d->table->prepareRead();
    const KeySpec spec = d->table->keySpec(*t);
    const CdxSeekKey sk = seekKey(key, spec, d->session->settings().exact);
    // A partial key matches every entry that begins with it, so NO finds NOVAK; otherwise the
    // bytes must be equal.
    auto matches = [&](const CdxEntry& e) { return sk.partial ? e.key.startsWith(sk.bytes) : e.key == sk.bytes; };
    std::optional<CdxEntry> e;
    if (d->descending) {
        e = t->seekLast(sk);
    } else {
        CdxSeekResult r = t->seek(sk);
        e = r.entry;
    }
    // The first visible row with the key, in the order's direction.
    std::optional<qint64> at = d->fromEntry(e);
    // Hidden rows with the same key are passed over. The walk ends at the first other key, or at a
    // negative number, since appended rows have no index entry.
    while (at && *at > 0 && d->entry && matches(*d->entry) && !d->visible(*at))
        at = d->next(*at);
    // The record number is compared because a walk that ran off the index leaves the last entry
    // remembered while the row is already an appended one.
    if (at && *at > 0 && d->entry && qint64(d->entry->recno) == *at && matches(*d->entry)) {
        d->standOn(*at);
        return true;
    }
    // The cursor comes to rest on the nearest visible row onwards in the order, yet the result is
    // still false, as the key was not found.
    if (near && at) {
        if (auto v = d->visibleFrom(at, true)) {
            d->standOn(*v);
            return false;
        }
    }
    d->atEof();
    return false;
}

bool Cursor::locate(const QString& condition, bool fromNext)
{
    auto expr = CursorExpression::compile(condition, *this);
    return locate([&](const Cursor&) { return expr->test(); }, fromNext);
}

bool Cursor::locate(const std::function<bool(const Cursor&)>& condition, bool fromNext)
{
    d->leaveRow();
    d->table->prepareRead();
    std::optional<qint64> r;
    // At the end of file there is nothing to go on with, so the search fails at once.
    if (fromNext)
        r = d->eof ? std::nullopt : d->visibleFrom(d->next(d->recno), true);
    else
        r = d->visibleFrom(d->first(), true);
    while (r) {
        const qint64 keepRec = d->recno;
        const bool keepEof = d->eof, keepBof = d->bof;
        d->recno = *r;
        d->eof = d->bof = false;
        // Set anew for each row, and only after visibleFrom(), whose filter test clears it. The
        // condition can then read many fields with a single read of the record.
        d->scanRow = std::make_pair(*r, d->rowOf(*r));
        bool hit = false;
        try {
            hit = condition(*this);
        } catch (...) {
            d->scanRow.reset();
            d->recno = keepRec;
            d->eof = keepEof;
            d->bof = keepBof;
            throw;
        }
        d->scanRow.reset();
        if (hit) {
            d->standOn(*r);
            return true;
        }
        // The old position comes back before the next step, so an error in the walk does not leave
        // the cursor on a row that did not match.
        d->recno = keepRec;
        d->eof = keepEof;
        d->bof = keepBof;
        r = d->visibleFrom(d->next(*r), true);
    }
    d->atEof();
    return false;
}

void Cursor::setFilter(const QString& condition)
{
    if (condition.trimmed().isEmpty()) {
        d->filterExpr.reset();
        d->filterFn = nullptr;
        d->filterText.clear();
        return;
    }
    // Compiled before the old filter is replaced, so a condition that fails to compile leaves the
    // old one working. The cursor does not move, and its row may be hidden by the new filter until
    // the next move.
    d->filterExpr = CursorExpression::compile(condition, *this);
    d->filterFn = nullptr;
    d->filterText = condition;
}

void Cursor::setFilter(std::function<bool(const Cursor&)> predicate)
{
    d->filterExpr.reset();
    d->filterText.clear();
    d->filterFn = std::move(predicate);
}

QString Cursor::filter() const { return d->filterText; }
bool Cursor::hasFilter() const { return d->filterExpr || d->filterFn; }

bool Cursor::isVisible()
{
    if (d->eof || (d->bof && d->recno == 0))
        return false;
    return d->visible(d->recno);
}

Value Cursor::value(int field) const
{
    if (field < 0 || field >= d->fields())
        throw Error(err::FieldNotFound,
                    QStringLiteral("Pole číslo %1 v kurzoru %2 neexistuje.").arg(field + 1).arg(d->alias));
    // Looked up first so that an appended row is answered here; its negative number means nothing
    // to the table.
    auto it = d->buffers.find(d->recno);
    if (it != d->buffers.end())
        return it->second.current.values[size_t(field)];
    if (d->eof || d->recno == 0)
        return d->blankRow().values[size_t(field)];
    if (d->scanRow && d->scanRow->first == d->recno)
        return d->scanRow->second.values[size_t(field)];
    if (d->scanRawRec != 0 && d->scanRawRec == d->recno)
        return d->table->dbf().value(d->scanRaw.constData(), field);
    return d->table->readField(d->recno, field);
}

Value Cursor::value(const QString& name) const { return value(requireField(name)); }

Row Cursor::row() const
{
    if (d->eof || d->recno == 0)
        return d->blankRow();
    return d->rowOf(d->recno);
}

bool Cursor::isDeleted() const
{
    auto it = d->buffers.find(d->recno);
    if (it != d->buffers.end())
        return it->second.current.deleted;
    if (d->eof || d->recno == 0)
        return false;
    if (d->scanRow && d->scanRow->first == d->recno)
        return d->scanRow->second.deleted;
    return d->table->isDeleted(d->recno);
}

Value Cursor::oldValue(int field) const
{
    auto it = d->buffers.find(d->recno);
    // For an appended row these are the values a new row started with.
    if (it != d->buffers.end())
        return it->second.original.values.at(size_t(field));
    return value(field);
}

Value Cursor::storedValue(int field)
{
    // Appended rows have nothing stored yet and give blank values, as at the end of file. For the
    // others the buffer is passed by.
    if (d->eof || d->recno <= 0)
        return d->blankRow().values.at(size_t(field));
    return d->table->readField(d->recno, field);
}

void Cursor::replace(int field, const Value& v)
{
    d->requireWritable();
    d->requireRow();
    if (field < 0 || field >= d->fields())
        throw Error(err::FieldNotFound,
                    QStringLiteral("Pole číslo %1 v kurzoru %2 neexistuje.").arg(field + 1).arg(d->alias));
    // Comes before buffered(), so a value that is refused here neither locks the record nor leaves
    // a buffer behind.
    d->table->dbf().checkValue(field, v);
    const Value stored = d->asStored(field, v);
    if (d->buffering == Buffering::None) {
        d->table->writeFields(d->recno, {{field, stored}});
        d->entry.reset();
        return;
    }
    Impl::Buffer& b = d->buffered(d->recno);
    b.current.values[size_t(field)] = stored;
    d->mark(b, field + 1);
}

void Cursor::replace(const QString& name, const Value& v) { replace(requireField(name), v); }

void Cursor::replace(const std::vector<std::pair<QString, Value>>& values)
{
    d->requireWritable();
    d->requireRow();
    // All names and values are checked before the first one is written: an unknown third field
    // leaves the first two unchanged as well. In the buffer a field named twice ends with its
    // later value.
    std::vector<std::pair<int, Value>> resolved;
    for (const auto& [n, v] : values) {
        const int f = requireField(n);
        d->table->dbf().checkValue(f, v);
        resolved.emplace_back(f, d->asStored(f, v));
    }
    if (d->buffering == Buffering::None) {
        d->table->writeFields(d->recno, resolved);
        d->entry.reset();
        return;
    }
    Impl::Buffer& b = d->buffered(d->recno);
    for (const auto& [f, v] : resolved) {
        b.current.values[size_t(f)] = v;
        d->mark(b, f + 1);
    }
}

void Cursor::append()
{
    d->requireWritable();
    // The row being left is written before the new one gets its place, so under row buffering an
    // earlier appended row gets the lower record number.
    d->leaveRow();
    Row r = d->table->newRow();
    if (d->buffering == Buffering::None) {
        const qint64 recno = d->table->append(r);
        d->standOn(recno);
        return;
    }
    Impl::Buffer b;
    b.original = r;
    b.current = std::move(r);
    b.appended = true;
    b.states = QString(d->fields() + 1, QLatin1Char(char(FieldState::AppendedUnchanged)));
    const qint64 recno = d->nextNew--;
    d->buffers.emplace(recno, std::move(b));
    d->standOn(recno);
}

void Cursor::appendRow(const Row& row)
{
    d->requireWritable();
    d->leaveRow();
    if (d->buffering == Buffering::None) {
        const qint64 recno = d->table->append(row);
        d->standOn(recno);
        return;
    }
    Impl::Buffer b;
    // The comparison base is an ordinary new row, so only the fields in which the given row
    // differs from it count as changed.
    b.original = d->table->newRow();
    b.current = row;
    b.appended = true;
    b.states = QString(d->fields() + 1, QLatin1Char(char(FieldState::AppendedUnchanged)));
    for (int i = 0; i < d->fields(); ++i)
        if (!(row.values[size_t(i)] == b.original.values[size_t(i)]))
            b.states[i + 1] = QLatin1Char(char(FieldState::AppendedChanged));
    const qint64 recno = d->nextNew--;
    d->buffers.emplace(recno, std::move(b));
    d->standOn(recno);
}

void Cursor::setDeletion(bool deleted)
{
    d->requireWritable();
    d->requireRow();
    if (d->buffering == Buffering::None) {
        d->table->setDeleted(d->recno, deleted);
        d->entry.reset();
        return;
    }
    Impl::Buffer& b = d->buffered(d->recno);
    if (b.current.deleted == deleted)
        return;
    b.current.deleted = deleted;
    d->mark(b, 0);
}

void Cursor::remove() { setDeletion(true); }
void Cursor::recall() { setDeletion(false); }

Buffering Cursor::buffering() const { return d->buffering; }

void Cursor::setBuffering(Buffering mode)
{
    if (mode == d->buffering)
        return;
    // Pending rows are written before the mode changes. If that throws, the old mode stays and the
    // rows not yet written are still buffered.
    if (!d->buffers.empty())
        tableUpdate(true, true);
    d->buffering = mode;
}

QString Cursor::fieldStates() const
{
    if (d->buffering == Buffering::None)
        return {};
    auto it = d->buffers.find(d->recno);
    if (it != d->buffers.end())
        return it->second.states;
    return QString(d->fields() + 1, QLatin1Char(char(FieldState::Unchanged)));
}

FieldState Cursor::fieldState(int field) const
{
    const QString s = fieldStates();
    // Field -1 asks for the deletion mark at position 0, field 0 for position 1. Numbers outside
    // the string, and a cursor without buffering, give Unchanged.
    if (s.isEmpty() || field + 1 >= s.size() || field < -1)
        return FieldState::Unchanged;
    return FieldState(s[field + 1].toLatin1());
}

bool Cursor::rowChanged() const
{
    const QString s = fieldStates();
    return s.contains(QLatin1Char('2')) || s.contains(QLatin1Char('4'));
}

bool Cursor::hasBufferedChanges() const
{
    for (const auto& [r, b] : d->buffers)
        if (b.appended || b.states.contains(QLatin1Char('2')))
            return true;
    return false;
}

bool Cursor::tableUpdate(bool allRows, bool force)
{
    if (!allRows)
        return d->update(d->recno, force);
    bool any = false;
    // The numbers are collected first because update() erases from the map being walked.
    std::vector<qint64> stored, appended;
    for (const auto& [r, b] : d->buffers)
        (r > 0 ? stored : appended).push_back(r);
    // Gives -1, -2, -3, so the rows get their record numbers in the order they were appended.
    std::sort(appended.begin(), appended.end(), std::greater<>());
    for (qint64 r : stored)
        any = d->update(r, force) || any;
    for (qint64 r : appended)
        any = d->update(r, force) || any;
    return any;
}

int Cursor::tableRevert(bool allRows)
{
    int n = 0;
    const bool onAppended = d->recno < 0;
    if (!allRows) {
        if (d->buffers.count(d->recno)) {
            d->revert(d->recno);
            n = 1;
        }
    } else {
        std::vector<qint64> rows;
        for (const auto& [r, b] : d->buffers)
            rows.push_back(r);
        for (qint64 r : rows)
            d->revert(r);
        n = int(rows.size());
    }
    // Without this the cursor would keep a negative number that has no buffer, and value() would
    // pass it on to the table.
    if (onAppended && !d->buffers.count(d->recno))
        d->atEof(); // the appended row is gone
    return n;
}

void Cursor::lockRecord()
{
    d->table->setLockRetry(d->session->settings().lockRetryMs);
    d->requireRow();
    if (d->recno > 0)
        d->table->lockRecord(d->recno);
}

void Cursor::unlockRecord()
{
    // A buffered row keeps its lock until it is written or reverted, so the call does nothing for
    // it.
    if (d->recno > 0 && !d->buffers.count(d->recno))
        d->table->unlockRecord(d->recno);
}

void Cursor::lockFile()
{
    d->table->setLockRetry(d->session->settings().lockRetryMs);
    d->table->lockFile();
}

void Cursor::unlockAll()
{
    d->table->unlockAll();
    for (auto& [r, b] : d->buffers)
        if (b.locked && r > 0)
            d->table->lockRecord(r); // buffered rows keep their locks
}

void Cursor::indexOn(const QString& keyExpression, const QString& tag, bool descending, const QString& forExpression,
                     bool unique)
{
    TagDefinition def;
    def.name = tag;
    def.keyExpression = keyExpression;
    def.forExpression = forExpression;
    def.unique = unique;
    def.collation = d->session->settings().collation;
    // Refused before the order is touched, so a shared table keeps both its position and its
    // order.
    if (isTemporary() || d->table->mode() == OpenMode::Exclusive)
        d->table->addTag(def);
    else
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Tabulku %1 je třeba otevřít výhradně.").arg(d->table->name()));
    setOrder(tag, descending);
    goTop();
}

std::vector<qint64> Cursor::visibleRecords()
{
    d->table->prepareRead();
    // The walk changes the remembered entry but not the position, so putting the entry back is
    // enough.
    const auto keepEntry = d->entry;
    std::vector<qint64> out;
    for (auto r = d->visibleFrom(d->first(), true); r; r = d->visibleFrom(d->next(*r), true))
        out.push_back(*r);
    d->entry = keepEntry;
    return out;
}

// Counted from 0 in the current order; -1 at the end of file or when the current row is hidden.
// Each call walks all the visible rows.
qint64 Cursor::visiblePosition()
{
    if (d->eof)
        return -1;
    const qint64 cur = d->recno;
    const auto rows = visibleRecords();
    auto it = std::find(rows.begin(), rows.end(), cur);
    return it == rows.end() ? -1 : qint64(it - rows.begin());
}

const ExprContext& Cursor::context() const
{
    // Made at the first request and kept until close(), so later calls return the same object.
    if (!d->context)
        d->context = makeCursorContext(*const_cast<Cursor*>(this));
    return *d->context;
}

void Cursor::close()
{
    if (d->closed)
        return;
    // The error is held back until the cursor is fully closed. The rows that could not be written
    // are dropped, which also releases the locks their buffers took.
    std::optional<Error> failure;
    if (!d->buffers.empty()) {
        try {
            tableUpdate(true, true);
        } catch (const Error& e) {
            failure = e;
            tableRevert(true);
        }
    }
    d->closed = true;
    d->context.reset();
    d->filterExpr.reset();
    d->table.reset();
    if (failure)
        throw *failure;
}

} // namespace xb
