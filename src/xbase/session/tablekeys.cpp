#include "xbase/session/tablekeys.h"

#include "xbase/cdx/collation.h"
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/os/joinall.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <future>
#include <numeric>
#include <thread>

namespace xb {

namespace {

// A key expression that is one I or Y field keeps the field's own key encoding.
KeyType keyTypeOf(const QString& expr, Table& table, Value::Type result)
{
    const int f = table.fieldIndex(expr.trimmed());
    if (f >= 0) {
        const char t = table.field(f).type;
        if (t == 'I')
            return KeyType::Integer;
        if (t == 'Y')
            return KeyType::Currency;
    }
    if (result == Value::Type::Integer || result == Value::Type::Currency)
        return KeyType::Numeric;
    return keyTypeFor(result);
}

} // namespace

TableKeys::TableKeys(Table& table, DbfTable& dbf, CdxIndex& cdx) : m_table(table), m_dbf(dbf), m_cdx(cdx)
{
    compileAll();
}

TableKeys::~TableKeys()
{
    dropAhead(0);
    dropAppends();
}

void TableKeys::compileAll()
{
    dropAhead(0); // their threads use the compiled tags
    m_tags.clear();
    const CodePage* cp = &m_dbf.codePage();
    for (const auto& t : m_cdx.tags()) {
        Compiled c;
        c.tag = t.get();
        c.name = t->name();
        try {
            c.key = RowExpression::compile(t->def().keyExpression, m_table);
            if (!t->def().forExpression.trimmed().isEmpty())
                c.forClause = RowExpression::compile(t->def().forExpression, m_table);
            t->setKeyType(keyTypeOf(t->def().keyExpression, m_table, c.key->resultType()));
        } catch (const Error& e) {
            c.error = QStringLiteral("Tabulku %1 nelze měnit: výraz indexu %2 nelze vyhodnotit (%3).")
                          .arg(m_table.name(), t->name(), e.message());
        }
        if (c.error.isEmpty() && !t->isMaintainable())
            c.error = QStringLiteral("Tabulku %1 nelze měnit: index %2 používá řazení %3, které program pro kódovou "
                                     "stránku %4 neumí udržovat.")
                          .arg(m_table.name(), t->name(), t->def().collation)
                          .arg(m_dbf.codePage().number());
        c.spec = t->keySpec();
        c.spec.encodeText = [cp](const QString& s) { return cp->encode(s); };
        if (c.key && c.spec.type == KeyType::Character && !c.spec.nullable) {
            c.joined = c.key->joinedFields();
            for (int f : c.joined) {
                const FieldDef& def = m_dbf.field(f);
                if (def.type != 'C' || def.binary() || def.nullable())
                    c.joined.clear();
            }
        }
        m_tags.push_back(std::move(c));
    }
}

void TableKeys::remap()
{
    const auto& tags = m_cdx.tags();
    bool all = tags.size() == m_tags.size();
    for (auto& c : m_tags) {
        c.tag = m_cdx.tag(c.name);
        all = all && c.tag;
    }
    if (!all)
        compileAll();
}

QString TableKeys::unmaintainable() const
{
    for (const auto& c : m_tags)
        if (!c.error.isEmpty())
            return c.error;
    return {};
}

const TableKeys::Compiled* TableKeys::compiled(const CdxTag& tag) const
{
    for (const auto& c : m_tags)
        if (c.tag == &tag)
            return &c;
    return nullptr;
}

KeySpec TableKeys::spec(const CdxTag& tag) const
{
    const Compiled* c = compiled(tag);
    return c ? c->spec : tag.keySpec();
}

QByteArray TableKeys::key(const CdxTag& tag, const Row& row, qint64 recno) const
{
    const Compiled* c = compiled(tag);
    if (!c || !c->key)
        throw Error(err::TableReadOnly, c ? c->error : QStringLiteral("Neznámý index %1.").arg(tag.name()));
    return keyOf(*c, *c->key, row, recno);
}

// A key that joins character fields is their texts in the code page, one after another: made
// without evaluating the expression. Anything else (a null among them) goes the long way.
QByteArray TableKeys::keyOf(const Compiled& c, const RowExpression& key, const Row& row, qint64 recno) const
{
    if (!c.joined.empty()) {
        char text[1024];
        qsizetype n = 0;
        bool plain = true;
        for (int f : c.joined) {
            const Value& v = row.values[size_t(f)];
            if (v.type() != Value::Type::Character || v.isNull() || n + v.toString().size() > qsizetype(sizeof text)) {
                plain = false;
                break;
            }
            m_dbf.codePage().encode(v.toString(), text + n, v.toString().size());
            n += v.toString().size();
        }
        if (plain) {
            QByteArray out(c.spec.length, Qt::Uninitialized);
            textKeyInto(text, int(n), c.spec, false, out.data());
            return out;
        }
    }
    return encodeKey(key.eval(row, recno), c.spec);
}

bool TableKeys::keyOfRecord(const Compiled& c, const char* record, char* out) const
{
    if (c.joined.empty())
        return false;
    char text[1024];
    qsizetype n = 0;
    for (int f : c.joined) {
        const FieldDef& def = m_dbf.field(f);
        if (n + def.width > qsizetype(sizeof text))
            return false;
        const char* p = record + def.offset;
        for (int i = 0; i < def.width; ++i)
            if (!m_dbf.codePage().keepsByte(uchar(p[i])))
                return false;
        std::memcpy(text + n, p, size_t(def.width));
        n += def.width;
    }
    textKeyInto(text, int(n), c.spec, false, out);
    return true;
}


bool TableKeys::inTag(const CdxTag& tag, const Row& row, qint64 recno) const
{
    const Compiled* c = compiled(tag);
    if (!c || !c->forClause)
        return true;
    const Value v = c->forClause->eval(row, recno);
    return !v.isNull() && v.toBool();
}

bool TableKeys::keyTakenByOther(CdxTag& tag, const QByteArray& key, qint64 recno) const
{
    return tag.keyHeldByOther(key, quint32(recno));
}

KeyChanges TableKeys::changes(const Row* old, const Row* row, qint64 recno, bool check) const
{
    KeyChanges out;
    for (const auto& c : m_tags) {
        if (!c.key)
            throw Error(err::TableReadOnly, c.error);
        KeyChange ch;
        ch.tag = c.tag;
        if (old && inTag(*c.tag, *old, recno))
            ch.remove = CdxEntry{keyOf(c, *c.key, *old, recno), quint32(recno)};
        if (row && inTag(*c.tag, *row, recno))
            ch.insert = CdxEntry{keyOf(c, *c.key, *row, recno), quint32(recno)};
        if (ch.remove && ch.insert && ch.remove->key == ch.insert->key)
            continue;
        if (!ch.remove && !ch.insert)
            continue;
        if (check && ch.insert && c.tag->def().candidate && keyTakenByOther(*c.tag, ch.insert->key, recno))
            throw Error(
                err::UniquenessViolated,
                QStringLiteral("Je porušena jedinečnost indexu %1 tabulky %2.").arg(c.tag->name(), m_table.name()));
        out.push_back(std::move(ch));
    }
    return out;
}

std::vector<CdxKeyList> TableKeys::collect(const std::vector<const Compiled*>& tags)
{
    // One pass over the records for every tag; only the fields some expression reads are decoded.
    std::vector<int> fields;
    for (const Compiled* c : tags) {
        for (int f : c->key->fields())
            fields.push_back(f);
        if (c->forClause)
            for (int f : c->forClause->fields())
                fields.push_back(f);
    }
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());

    const qint64 n = m_table.recordCount();
    std::vector<CdxKeyList> lists;
    for (const Compiled* c : tags) {
        lists.emplace_back(c->tag->keyLength());
        lists.back().keys.reserve(size_t(n) * size_t(c->tag->keyLength()));
        lists.back().recnos.reserve(size_t(n));
    }
    if (n == 0)
        return lists;
    Row row = m_table.blankRow();
    DbfTable::Scanner scan(m_dbf, 1, quint32(n));
    while (const char* rec = scan.next()) {
        const qint64 r = scan.recno();
        for (int f : fields)
            m_dbf.value(rec, f, row.values[size_t(f)]);
        row.deleted = DbfTable::isDeleted(rec);
        for (size_t i = 0; i < tags.size(); ++i) {
            const Compiled& c = *tags[i];
            if (c.forClause) {
                const Value v = c.forClause->eval(row, r);
                if (v.isNull() || !v.toBool())
                    continue;
            }
            lists[i].add(keyOf(c, *c.key, row, r), quint32(r));
        }
    }
    return lists;
}

// A unique tag keeps the first record of each key; a candidate tag refuses a key held twice.
void TableKeys::dropDuplicates(CdxKeyList& list, const CdxTagDef& def) const
{
    if (!def.unique && !def.candidate)
        return;
    const size_t kl = size_t(list.keyLength);
    const char* base = list.keys.data();
    std::vector<quint32> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int c = std::memcmp(base + a * kl, base + b * kl, kl);
        return c < 0 || (c == 0 && list.recnos[a] < list.recnos[b]);
    });
    CdxKeyList kept(list.keyLength);
    kept.keys.reserve(list.keys.size());
    kept.recnos.reserve(list.size());
    const char* prev = nullptr;
    for (quint32 i : order) {
        const char* k = base + i * kl;
        if (prev && std::memcmp(prev, k, kl) == 0) {
            if (def.candidate)
                throw Error(
                    err::UniquenessViolated,
                    QStringLiteral("Je porušena jedinečnost indexu %1 tabulky %2.").arg(def.name, m_table.name()));
            continue;
        }
        kept.keys.insert(kept.keys.end(), k, k + kl);
        kept.recnos.push_back(list.recnos[i]);
        prev = k;
    }
    list = std::move(kept);
}

// In a unique (not candidate) tag only the first record of each key is kept; when it goes,
// the next record with that key takes its place.
std::optional<CdxEntry> TableKeys::replacementFor(const Compiled& c, const QByteArray& key, qint64 except)
{
    const qint64 n = m_table.recordCount();
    for (qint64 r = 1; r <= n; ++r) {
        if (r == except)
            continue;
        const Row row = m_table.read(r);
        if (c.forClause) {
            const Value v = c.forClause->eval(row, r);
            if (v.isNull() || !v.toBool())
                continue;
        }
        if (keyOf(c, *c.key, row, r) == key)
            return CdxEntry{key, quint32(r)};
    }
    return std::nullopt;
}

void TableKeys::apply(const KeyChanges& changes)
{
    applyRemovals(changes);
    applyInsertions(changes, false);
}

void TableKeys::applyRemovals(const KeyChanges& changes)
{
    for (const KeyChange& ch : changes) {
        if (!ch.remove)
            continue;
        const bool was = ch.tag->remove(*ch.remove);
        if (was && ch.tag->def().unique && !ch.tag->def().candidate) {
            const Compiled* c = compiled(*ch.tag);
            if (auto rep = replacementFor(*c, ch.remove->key, ch.remove->recno);
                rep && !(ch.insert && ch.insert->recno == rep->recno))
                ch.tag->insert(*rep);
        }
    }
}

void TableKeys::applyInsertions(const KeyChanges& changes, bool check)
{
    for (const KeyChange& ch : changes) {
        if (!ch.insert)
            continue;
        if (check && ch.tag->def().candidate && keyTakenByOther(*ch.tag, ch.insert->key, ch.insert->recno))
            throw Error(
                err::UniquenessViolated,
                QStringLiteral("Je porušena jedinečnost indexu %1 tabulky %2.").arg(ch.tag->name(), m_table.name()));
        if (ch.tag->def().unique && !ch.tag->def().candidate) {
            CdxSeekResult r = ch.tag->seek(CdxSeekKey{ch.insert->key, false});
            if (r.found && r.entry && r.entry->key == ch.insert->key) {
                if (r.entry->recno < ch.insert->recno)
                    continue;
                ch.tag->remove(*r.entry);
            }
        }
        ch.tag->insert(*ch.insert);
    }
}

bool TableKeys::madeAsTheRowsCome(const Compiled& c) { return c.tag->def().unique || c.tag->def().candidate; }

// The keys of the appended rows from `from` on, for one tag, as the rows are now. Inside the
// transaction a row written again is made too: the write's changes found its keys as they were,
// and an entry made twice goes in once.
void TableKeys::appendKeys(const Compiled& c, const AppendedRows& rows, qint64 from, bool exceptRewritten,
                           CdxKeyList& out) const
{
    appendKeys(c, *c.key, c.forClause.get(), rows, from, rows.end, exceptRewritten, out);
}

// The same for records [from, to), with expressions of the caller's (each thread its own).
void TableKeys::appendKeys(const Compiled& c, const RowExpression& key, const RowExpression* forClause,
                           const AppendedRows& rows, qint64 from, qint64 to, bool exceptRewritten,
                           CdxKeyList& out) const
{
    if (!rows.pending)
        return;
    auto add = [&](const Row& row, qint64 r) {
        if (forClause) {
            const Value v = forClause->eval(row, r);
            if (v.isNull() || !v.toBool())
                return;
        }
        out.add(keyOf(c, key, row, r), quint32(r));
    };
    if (rows.records) {
        // Rows waiting as records: a key over joined fields is read from the bytes; any other
        // decodes the fields its expressions read, into one row kept from record to record.
        std::vector<int> fields = key.fields();
        if (forClause)
            fields.insert(fields.end(), forClause->fields().begin(), forClause->fields().end());
        Row scratch;
        scratch.values.resize(size_t(m_dbf.userFieldCount()));
        std::vector<char> made(size_t(c.spec.length));
        const bool anyRewritten = rows.except && !rows.except->empty();
        for (qint64 r = std::max(from, rows.first); r < std::min(to, rows.end); ++r) {
            if (anyRewritten && rows.except->count(r)) {
                if (exceptRewritten)
                    continue;
                if (const auto it = rows.pending->find(r); it != rows.pending->end())
                    add(it->second, r);
                continue;
            }
            const char* rec = rows.records->at(r - rows.first);
            if (!forClause && int(made.size()) == out.keyLength && keyOfRecord(c, rec, made.data())) {
                out.add(made.data(), quint32(r));
                continue;
            }
            for (int f : fields)
                m_dbf.value(rec, f, scratch.values[size_t(f)]);
            scratch.deleted = DbfTable::isDeleted(rec);
            add(scratch, r);
        }
        return;
    }
    for (auto it = rows.pending->lower_bound(std::max(from, rows.first));
         it != rows.pending->end() && it->first < std::min(to, rows.end); ++it) {
        const qint64 r = it->first;
        if (exceptRewritten && rows.except && rows.except->count(r))
            continue;
        add(it->second, r);
    }
}

// A tag whose appended keys are made when a read needs them.
void TableKeys::makeLater(size_t i)
{
    m_tags[i].tag->setLaterSource([this, i](CdxKeyList& out) {
        if (!m_appended || i >= m_madeUpTo.size() || i >= m_tags.size())
            return;
        appendKeys(m_tags[i], *m_appended, m_madeUpTo[i], false, out);
        m_madeUpTo[i] = m_appended->end;
    });
}

void TableKeys::holdBackAppend(const Row* given, const char* record, qint64 recno, AppendedKeys& keys,
                               const AppendedRows& rows)
{
    std::optional<Row> decoded;
    auto row = [&]() -> const Row& {
        if (given)
            return *given;
        if (!decoded)
            decoded = rowOfRecord(m_dbf, record);
        return *decoded;
    };
    if (keys.size() != m_tags.size()) {
        keys.clear();
        for (const auto& c : m_tags)
            keys.emplace_back(c.tag->keyLength());
    }
    if (m_madeUpTo.size() != m_tags.size())
        m_madeUpTo.assign(m_tags.size(), 0);
    m_appended = &rows;
    // Every key is made and checked before any is kept.
    std::vector<std::optional<QByteArray>> made(m_tags.size());
    for (size_t i = 0; i < m_tags.size(); ++i) {
        const Compiled& c = m_tags[i];
        if (!c.key)
            throw Error(err::TableReadOnly, c.error);
        if (!madeAsTheRowsCome(c) || (c.forClause && !inTag(*c.tag, row(), recno)))
            continue;
        if (record && int(c.spec.length) == c.tag->keyLength()) {
            QByteArray k(c.spec.length, Qt::Uninitialized);
            if (keyOfRecord(c, record, k.data()))
                made[i] = std::move(k);
        }
        if (!made[i])
            made[i] = keyOf(c, *c.key, row(), recno);
        if (c.tag->def().candidate && keyTakenByOther(*c.tag, *made[i], recno))
            throw Error(
                err::UniquenessViolated,
                QStringLiteral("Je porušena jedinečnost indexu %1 tabulky %2.").arg(c.tag->name(), m_table.name()));
    }
    for (size_t i = 0; i < m_tags.size(); ++i) {
        if (!madeAsTheRowsCome(m_tags[i])) {
            if (m_madeUpTo[i] == 0) {
                m_madeUpTo[i] = recno;
                makeLater(i);
            }
            continue;
        }
        if (!made[i])
            continue;
        keys[i].add(*made[i], quint32(recno));
        m_tags[i].tag->insertLater(made[i]->constData(), quint32(recno));
    }
}

void TableKeys::holdBack(const AppendedKeys& keys, const AppendedRows& rows)
{
    m_appended = &rows;
    m_madeUpTo.assign(m_tags.size(), 0);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        if (!madeAsTheRowsCome(m_tags[i])) {
            m_madeUpTo[i] = rows.first;
            makeLater(i);
            continue;
        }
        if (i >= keys.size())
            continue;
        const CdxKeyList& list = keys[i];
        for (size_t e = 0; e < list.size(); ++e)
            if (!rows.except || !rows.except->count(list.recnos[e]))
                m_tags[i].tag->insertLater(list.keys.data() + e * size_t(list.keyLength), list.recnos[e]);
    }
}

void TableKeys::dropAppends()
{
    for (auto& c : m_tags)
        if (c.tag)
            c.tag->setLaterSource({});
    m_appended = nullptr;
    m_madeUpTo.clear();
}

void TableKeys::makeAhead(const RecordRun& records, qint64 first, qint64 from, qint64 to)
{
    static const std::map<qint64, Row> none;
    for (const Compiled& c : m_tags) {
        if (!c.key || madeAsTheRowsCome(c))
            continue;
        auto a = std::make_unique<Ahead>();
        a->tag = c.name;
        a->from = from;
        a->to = to;
        a->key = RowExpression::compile(c.tag->def().keyExpression, m_table);
        if (c.forClause)
            a->forClause = RowExpression::compile(c.tag->def().forExpression, m_table);
        a->out = CdxKeyList(c.tag->keyLength());
        a->out.reserve(size_t(to - from));
        Ahead* p = a.get();
        const Compiled* compiled = &c;
        a->done = std::async(std::launch::async, [this, p, compiled, &records, first] {
            AppendedRows rows;
            rows.first = first;
            rows.end = p->to;
            rows.pending = &none;
            rows.records = &records;
            appendKeys(*compiled, *p->key, p->forClause.get(), rows, p->from, p->to, false, p->out);
            p->out.sort();
        });
        m_ahead.push_back(std::move(a));
    }
}

void TableKeys::waitAhead()
{
    for (auto& a : m_ahead) {
        if (!a->done.valid())
            continue;
        try {
            a->done.get();
        } catch (...) {
            a->to = a->from; // made again at the end, where its error counts
            a->out = CdxKeyList(a->out.keyLength);
        }
    }
}

void TableKeys::dropAhead(qint64 from)
{
    waitAhead();
    std::erase_if(m_ahead, [from](const auto& a) { return a->to > from || from == 0; });
}

void TableKeys::insertAppended(AppendedKeys& keys, const AppendedRows& rows)
{
    if (keys.size() != m_tags.size())
        return; // nothing was appended
    auto ruleOf = [](const CdxTag& tag) {
        return tag.def().candidate ? CdxTag::Duplicates::Refuse
               : tag.def().unique  ? CdxTag::Duplicates::First
                                   : CdxTag::Duplicates::Keep;
    };
    // The keys not made yet are made in pieces of rows, each piece in a thread with expressions
    // of its own (a compiled expression keeps the row it looks at); a few rows are one piece.
    constexpr qint64 pieceRows = 16384;
    const bool threads = rows.end - rows.first >= 2000;
    struct Piece
    {
        size_t tag;
        qint64 from, to;
        std::unique_ptr<RowExpression> key, forClause;
        CdxKeyList out;
    };
    std::vector<Piece> pieces;
    // What was made ahead stands for its records, less those written again since.
    waitAhead();
    std::vector<std::vector<Ahead*>> ahead(keys.size());
    std::vector<qint64> aheadEnd(keys.size(), rows.first);
    for (size_t i = 0; i < keys.size(); ++i) {
        for (const auto& a : m_ahead) {
            if (a->tag != m_tags[i].name || a->from != aheadEnd[i] || a->to > rows.end || madeAsTheRowsCome(m_tags[i]))
                continue;
            if (rows.except)
                a->out.drop(*rows.except);
            ahead[i].push_back(a.get());
            aheadEnd[i] = a->to;
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const Compiled& c = m_tags[i];
        if (madeAsTheRowsCome(c))
            continue;
        for (qint64 from = aheadEnd[i]; from < rows.end; from += pieceRows) {
            Piece p{i, from, std::min(rows.end, from + pieceRows), nullptr, nullptr, CdxKeyList(c.tag->keyLength())};
            p.out.reserve(size_t(p.to - p.from));
            if (threads) {
                p.key = RowExpression::compile(c.tag->def().keyExpression, m_table);
                if (c.forClause)
                    p.forClause = RowExpression::compile(c.tag->def().forExpression, m_table);
            }
            pieces.push_back(std::move(p));
        }
    }
    // Each piece is sorted where it is made; a tag's sorted pieces are then merged.
    auto make = [&](Piece& p) {
        const Compiled& c = m_tags[p.tag];
        appendKeys(c, p.key ? *p.key : *c.key, p.key ? p.forClause.get() : c.forClause.get(), rows, p.from, p.to, true,
                   p.out);
        p.out.sort();
    };
    auto inParallel = [&](size_t count, const std::function<void(size_t)>& job) {
        if (!threads) {
            for (size_t k = 0; k < count; ++k)
                job(k);
            return;
        }
        std::atomic<size_t> next{0};
        auto worker = [&] {
            for (size_t k; (k = next++) < count;)
                job(k);
        };
        const size_t n = std::min<size_t>(count, std::max(2u, std::thread::hardware_concurrency()));
        std::vector<std::future<void>> work;
        for (size_t w = 1; w < n; ++w)
            work.push_back(std::async(std::launch::async, worker));
        std::exception_ptr failed;
        try {
            worker();
        } catch (...) {
            failed = std::current_exception();
            next = count;
        }
        joinAll(work, failed);
    };
    inParallel(pieces.size(), [&](size_t k) { make(pieces[k]); });

    // Then each tag's keys are sorted and put into its tree in a thread of its own (every tag has
    // its own pages); a unique tag, which looks its keys up, waits for the others.
    std::vector<char> refused(keys.size(), 0);
    auto settleTag = [&](size_t i) {
        CdxKeyList& list = keys[i];
        CdxTag& tag = *m_tags[i].tag;
        if (!madeAsTheRowsCome(m_tags[i])) {
            // Sorted pieces, merged as they go into the tree.
            std::vector<const CdxKeyList*> parts;
            for (const Ahead* a : ahead[i])
                parts.push_back(&a->out);
            for (const Piece& p : pieces)
                if (p.tag == i)
                    parts.push_back(&p.out);
            refused[i] = tag.insertMany(parts, ruleOf(tag)).has_value();
            for (Ahead* a : ahead[i])
                a->out = CdxKeyList();
            for (Piece& p : pieces)
                if (p.tag == i)
                    p.out = CdxKeyList();
            return;
        }
        if (rows.except)
            list.drop(*rows.except);
        list.sort();
        if (ruleOf(tag) != CdxTag::Duplicates::First)
            refused[i] = tag.insertMany(list, ruleOf(tag)).has_value();
    };
    inParallel(keys.size(), settleTag);
    for (size_t i = 0; i < keys.size(); ++i) {
        CdxTag& tag = *m_tags[i].tag;
        if (ruleOf(tag) == CdxTag::Duplicates::First)
            refused[i] = tag.insertMany(keys[i], CdxTag::Duplicates::First).has_value();
        if (refused[i])
            throw Error(
                err::UniquenessViolated,
                QStringLiteral("Je porušena jedinečnost indexu %1 tabulky %2.").arg(tag.name(), m_table.name()));
    }
}

void TableKeys::addTag(const TagDefinition& def)
{
    auto key = RowExpression::compile(def.keyExpression, m_table);
    std::unique_ptr<RowExpression> forClause;
    if (!def.forExpression.trimmed().isEmpty())
        forClause = RowExpression::compile(def.forExpression, m_table);
    // Key widths come from a record of empty values that are not null: a null has no width.
    QByteArray emptyRecord = m_dbf.blankRecord();
    for (const FieldDef& f : m_dbf.fields())
        if (f.system())
            std::memset(emptyRecord.data() + f.offset, 0, size_t(f.width));
    Row blank = m_table.blankRow();
    for (size_t i = 0; i < blank.values.size(); ++i)
        blank.values[i] = m_dbf.value(emptyRecord.constData(), int(i));
    const KeyType type = keyTypeOf(def.keyExpression, m_table, key->resultType());
    const Collation* coll = Collation::find(def.collation, m_dbf.codePage().number());
    if (!coll)
        throw Error(err::NotSupported, QStringLiteral("Řazení %1 není pro kódovou stránku %2 k dispozici.")
                                           .arg(def.collation)
                                           .arg(m_dbf.codePage().number()));
    int length = 0;
    switch (type) {
    case KeyType::Character: {
        const int chars = int(key->eval(blank, 0).toString().size());
        if (chars <= 0)
            throw Error(err::FunctionArgument, QStringLiteral("Výraz indexu %1 dává prázdný klíč.").arg(def.name));
        length = chars * coll->bytesPerChar();
        break;
    }
    case KeyType::Integer: length = 4; break;
    case KeyType::Logical: length = 1; break;
    default: length = 8; break;
    }
    // A key over a field that allows null carries the null prefix byte, as the runtime's tags do.
    bool nullable = false;
    for (int f : key->fields())
        nullable = nullable || m_table.field(f).nullable();
    if (nullable)
        ++length;
    CdxTagDef td;
    td.nullable = nullable;
    td.name = def.name.toUpper();
    td.keyExpression = def.keyExpression;
    td.forExpression = def.forExpression;
    td.unique = def.unique;
    td.candidate = def.candidate;
    td.descending = def.descending;
    td.collation = type == KeyType::Character ? def.collation.toUpper() : QStringLiteral("MACHINE");
    td.keyLength = length;
    CdxTag* tag = m_cdx.addTag(td);
    tag->setKeyType(type);
    compileAll();
    const Compiled* c = compiled(*tag);
    if (!c || !c->key)
        throw Error(err::TableReadOnly, c ? c->error : QStringLiteral("Index %1 nelze vytvořit.").arg(def.name));
    std::vector<CdxKeyList> lists = collect({c});
    try {
        dropDuplicates(lists[0], td);
    } catch (const Error&) {
        m_cdx.removeTag(td.name);
        m_cdx.flush();
        compileAll();
        throw;
    }
    m_cdx.buildTag(tag, std::move(lists[0]));
    m_cdx.flush();
}

void TableKeys::removeTag(const QString& name)
{
    m_cdx.removeTag(name);
    m_cdx.flush();
    compileAll();
}

TableKeys::WholeIndex TableKeys::collectAll()
{
    WholeIndex all;
    std::vector<const Compiled*> tags;
    for (const auto& c : m_tags) {
        if (!c.key)
            throw Error(err::TableReadOnly, c.error);
        all.defs.push_back(c.tag->def());
        all.types.push_back(c.tag->keyType());
        tags.push_back(&c);
    }
    all.lists = collect(tags);
    return all;
}

void TableKeys::rebuildAll()
{
    auto [defs, types, lists] = collectAll();
    // Every tag is settled before the file changes: a refused candidate leaves the index as it was.
    for (size_t i = 0; i < lists.size(); ++i)
        dropDuplicates(lists[i], defs[i]);
    m_cdx.rewrite(defs, std::move(lists), types);
    compileAll();
}

QString TableKeys::writePacked(const std::vector<quint32>& map)
{
    auto [defs, types, lists] = collectAll();
    // The keys of the records that stay, under their new numbers (pack keeps their order).
    for (CdxKeyList& list : lists) {
        const size_t kl = size_t(list.keyLength);
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const quint32 to = list.recnos[i] < map.size() ? map[list.recnos[i]] : 0;
            if (to == 0)
                continue;
            if (kept != i)
                std::memmove(list.keys.data() + kept * kl, list.keys.data() + i * kl, kl);
            list.recnos[kept++] = to;
        }
        list.keys.resize(kept * kl);
        list.recnos.resize(kept);
    }
    for (size_t i = 0; i < lists.size(); ++i)
        dropDuplicates(lists[i], defs[i]);
    return CdxIndex::writeRewritten(defs, std::move(lists), types, m_cdx.path(), m_table.codePage());
}

} // namespace xb
