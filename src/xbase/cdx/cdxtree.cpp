// The B-tree of one CDX tag: descent, ordered walk, positions, insert with splits, delete with
// merges, and the bottom-up bulk build.
#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/cdxnode.h"
#include "xbase/error.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <queue>
#include <set>

namespace xb {

using namespace cdxcodec;

// Copies keyLength bytes from key, so the caller must hand over a buffer at least that long. keys
// and recnos grow together: entry i is the bytes from i * keyLength and recnos[i].
void CdxKeyList::add(const char* key, quint32 recno)
{
    keys.insert(keys.end(), key, key + keyLength);
    recnos.push_back(recno);
}

// Takes a key of another length too: a shorter one is filled up with zero bytes, not with a tag's
// pad byte, and a longer one is cut. With keyLength 10, a 4-byte key gets 6 zero bytes after it.
void CdxKeyList::add(const QByteArray& key, quint32 recno)
{
    if (key.size() == keyLength)
        return add(key.constData(), recno);
    const size_t at = keys.size();
    keys.resize(at + keyLength, '\0');
    std::memcpy(keys.data() + at, key.constData(), std::min<size_t>(keyLength, key.size()));
    recnos.push_back(recno);
}

namespace {

// Deepest path a walk accepts. A longer one is taken as a page that leads back to itself, which
// turns an endless descent into an error.
constexpr int MaxDepth = 64;

// Entry >= target?
bool atOrAfter(const char* key, quint32 recno, const CdxTag::Target& t)
{
    // Just t.len bytes are compared, so a short target matches as a prefix. With length 0 the keys
    // compare equal and the record number alone decides, which makes a target of length 0 and
    // record -1 stand before the whole tree.
    const int c = std::memcmp(key, t.key, t.len);
    return c > 0 || (c == 0 && qint64(recno) >= t.recno);
}

// Index of the first entry at or after the target, or n.size() when the whole page lies before it.
// Callers must be ready for that one-past-the-end value.
int lowerBound(const CdxNode& n, const CdxTag::Target& t)
{
    int lo = 0, hi = n.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (atOrAfter(n.key(mid), n.recnos[mid], t))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The entries in stored order: by key bytes, then record number. Keys are compared by their
// first eight bytes as one number before the rest is looked at.
std::vector<quint32> sortedOrder(const CdxKeyList& list)
{
    const size_t kl = size_t(list.keyLength);
    const char* base = list.keys.data();
    struct Item
    {
        quint64 head;
        quint32 index;
    };
    std::vector<Item> items(list.size());
    // A key shorter than eight bytes is filled with zero bits on the right. The first byte goes to
    // the highest place, so comparing the numbers gives the same order as memcmp: the two bytes
    // 'A', 'B' become 0x4142000000000000.
    const size_t headLen = std::min<size_t>(8, kl);
    for (size_t i = 0; i < items.size(); ++i) {
        quint64 h = 0;
        const uchar* k = reinterpret_cast<const uchar*>(base + i * kl);
        for (size_t b = 0; b < 8; ++b)
            h = (h << 8) | (b < headLen ? k[b] : 0);
        items[i] = {h, quint32(i)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads settle the order for keys of up to eight bytes. For longer ones the bytes
        // from the ninth on are compared, and after them the record number.
        if (kl > 8) {
            const int c = std::memcmp(base + a.index * kl + 8, base + b.index * kl + 8, kl - 8);
            if (c != 0)
                return c < 0;
        }
        return list.recnos[a.index] < list.recnos[b.index];
    });
    std::vector<quint32> order(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].index;
    return order;
}

// Tags of one index may take keys in threads of their own (CdxTag::insertMany): what they share
// of the index, its size, its pages on disk and their allocation, is used under this lock.
std::mutex& sharedIndexLock()
{
    static std::mutex m;
    return m;
}

// Whether the list can go in as it stands. Equal neighbours, even with the same record number,
// count as in order; insertSorted drops the repeats.
bool inOrder(const CdxKeyList& list)
{
    const size_t kl = size_t(list.keyLength);
    for (size_t i = 1; i < list.size(); ++i) {
        const int c = std::memcmp(list.keys.data() + (i - 1) * kl, list.keys.data() + i * kl, kl);
        if (c > 0 || (c == 0 && list.recnos[i - 1] > list.recnos[i]))
            return false;
    }
    return true;
}

// The order of a list that is already sorted: entry i stays at place i. It lets insertMany read
// sorted and unsorted lists the same way.
std::vector<quint32> identity(size_t n)
{
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

// Closes the gaps in place in one pass, and the remaining entries keep their order, so a sorted
// list stays sorted. kept never runs ahead of e, so an entry is not overwritten before it has been
// looked at.
void CdxKeyList::drop(const std::set<qint64>& gone)
{
    if (gone.empty())
        return;
    const size_t kl = size_t(keyLength);
    size_t kept = 0;
    for (size_t e = 0; e < size(); ++e) {
        if (gone.count(recnos[e]))
            continue;
        if (kept != e)
            std::memmove(keys.data() + kept * kl, keys.data() + e * kl, kl);
        recnos[kept++] = recnos[e];
    }
    keys.resize(kept * kl);
    recnos.resize(kept);
}

void CdxKeyList::sort()
{
    if (inOrder(*this))
        return;
    std::vector<quint32> order = sortedOrder(*this);
    // Entry i takes entry order[i]: each cycle of the permutation is followed in place, so the
    // keys are not copied whole once more.
    const size_t kl = size_t(keyLength);
    // Room for the one key a cycle pushes out first. With order 2, 0, 1: entry 0 is held, entry 2
    // moves to place 0, entry 1 to place 2, and the held entry 0 to place 1.
    std::vector<char> held(kl);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        std::memcpy(held.data(), keys.data() + i * kl, kl);
        const quint32 heldRec = recnos[i];
        size_t j = i;
        for (;;) {
            const size_t from = order[j];
            // Marking the place as its own source makes the outer loop skip it later. Without this
            // the same cycle would be run again from its next member and the entries shifted once
            // more.
            order[j] = quint32(j); // placed
            // The cycle has come back to its start, whose own bytes were overwritten in the first
            // move, so the last place is filled from the held copy.
            if (from == i) {
                std::memcpy(keys.data() + j * kl, held.data(), kl);
                recnos[j] = heldRec;
                break;
            }
            std::memcpy(keys.data() + j * kl, keys.data() + from * kl, kl);
            recnos[j] = recnos[from];
            j = from;
        }
    }
}

// Gives the decoded page at an offset, reading it at the first request. The node belongs to
// m_nodes and its address stays the same while other pages come and go, so paths may hold plain
// pointers until the page is unlinked, or dropCache or buildTree clears the map.
CdxNode* CdxTag::node(quint32 offset)
{
    auto it = m_nodes.find(offset);
    if (it != m_nodes.end())
        return it->second.get();
    std::lock_guard<std::mutex> shared(sharedIndexLock());
    // The file may have grown since we last looked: another user split pages. Only a page past
    // the file as it is now is a fault.
    if (offset >= 1024 && offset % CdxPage == 0 && qint64(offset) + CdxPage > m_index->m_fileSize)
        m_index->m_fileSize = std::max(m_index->m_fileSize, m_index->m_store.size());
    // Tree pages start at 1024 or later, lie on multiples of CdxPage and must fit whole within the
    // file. An offset read from a damaged page is stopped here, before it is used for reading.
    if (offset < 1024 || offset % CdxPage != 0 || qint64(offset) + CdxPage > m_index->m_fileSize)
        throw Error(err::CorruptIndex,
                    QStringLiteral("Indexový soubor je poškozen (tag %1 odkazuje mimo soubor).").arg(m_def.name));
    auto n = std::make_unique<CdxNode>();
    n->offset = offset;
    // The node goes into the map after decode has succeeded. If decode throws, the cache is as it
    // was and a later call reads the page again.
    decode(*n, m_index->readBytes(offset, CdxPage), m_def.keyLength, m_pad);
    CdxNode* p = n.get();
    m_nodes.emplace(offset, std::move(n));
    return p;
}

// Forgets the decoded pages, changed ones included, so their unwritten changes are lost. Node
// pointers and paths obtained earlier are dangling after this.
void CdxTag::dropCache()
{
    m_nodes.clear();
    m_dirty.clear();
}

// Counts keys once and keeps the result in the node. Insert and delete then adjust the kept counts
// along their path, so later questions about positions need not read the leaves again. The first
// call on an interior page loads the pages below it down to where a count is already known.
qint64 CdxTag::subtreeCount(CdxNode* n, int depth)
{
    if (n->count >= 0)
        return n->count;
    if (depth > MaxDepth)
        throw Error(err::CorruptIndex,
                    QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
    if (n->leaf)
        return n->count = n->size();
    qint64 total = 0;
    for (int i = 0; i < n->size(); ++i)
        total += subtreeCount(node(n->children[i]), depth + 1);
    return n->count = total;
}

// Goes from the root to the leaf where the target belongs and records the page and index at each
// level. The key of an interior entry is the last key of its child, so the first entry at or after
// the target names the right child. The leaf index is a lower bound and may equal the leaf's size;
// readers call normalizeForward or stepBackward before they use it.
CdxTag::Path CdxTag::descend(const Target& t)
{
    Path path;
    CdxNode* n = node(m_root);
    for (int depth = 0;; ++depth) {
        if (depth > MaxDepth)
            throw Error(err::CorruptIndex,
                        QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
        int i = lowerBound(*n, t);
        if (n->leaf) {
            path.push_back({n, i});
            return path;
        }
        if (n->size() == 0)
            throw Error(err::CorruptIndex,
                        QStringLiteral("Indexový soubor je poškozen (prázdný vnitřní uzel tagu %1).").arg(m_def.name));
        // The target lies past the last key of the tree. The last child is taken, so that an
        // insert finds the leaf to append to.
        if (i == n->size())
            i = n->size() - 1;
        path.push_back({n, i});
        n = node(n->children[i]);
    }
}

// Leaves the path alone if it already points at an entry. Otherwise it climbs to the nearest page
// with a further child and goes down that child's left edge. It returns false at the end of the
// tree.
bool CdxTag::normalizeForward(Path& path)
{
    // Move past the end of a leaf to the first entry of the next one.
    while (path.back().index >= path.back().node->size()) {
        // The neighbour is found through the parents in the path and not through n->right, because
        // the path must stay correct on each level for the steps, key updates and splits that
        // follow.
        int level = int(path.size()) - 2;
        while (level >= 0 && path[level].index + 1 >= path[level].node->size())
            --level;
        if (level < 0)
            return false;
        path.resize(level + 1);
        ++path[level].index;
        CdxNode* n = path[level].node;
        while (!n->leaf) {
            // In the first round path.back() is the page whose index was just advanced; after that
            // it is the page pushed in the round before, with index 0.
            n = node(n->children[path.back().index]);
            path.push_back({n, 0});
            checkDown(n, path.size());
        }
        // The new leaf may itself be empty, so the outer condition is tested again and the walk
        // goes on to the one after it.
        path.back().index = 0;
    }
    return true;
}

bool CdxTag::stepForward(Path& path)
{
    ++path.back().index;
    return normalizeForward(path);
}

// Mirror of stepForward. It also turns a lower bound into the last entry before the target, and it
// accepts a leaf index equal to the leaf's size. It returns false when there is nothing before the
// place.
bool CdxTag::stepBackward(Path& path)
{
    --path.back().index;
    while (path.back().index < 0) {
        int level = int(path.size()) - 2;
        while (level >= 0 && path[level].index == 0)
            --level;
        if (level < 0)
            return false;
        path.resize(level + 1);
        --path[level].index;
        CdxNode* n = path[level].node;
        while (!n->leaf) {
            n = node(n->children[path.back().index]);
            // An empty leaf gets index -1, which keeps the outer loop going to the leaf before it.
            path.push_back({n, n->size() - 1});
            checkDown(n, path.size());
        }
    }
    return true;
}

// A step down a walk: an interior page without entries or a path deeper than any tree can be
// only comes from a damaged file.
void CdxTag::checkDown(const CdxNode* n, size_t depth) const
{
    if (depth > MaxDepth)
        throw Error(err::CorruptIndex,
                    QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
    if (!n->leaf && n->size() == 0)
        throw Error(err::CorruptIndex,
                    QStringLiteral("Indexový soubor je poškozen (prázdný vnitřní uzel tagu %1).").arg(m_def.name));
}

// Copies the key, so the entry outlives the page it came from. A place outside the leaf, before
// its start or past its end, gives no entry.
std::optional<CdxEntry> CdxTag::entryAt(const Path& path) const
{
    const auto& s = path.back();
    if (s.index < 0 || s.index >= s.node->size())
        return std::nullopt;
    return CdxEntry{QByteArray(s.node->key(s.index), m_def.keyLength), s.node->recnos[s.index]};
}

// Another user may have been rewriting pages while we read them (a page past the end we knew,
// a page of the old tree beside one of the new): once more under the index lock, with the pages
// of this tag read afresh. A fault that stays is a real one.
template <class F>
auto CdxTag::guarded(F&& f) -> decltype(f())
{
    // Keys held back by insertLater go into the tree first; otherwise a read would not see them.
    settle();
    if (!m_index->m_lockedRead)
        return f();
    try {
        return f();
    } catch (const Error& e) {
        // The second try is made for a damaged-index error alone, and not while changes wait to be
        // written, since it rereads the tag's pages.
        if (e.number() != err::CorruptIndex || m_index->hasUnflushedChanges())
            throw;
    }
    std::optional<decltype(f())> result;
    m_index->m_lockedRead([&] {
        m_index->refreshTag(*this);
        // f runs a second time from its beginning, so it must build its result afresh and not rely
        // on what the first run left behind. An optional carries the result out because the locked
        // callback returns nothing.
        result.emplace(f());
    });
    return std::move(*result);
}

qint64 CdxTag::keyCount()
{
    return guarded([&]() -> qint64 { return subtreeCount(node(m_root), 0); });
}

std::optional<CdxEntry> CdxTag::first()
{
    return guarded([&]() -> std::optional<CdxEntry> {
        // Length 0 and record -1 come before whatever is stored, so the descent follows the left
        // edge of the tree.
        const Target t{"", 0, -1};
        Path p = descend(t);
        if (!normalizeForward(p))
            return std::nullopt;
        return entryAt(p);
    });
}

std::optional<CdxEntry> CdxTag::last()
{
    return guarded([&]() -> std::optional<CdxEntry> {
        Path path;
        CdxNode* n = node(m_root);
        while (!n->leaf) {
            if (n->size() == 0)
                return std::nullopt;
            path.push_back({n, n->size() - 1});
            n = node(n->children.back());
            if (path.size() > MaxDepth)
                throw Error(err::CorruptIndex,
                            QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
        }
        path.push_back({n, n->size() - 1});
        // An empty last leaf has index -1 here. stepBackward then looks for the entry in the
        // leaves before it, and an empty tree ends with no entry.
        if (n->size() == 0 && !stepBackward(path))
            return std::nullopt;
        return entryAt(path);
    });
}

// The target points into the bytes of key without copying them, so key must outlive it. Bytes
// beyond the tag's key length are ignored.
CdxTag::Target CdxTag::target(const QByteArray& key, qint64 recno) const
{
    return Target{key.constData(), int(std::min<qsizetype>(key.size(), m_def.keyLength)), recno};
}

std::optional<CdxEntry> CdxTag::next(const CdxEntry& from)
{
    return guarded([&]() -> std::optional<CdxEntry> {
        // Searches for the place just after `from`, so it works even if that entry has been
        // deleted meanwhile. The record number is widened before 1 is added: 0xFFFFFFFF becomes
        // 4294967296 instead of wrapping to 0.
        Path p = descend(target(from.key, qint64(from.recno) + 1));
        if (!normalizeForward(p))
            return std::nullopt;
        return entryAt(p);
    });
}

std::optional<CdxEntry> CdxTag::previous(const CdxEntry& from)
{
    return guarded([&]() -> std::optional<CdxEntry> {
        // The lower bound of `from` is the entry itself or, if it is gone, the one that followed
        // it. One step back gives the entry before it in both cases.
        Path p = descend(target(from.key, from.recno));
        if (!stepBackward(p))
            return std::nullopt;
        return entryAt(p);
    });
}

// A partial key stays short, so that comparisons cover just its own bytes. A full key is filled
// with m_pad up to the key length: with length 10, a 3-byte key gets 7 pad bytes. Both are cut if
// they are too long.
QByteArray CdxTag::wholeKey(const CdxSeekKey& k) const
{
    if (k.partial)
        return k.bytes.left(m_def.keyLength);
    QByteArray b = k.bytes.left(m_def.keyLength);
    if (b.size() < m_def.keyLength)
        b.append(m_def.keyLength - int(b.size()), m_pad);
    return b;
}

CdxSeekResult CdxTag::seek(const CdxSeekKey& k)
{
    return guarded([&]() -> CdxSeekResult {
        const QByteArray b = wholeKey(k);
        // Record -1 sorts before every unsigned record number, so the place found is the first
        // entry with this key.
        Path p = descend(target(b, -1));
        CdxSeekResult r;
        if (!normalizeForward(p))
            return r;
        // Without a match the result still carries the next higher entry, with found left false.
        // Callers must test found before they treat the entry as a hit.
        r.entry = entryAt(p);
        r.found = r.entry && std::memcmp(r.entry->key.constData(), b.constData(), b.size()) == 0;
        return r;
    });
}

std::optional<CdxEntry> CdxTag::seekLast(const CdxSeekKey& k)
{
    return guarded([&]() -> std::optional<CdxEntry> {
        const QByteArray b = wholeKey(k);
        // 2^32 is larger than a 32-bit record number can be, so the lower bound falls behind the
        // last entry with this key and one step back reaches it. Whether the key matches is not
        // tested here: if it is missing, the entry before its place comes back.
        Path p = descend(target(b, qint64(1) << 32));
        if (!stepBackward(p))
            return std::nullopt;
        return entryAt(p);
    });
}

// The target names key and record, so the entry is either exactly at the lower bound or not
// stored. normalizeForward is needed because that bound can be the end of a leaf.
bool CdxTag::contains(const CdxEntry& e)
{
    return guarded([&]() -> bool {
        Path p = descend(target(e.key, e.recno));
        if (!normalizeForward(p))
            return false;
        const auto got = entryAt(p);
        return got && *got == e;
    });
}

// Number of entries before e, counted from 0; e itself need not be stored. The subtrees left of
// the path are added up on each level, then the index in the leaf. With 30 and 28 entries in the
// two children before the path's and leaf index 4, the result is 62.
qint64 CdxTag::position(const CdxEntry& e)
{
    return guarded([&]() -> qint64 {
        Path p = descend(target(e.key, e.recno));
        qint64 pos = 0;
        for (size_t level = 0; level + 1 < p.size(); ++level) {
            CdxNode* n = p[level].node;
            for (int j = 0; j < p[level].index; ++j)
                pos += subtreeCount(node(n->children[j]), 0);
        }
        return pos + p.back().index;
    });
}

// Reverse of position(): each subtree that lies wholly before the wanted entry is subtracted. For
// position 62 and children of 30, 28 and 40 entries, 62 becomes 32, then 4, and the third child is
// entered with 4. A position below 0 or past the end gives no entry.
std::optional<CdxEntry> CdxTag::at(qint64 position)
{
    return guarded([&]() -> std::optional<CdxEntry> {
        if (position < 0)
            return std::nullopt;
        CdxNode* n = node(m_root);
        for (int depth = 0; !n->leaf; ++depth) {
            if (depth > MaxDepth)
                throw Error(err::CorruptIndex,
                            QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
            CdxNode* down = nullptr;
            for (int j = 0; j < n->size() && !down; ++j) {
                CdxNode* c = node(n->children[j]);
                const qint64 cnt = subtreeCount(c, 0);
                if (position < cnt)
                    down = c;
                else
                    position -= cnt;
            }
            if (!down)
                return std::nullopt;
            n = down;
        }
        if (position >= n->size())
            return std::nullopt;
        return CdxEntry{QByteArray(n->key(int(position)), m_def.keyLength), n->recnos[size_t(position)]};
    });
}

std::vector<CdxEntry> CdxTag::entries()
{
    return guarded([&]() -> std::vector<CdxEntry> {
        std::vector<CdxEntry> out;
        Path p = descend(Target{"", 0, -1});
        if (!normalizeForward(p))
            return out;
        // No page holds more than one entry per byte of its leaf area: a walk that yields more
        // keys than the file has room for goes round pages a damaged tree names several times.
        const qint64 room = m_index->m_fileSize / CdxPage * CdxLeafArea;
        do {
            if (qint64(out.size()) >= room)
                throw Error(err::CorruptIndex,
                            QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
            out.push_back(*entryAt(p));
        } while (stepForward(p));
        return out;
    });
}

// Hands the entries to visit one by one until it returns false or the tree ends. Both directions
// start with `from` itself if it is stored, otherwise with its neighbour in the walk's direction.
// The key pointer leads into the page and has no terminator, so visit must copy what it wants to
// keep.
void CdxTag::walk(const CdxEntry* from, bool backwards, const std::function<bool(const char*, quint32)>& visit,
                  const std::function<void()>& restart)
{
    guarded([&]() -> bool {
        // guarded may run the walk again from the start after entries have already been visited.
        // restart lets the caller throw away what it gathered in the first try.
        if (restart)
            restart();
        Path p;
        if (!backwards) {
            p = descend(from ? target(from->key, from->recno) : Target{"", 0, -1});
            if (!normalizeForward(p))
                return true;
        } else {
            const QByteArray end(m_def.keyLength, '\xff');
            // Aims one place past `from`, so that the step back lands on it. Without `from`, a key
            // of 0xFF bytes with record 2^32 lies behind every entry there can be.
            p = descend(from ? target(from->key, qint64(from->recno) + 1)
                             : Target{end.constData(), m_def.keyLength, qint64(1) << 32});
            if (!stepBackward(p))
                return true;
        }
        // As in entries(): a walk longer than the file has room for goes round a damaged tree.
        const qint64 room = m_index->m_fileSize / CdxPage * CdxLeafArea;
        for (qint64 seen = 0;; ++seen) {
            if (seen >= room)
                throw Error(err::CorruptIndex,
                            QStringLiteral("Indexový soubor je poškozen (strom tagu %1 se zacyklil).").arg(m_def.name));
            const PathStep& s = p.back();
            if (!visit(s.node->key(s.index), s.node->recnos[size_t(s.index)]))
                return true;
            if (!(backwards ? stepBackward(p) : stepForward(p)))
                return true;
        }
    });
}

// Checks the tree level by level from the root and gathers faults as messages instead of throwing.
// It compares sibling links, leaf depth, the order within and between pages, and the parent keys.
// The limit of 20 is tested between levels, so the list can grow longer than that.
QStringList CdxTag::verifyStructure()
{
    settle();
    QStringList faults;
    const QString name = m_def.name;
    // Strict order: two entries with the same key and the same record number are reported as out
    // of order.
    auto less = [&](const char* a, quint32 ra, const char* b, quint32 rb) {
        const int c = std::memcmp(a, b, m_def.keyLength);
        return c < 0 || (c == 0 && ra < rb);
    };
    std::vector<CdxNode*> level;
    std::set<quint32> seen;
    try {
        level.push_back(node(m_root));
        seen.insert(m_root);
        for (int depth = 0; !level.empty() && faults.size() < 20; ++depth) {
            if (depth > MaxDepth) {
                faults << QStringLiteral("Tag %1: strom je příliš hluboký.").arg(name);
                break;
            }
            const bool leaves = level.front()->leaf;
            std::vector<CdxNode*> below;
            for (size_t i = 0; i < level.size(); ++i) {
                CdxNode* n = level[i];
                if (n->leaf != leaves)
                    faults << QStringLiteral("Tag %1: listy v různé hloubce (stránka %2).").arg(name).arg(n->offset);
                // The expected neighbours are those on the same level in tree order, also across
                // different parents. The outermost pages must have CdxNone on their outer side.
                const quint32 wantLeft = i ? level[i - 1]->offset : CdxNone;
                const quint32 wantRight = i + 1 < level.size() ? level[i + 1]->offset : CdxNone;
                if (n->left != wantLeft || n->right != wantRight)
                    faults << QStringLiteral("Tag %1: chybné odkazy na sousední stránky (stránka %2).")
                                  .arg(name)
                                  .arg(n->offset);
                // An empty page is allowed in one case, as the single leaf of an empty tag.
                if (n->size() == 0 && (depth > 0 || !n->leaf))
                    faults << QStringLiteral("Tag %1: prázdná stránka %2.").arg(name).arg(n->offset);
                for (int j = 1; j < n->size(); ++j)
                    if (!less(n->key(j - 1), n->recnos[j - 1], n->key(j), n->recnos[j])) {
                        faults << QStringLiteral("Tag %1: klíče stránky %2 nejsou v pořadí.").arg(name).arg(n->offset);
                        break;
                    }
                if (i > 0 && n->size() && level[i - 1]->size()) {
                    CdxNode* p = level[i - 1];
                    if (!less(p->key(p->size() - 1), p->recnos.back(), n->key(0), n->recnos[0]))
                        faults << QStringLiteral("Tag %1: klíče stránek %2 a %3 nejsou v pořadí.")
                                      .arg(name)
                                      .arg(p->offset)
                                      .arg(n->offset);
                }
                if (n->leaf)
                    continue;
                for (int j = 0; j < n->size(); ++j) {
                    // Stops the whole check at the first page met twice, since following it again
                    // could go round in a circle.
                    if (!seen.insert(n->children[j]).second) {
                        faults
                            << QStringLiteral("Tag %1: stránka %2 je ve stromu dvakrát.").arg(name).arg(n->children[j]);
                        return faults;
                    }
                    CdxNode* c = node(n->children[j]);
                    // Descents choose a child by this key, so it must equal the child's last entry
                    // in both key and record number.
                    if (c->size() && (std::memcmp(c->key(c->size() - 1), n->key(j), m_def.keyLength) != 0 ||
                                      c->recnos.back() != n->recnos[j]))
                        faults << QStringLiteral("Tag %1: vnitřní klíč stránky %2 není posledním klíčem stránky %3.")
                                      .arg(name)
                                      .arg(n->offset)
                                      .arg(c->offset);
                    below.push_back(c);
                }
            }
            level = std::move(below);
        }
    } catch (const Error& e) {
        faults << QStringLiteral("Tag %1: %2").arg(name, e.message());
    }
    return faults;
}

// --- changes ------------------------------------------------------------------------------------

void CdxTag::touch(CdxNode* n)
{
    if (!n->dirty)
        m_dirty.push_back(n->offset);
    n->dirty = true;
    m_changed = true;
}

// Carries the last entry of path[level] into the pages above. It stops where the parent already
// holds that entry, or where the changed entry is not the parent's last, because then the parent's
// own greatest key is the same as before.
void CdxTag::updateMax(Path& path, int level)
{
    CdxNode* child = path[level].node;
    for (int lv = level; lv > 0; --lv) {
        // An empty page has no last entry to pass up. rebalance takes its entry out of the parent
        // instead.
        if (child->size() == 0)
            return;
        CdxNode* parent = path[lv - 1].node;
        const int pi = path[lv - 1].index;
        const int last = child->size() - 1;
        if (std::memcmp(parent->key(pi), child->key(last), m_def.keyLength) == 0 &&
            parent->recnos[pi] == child->recnos[last])
            return;
        parent->setEntry(pi, child->key(last), child->recnos[last]);
        touch(parent);
        if (pi != parent->size() - 1)
            return;
        child = parent;
    }
}

// Adding an entry that is already stored changes nothing. The key must have the exact length, and
// the tag's uniqueness is not tested here.
void CdxTag::insert(const CdxEntry& e)
{
    m_index->requireWritable();
    if (e.key.size() != m_def.keyLength)
        throw Error(err::CorruptIndex, QStringLiteral("Klíč pro tag %1 má chybnou délku.").arg(m_def.name));
    settle();
    Path path = descend(target(e.key, e.recno));
    auto& s = path.back();
    if (s.index < s.node->size() && s.node->recnos[s.index] == e.recno &&
        std::memcmp(s.node->key(s.index), e.key.constData(), m_def.keyLength) == 0)
        return;
    placeInLeaf(path, e.key.constData(), e.recno);
}

// Puts the entry at the place the path points to, which must be its lower bound, and splits pages
// from the leaf upwards as long as they overflow. It returns false after a split, when the path
// must not be used again. With maxLater the parents' keys may be left behind, and the caller then
// owes them an updateMax.
bool CdxTag::placeInLeaf(Path& path, const char* key, quint32 recno, bool* maxLater)
{
    auto& s = path.back();
    // Must be taken before insertAt, because noteInsert works out the new count from the old one.
    const int before = leafStored(*s.node, m_pad);
    s.node->insertAt(s.index, key, recno);
    noteInsert(*s.node, s.index, before, m_pad);
    touch(s.node);
    // Pages on the path gain one entry in their subtree. A count of -1 stays, as it has yet to be
    // counted.
    for (auto& step : path)
        if (step.node->count >= 0)
            ++step.node->count;
    const bool atEnd = s.index == s.node->size() - 1;
    if (atEnd && maxLater)
        *maxLater = true;
    else if (atEnd)
        updateMax(path, int(path.size()) - 1);
    // The path now points just behind the new entry, where the next one of a rising run belongs.
    ++s.index;
    bool kept = true;
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        CdxNode& n = *path[level].node;
        if (n.leaf ? leafFits(n, m_pad) : fits(n, m_pad))
            break;
        // A delayed last key has to go up while the leaf still ends with it. split shortens the
        // leaf and renews the direct parent alone, so the pages higher up would keep an old key.
        if (maxLater && *maxLater) {
            updateMax(path, int(path.size()) - 1);
            *maxLater = false;
        }
        split(path, level, atEnd);
        kept = false;
    }
    return kept;
}

// Whether an entry next to the place `path` points at (before it, or at it) has this key.
bool CdxTag::keyAround(const Path& path, const char* key)
{
    const int kl = m_def.keyLength;
    // Works on copies, so the caller's path still points at the insert place. With the path at the
    // lower bound of key and record, an equal key with a lower record sits just before it and one
    // with a higher record sits at it, possibly in a neighbouring leaf.
    Path before = path;
    if (stepBackward(before)) {
        const auto& s = before.back();
        if (std::memcmp(s.node->key(s.index), key, kl) == 0)
            return true;
    }
    Path at = path;
    if (normalizeForward(at)) {
        const auto& s = at.back();
        if (std::memcmp(s.node->key(s.index), key, kl) == 0)
            return true;
    }
    return false;
}

std::optional<CdxEntry> CdxTag::insertMany(const CdxKeyList& entries, Duplicates rule)
{
    m_index->requireWritable();
    if (entries.keyLength != m_def.keyLength)
        throw Error(err::CorruptIndex, QStringLiteral("Klíč pro tag %1 má chybnou délku.").arg(m_def.name));
    settle();
    const int kl = m_def.keyLength;
    // The list itself is not rearranged; the entries are read through an order of indexes. It must
    // stay unchanged until the call returns, as the tree code gets pointers into its keys.
    const std::vector<quint32> order = inOrder(entries) ? identity(entries.size()) : sortedOrder(entries);
    size_t at = 0;
    return insertSorted(
        [&](const char*& k, quint32& rec) {
            if (at == order.size())
                return false;
            k = entries.keys.data() + size_t(order[at]) * kl;
            rec = entries.recnos[order[at++]];
            return true;
        },
        rule);
}

// Each part must already be sorted by key and record number, because just the parts' heads are
// compared. Parts A, D and B, C go in as A, B, C, D. An empty part is accepted whatever its key
// length.
std::optional<CdxEntry> CdxTag::insertMany(const std::vector<const CdxKeyList*>& parts, Duplicates rule)
{
    m_index->requireWritable();
    for (const CdxKeyList* p : parts)
        if (p->keyLength != m_def.keyLength && p->size())
            throw Error(err::CorruptIndex, QStringLiteral("Klíč pro tag %1 má chybnou délku.").arg(m_def.name));
    settle();
    // The parts are merged as they go in, smallest head first.
    const size_t kl = size_t(m_def.keyLength);
    struct Head
    {
        const CdxKeyList* list;
        size_t at;
    };
    // priority_queue gives out its greatest element, so the comparison is turned round to bring
    // the smallest entry to the top.
    auto later = [kl](const Head& a, const Head& b) {
        const int c = std::memcmp(a.list->keys.data() + a.at * kl, b.list->keys.data() + b.at * kl, kl);
        return c != 0 ? c > 0 : a.list->recnos[a.at] > b.list->recnos[b.at];
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    for (const CdxKeyList* p : parts)
        if (p->size())
            heads.push({p, 0});
    return insertSorted(
        [&](const char*& k, quint32& rec) {
            if (heads.empty())
                return false;
            Head h = heads.top();
            heads.pop();
            k = h.list->keys.data() + h.at * kl;
            rec = h.list->recnos[h.at];
            // The part goes back into the heap with its next entry as head. k still points into
            // the part's keys, which do not move.
            if (++h.at < h.list->size())
                heads.push(h);
            return true;
        },
        rule);
}

// Takes entries in rising order and stays in one leaf as long as they belong there, which saves a
// descent for each. The key pointers from next must remain valid after later calls, since prevKey
// keeps one. With Refuse it returns the first entry whose key is taken; the entries put in before
// it stay in the tree.
std::optional<CdxEntry> CdxTag::insertSorted(const std::function<bool(const char*&, quint32&)>& next, Duplicates rule)
{
    const int kl = m_def.keyLength;
    Path path;
    bool placed = false; // `path` leads to the leaf the last entry went into
    const char* prevKey = nullptr;
    quint32 prevRec = 0;
    const char* k = nullptr;
    quint32 rec = 0;
    // Entries that go one after another to the end of a leaf put its last key into the pages
    // above once, when the run leaves the leaf, and not at each entry.
    bool maxLater = false;
    auto settleMax = [&] {
        if (maxLater)
            updateMax(path, int(path.size()) - 1);
        maxLater = false;
    };
    while (next(k, rec)) {
        // Repeats within the input are settled before the tree is looked at. As the input is
        // sorted, the first entry of a key has its lowest record number, which is the one
        // Duplicates::First keeps.
        const bool sameKey = prevKey && std::memcmp(prevKey, k, kl) == 0;
        if (sameKey && rec == prevRec)
            continue;
        if (sameKey && rule == Duplicates::Refuse) {
            settleMax();
            return CdxEntry{QByteArray(k, kl), rec};
        }
        if (sameKey && rule == Duplicates::First)
            continue;
        prevKey = k;
        prevRec = rec;
        const Target t{k, kl, qint64(rec)};
        // The leaf of the entry before still takes this one while the entry is not past its
        // last key, or when it is the last leaf of the tree.
        if (placed) {
            CdxNode* leaf = path.back().node;
            const bool inLeaf = leaf->right == CdxNone ||
                                (leaf->size() > 0 && atOrAfter(leaf->key(leaf->size() - 1), leaf->recnos.back(), t));
            if (inLeaf) {
                int i = path.back().index;
                if (leaf->size() == 0 || !atOrAfter(leaf->key(leaf->size() - 1), leaf->recnos.back(), t)) {
                    i = leaf->size();
                } else {
                    // Input rises, so the new entry cannot belong before the place of the last
                    // one, and the search covers just the rest of the leaf.
                    int lo = std::min(i, leaf->size()), hi = leaf->size();
                    while (lo < hi) {
                        const int mid = (lo + hi) / 2;
                        if (atOrAfter(leaf->key(mid), leaf->recnos[mid], t))
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    i = lo;
                }
                path.back().index = i;
            } else {
                placed = false;
            }
        }
        if (!placed) {
            // The old path is about to be replaced, and descend chooses children by the parents'
            // keys, so a delayed last key has to be written first.
            settleMax();
            path = descend(t);
        }
        placed = true;
        auto& s = path.back();
        if (s.index < s.node->size() && s.node->recnos[s.index] == rec && std::memcmp(s.node->key(s.index), k, kl) == 0)
            continue;
        if (rule != Duplicates::Keep)
            settleMax();
        if (rule != Duplicates::Keep && keyAround(path, k)) {
            if (rule == Duplicates::Refuse)
                return CdxEntry{QByteArray(k, kl), rec};
            // A unique tag keeps the lowest record of a key: a stored higher one gives way.
            const CdxSeekResult r = seek(CdxSeekKey{QByteArray(k, kl), false});
            // With record 9 stored and 4 coming in, 9 is removed and 4 takes its place; with 4
            // stored, an incoming 9 is skipped.
            if (!r.entry || r.entry->recno < rec)
                continue;
            remove(*r.entry);
            insert(CdxEntry{QByteArray(k, kl), rec});
            // remove and insert went by paths of their own and may have merged or split pages, so
            // this path can no longer be relied on.
            placed = false;
            continue;
        }
        if (!placeInLeaf(path, k, rec, rule == Duplicates::Keep ? &maxLater : nullptr))
            placed = false; // the path no longer leads where it did
    }
    settleMax();
    return std::nullopt;
}

// The held-back keys of a unique or candidate tag are found again through an open hash table of
// their places in m_later (place + 1, 0 = free), kept at most half full.
static size_t keyHash(const char* key, int length)
{
    quint64 h = 14695981039346656037ull;
    for (int i = 0; i < length; ++i)
        h = (h ^ uchar(key[i])) * 1099511628211ull;
    // The slot is taken from the low bits through a mask, so higher bits are mixed into them.
    return size_t(h ^ (h >> 29));
}

// Holds an entry back in m_later until settle() puts the gathered ones into the tree in one run.
// For a unique or candidate tag it also keeps the held keys searchable for keyHeldByOther.
void CdxTag::insertLater(const char* key, quint32 recno)
{
    m_later.keyLength = m_def.keyLength;
    m_later.keys.insert(m_later.keys.end(), key, key + m_def.keyLength);
    m_later.recnos.push_back(recno);
    if (!m_def.unique && !m_def.candidate)
        return;
    const size_t kl = size_t(m_def.keyLength);
    // Keys that come in rising order (rows appended in key order) are found by their order alone;
    // the hash table is made the first time one does not.
    if (m_laterSlots.empty()) {
        // The new entry is already in the list, so its predecessor is at n - 2. Equal keys do not
        // count as rising, so while there is no table no key is held twice.
        const size_t n = m_later.size();
        if (n < 2 || std::memcmp(m_later.keys.data() + (n - 2) * kl, key, kl) < 0)
            return;
    }
    auto place = [&](quint32 at) {
        // The size is a power of two, which lets the mask stand in for a division. With at least
        // half the slots free, the search for a 0 comes to an end.
        const size_t mask = m_laterSlots.size() - 1;
        size_t i = keyHash(m_later.keys.data() + size_t(at) * kl, m_def.keyLength) & mask;
        while (m_laterSlots[i] != 0)
            i = (i + 1) & mask;
        m_laterSlots[i] = at + 1;
    };
    // Growing moves the slots, so the held keys are all placed again. The 33rd key no longer fits
    // 64 slots (66 > 64) and the table goes to 128; a first table made for 40 keys starts at 128
    // as well.
    if (m_later.size() * 2 > m_laterSlots.size()) {
        size_t room = std::max<size_t>(64, m_laterSlots.size() * 2);
        while (room < m_later.size() * 2)
            room *= 2;
        m_laterSlots.assign(room, 0);
        for (quint32 at = 0; at < quint32(m_later.size()); ++at)
            place(at);
    } else {
        place(quint32(m_later.size() - 1));
    }
}

void CdxTag::settle()
{
    if (m_laterSource) {
        m_later.keyLength = m_def.keyLength;
        m_laterSource(m_later);
    }
    if (m_later.size() == 0)
        return;
    // The list is emptied before insertMany runs, because insertMany calls settle() itself and
    // would otherwise meet the same keys again.
    CdxKeyList later = std::move(m_later);
    m_later = CdxKeyList(m_def.keyLength);
    // The slots hold places in the list just moved away. Clearing them also returns insertLater to
    // its search by rising order.
    m_laterSlots.clear();
    // A candidate's keys were checked as they were held back.
    insertMany(later, m_def.unique && !m_def.candidate ? Duplicates::First : Duplicates::Keep);
}

// Whether a record other than recno holds this key, either among the held-back entries or in the
// tree. For unique and candidate tags the answer comes without putting the held-back keys into the
// tree.
bool CdxTag::keyHeldByOther(const QByteArray& key, quint32 recno)
{
    // insertLater builds nothing to search by for these tags, so their held-back keys go into the
    // tree first.
    if (!m_def.unique && !m_def.candidate)
        settle();
    const size_t kl = size_t(m_def.keyLength);
    if (m_laterSlots.empty() && m_later.size() > 0 && key.size() == m_def.keyLength) {
        // Held back in rising order (see insertLater): a key past the last is not there, any other
        // is found by a binary search.
        const bool past = std::memcmp(m_later.keys.data() + (m_later.size() - 1) * kl, key.constData(), kl) < 0;
        size_t lo = past ? m_later.size() : 0, hi = m_later.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (std::memcmp(m_later.keys.data() + mid * kl, key.constData(), kl) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < m_later.size() && m_later.recnos[lo] != recno &&
            std::memcmp(m_later.keys.data() + lo * kl, key.constData(), kl) == 0)
            return true;
    }
    if (!m_laterSlots.empty() && key.size() == m_def.keyLength) {
        const size_t mask = m_laterSlots.size() - 1;
        for (size_t i = keyHash(key.constData(), m_def.keyLength) & mask; m_laterSlots[i] != 0; i = (i + 1) & mask) {
            const quint32 at = m_laterSlots[i] - 1;
            // A match with the caller's own record does not end the search, since the same key may
            // be held for another record further along.
            if (m_later.recnos[at] != recno && std::memcmp(m_later.keys.data() + at * kl, key.constData(), kl) == 0)
                return true;
        }
    }
    // The stored entries, the held-back ones left where they are; a key past the last one (what
    // the root's last entry holds) is not among them.
    if (key.size() == m_def.keyLength) {
        const CdxNode* root = node(m_root);
        if (root->size() == 0 || std::memcmp(root->key(root->size() - 1), key.constData(), kl) < 0)
            return false;
    }
    // seek and next begin with settle(), which would put the held-back keys into the tree. They
    // are set aside for that time, and PutBack returns them on each way out, exceptions included.
    // m_laterSlots stays valid because the places do not change.
    CdxKeyList later = std::move(m_later);
    m_later = CdxKeyList(m_def.keyLength);
    struct PutBack
    {
        CdxTag& t;
        CdxKeyList& l;
        ~PutBack() { t.m_later = std::move(l); }
    } putBack{*this, later};
    CdxSeekResult r = seek(CdxSeekKey{key, false});
    std::optional<CdxEntry> e = r.found ? r.entry : std::nullopt;
    while (e && e->key == key) {
        if (e->recno != recno)
            return true;
        e = next(*e);
    }
    return false;
}

// Moves the entries from k on into a new right neighbour, then enters both halves in the parent or
// in a new root. The path is not adjusted, so after this it may lead to the wrong half.
void CdxTag::split(Path& path, int level, bool appending)
{
    CdxNode* n = path[level].node;
    const int size = n->size();
    int k;
    if (appending && n->right == CdxNone && size > 1) {
        k = size - 1; // keys that arrive in order fill pages completely
    } else {
        k = size / 2;
        // Leaf entries differ in size because of shared beginnings and trailing pad, so halving by
        // number can leave a side too large. The cut then moves entry by entry, with at least one
        // left on each side.
        if (n->leaf) {
            while (k > 1 && leafUsed(*n, 0, k, m_pad) > CdxLeafArea)
                --k;
            while (k < size - 1 && leafUsed(*n, k, size, m_pad) > CdxLeafArea)
                ++k;
        }
    }
    auto fresh = std::make_unique<CdxNode>();
    CdxNode* r = fresh.get();
    {
        // Held for the allocation alone: node() below takes the same lock to load a page, and
        // holding it there would block the thread for good.
        std::lock_guard<std::mutex> shared(sharedIndexLock());
        r->offset = m_index->allocatePage();
    }
    r->leaf = n->leaf;
    r->keyLen = n->keyLen;
    r->keys.assign(n->keys.begin() + size_t(k) * m_def.keyLength, n->keys.end());
    r->recnos.assign(n->recnos.begin() + k, n->recnos.end());
    if (!n->leaf)
        r->children.assign(n->children.begin() + k, n->children.end());
    n->keys.resize(size_t(k) * m_def.keyLength);
    n->recnos.resize(k);
    if (!n->leaf)
        n->children.resize(k);
    r->right = n->right;
    r->left = n->offset;
    // The page that followed n must now point back to the new page, or the links of the level no
    // longer agree in both directions.
    if (n->right != CdxNone) {
        CdxNode* rr = node(n->right);
        rr->left = r->offset;
        touch(rr);
    }
    n->right = r->offset;
    // n->count covers both halves at this point, so the part that moved is subtracted. An unknown
    // count stays unknown for both.
    if (n->count >= 0) {
        if (r->leaf)
            r->count = r->size();
        else
            r->count = subtreeCount(r, 0);
        n->count -= r->count;
    }
    touch(n);
    touch(r);
    m_nodes.emplace(r->offset, std::move(fresh));

    // The root has no parent to take a second entry, so a new root with the two halves is put
    // above it. This is how the tree gains a level here.
    if (level == 0) {
        auto top = std::make_unique<CdxNode>();
        CdxNode* p = top.get();
        {
            std::lock_guard<std::mutex> shared(sharedIndexLock());
            p->offset = m_index->allocatePage();
        }
        p->leaf = false;
        p->root = true;
        p->keyLen = m_def.keyLength;
        p->insertAt(0, n->key(n->size() - 1), n->recnos.back(), n->offset);
        p->insertAt(1, r->key(r->size() - 1), r->recnos.back(), r->offset);
        if (n->count >= 0 && r->count >= 0)
            p->count = n->count + r->count;
        n->root = false;
        m_root = p->offset;
        m_headerDirty = true;
        touch(p);
        m_nodes.emplace(p->offset, std::move(top));
        return;
    }
    CdxNode* parent = path[level - 1].node;
    const int pi = path[level - 1].index;
    // The entry for n held the last key of the whole page. If n had keys 1 to 9 and keeps 1 to 4,
    // its entry becomes 4, and a new one with key 9 follows for the right page.
    parent->setEntry(pi, n->key(n->size() - 1), n->recnos.back());
    parent->insertAt(pi + 1, r->key(r->size() - 1), r->recnos.back(), r->offset);
    touch(parent);
}

// Returns false if the entry is not stored. A key shorter than the tag's is compared over its own
// bytes alone.
bool CdxTag::remove(const CdxEntry& e)
{
    m_index->requireWritable();
    settle();
    Path path = descend(target(e.key, e.recno));
    if (!normalizeForward(path))
        return false;
    auto& s = path.back();
    if (s.node->recnos[s.index] != e.recno ||
        std::memcmp(s.node->key(s.index), e.key.constData(), std::min<qsizetype>(m_def.keyLength, e.key.size())) != 0)
        return false;
    // Has to be read before the erase, which shifts the entries. If the leaf lost its last one,
    // the pages above must take over the new last key before rebalance merges anything.
    const bool wasLast = s.index == s.node->size() - 1;
    s.node->eraseAt(s.index);
    touch(s.node);
    for (auto& step : path)
        if (step.node->count >= 0)
            --step.node->count;
    if (wasLast)
        updateMax(path, int(path.size()) - 1);
    rebalance(path, int(path.size()) - 1);
    return true;
}

// Takes a page out of its level's chain, frees it and destroys the node, so n is dangling after
// the call. The parent's entry is left to the caller.
void CdxTag::unlink(CdxNode* n)
{
    if (n->left != CdxNone) {
        CdxNode* l = node(n->left);
        l->right = n->right;
        touch(l);
    }
    if (n->right != CdxNone) {
        CdxNode* r = node(n->right);
        r->left = n->left;
        touch(r);
    }
    {
        std::lock_guard<std::mutex> shared(sharedIndexLock());
        m_index->freePage(n->offset);
    }
    m_nodes.erase(n->offset);
}

// Repairs the tree upwards after a delete: empty pages go, thin ones are merged with a neighbour,
// and a root left with one child is dropped. On the way up the pages below the current level may
// already be destroyed, so just the path entries from this level up are used.
void CdxTag::rebalance(Path& path, int level)
{
    CdxNode* n = path[level].node;
    if (level == 0) {
        // A root with one child hands the root over to it.
        while (!n->leaf && n->size() == 1) {
            CdxNode* child = node(n->children[0]);
            child->root = true;
            touch(child);
            m_root = child->offset;
            m_headerDirty = true;
            {
                std::lock_guard<std::mutex> shared(sharedIndexLock());
                m_index->freePage(n->offset);
            }
            m_nodes.erase(n->offset);
            n = child;
        }
        // Nothing is left below, so the root becomes the empty leaf that stands for a tag without
        // entries.
        if (!n->leaf && n->size() == 0) {
            n->leaf = true;
            n->count = 0;
            touch(n);
        }
        return;
    }
    CdxNode* parent = path[level - 1].node;
    const int pi = path[level - 1].index;
    if (n->size() == 0) {
        unlink(n);
        const bool wasLast = pi == parent->size() - 1;
        parent->eraseAt(pi);
        touch(parent);
        // When the parent lost its last entry, its greatest key changed, and the pages above it
        // must follow.
        if (wasLast && parent->size() > 0) {
            path[level - 1].index = parent->size() - 1;
            updateMax(path, level - 1);
        }
        rebalance(path, level - 1);
        return;
    }
    // The limits are a third of a page: 488 / 3 = 162 bytes for a leaf. With 10-byte keys an
    // interior page holds 500 / 18 = 27 entries, so fewer than 9 count as thin.
    const bool underfull =
        n->leaf ? leafUsed(*n, 0, n->size(), m_pad) < CdxLeafArea / 3 : n->size() < branchCapacity(m_def.keyLength) / 3;
    // The merge partner must be under the same parent. Without one the page stays as it is, but a
    // root with this single child is still handed over.
    if (!underfull || parent->size() < 2) {
        if (level - 1 == 0)
            rebalance(path, 0);
        return;
    }
    // li is the left page of the pair: n with its right neighbour or, if n is the last child, the
    // left neighbour with n.
    const int li = pi + 1 < parent->size() ? pi : pi - 1;
    CdxNode* l = node(parent->children[li]);
    CdxNode* r = node(parent->children[li + 1]);
    // The right page's entries are appended as a trial. If the result does not fit, l is cut back
    // to this size, and since r was not altered the tree is as before.
    const size_t keep = l->recnos.size();
    l->keys.insert(l->keys.end(), r->keys.begin(), r->keys.end());
    l->recnos.insert(l->recnos.end(), r->recnos.begin(), r->recnos.end());
    if (!l->leaf)
        l->children.insert(l->children.end(), r->children.begin(), r->children.end());
    if (!fits(*l, m_pad)) {
        l->keys.resize(keep * m_def.keyLength);
        l->recnos.resize(keep);
        if (!l->leaf)
            l->children.resize(keep);
        return;
    }
    l->count = (l->count >= 0 && r->count >= 0) ? l->count + r->count : -1;
    touch(l);
    // The joined page ends with the right page's last entry, so its parent entry takes that key
    // and keeps the left child. The parent's greatest key is unchanged, so the pages above it need
    // no update.
    parent->setEntry(li, parent->key(li + 1), parent->recnos[li + 1]);
    parent->eraseAt(li + 1);
    touch(parent);
    // Destroys r, which may be n itself; after this the code goes on with the parent's level
    // alone.
    unlink(r);
    path[level - 1].index = li;
    rebalance(path, level - 1);
}

// --- bulk build ---------------------------------------------------------------------------------

std::vector<CdxNode*> CdxTag::buildTree(CdxKeyList& list, const std::function<quint32()>& allocate)
{
    const int kl = m_def.keyLength;
    const std::vector<quint32> order = sortedOrder(list);
    const char* base = list.keys.data();
    m_nodes.clear();
    m_dirty.clear();
    std::vector<CdxNode*> made;
    auto newNode = [&](bool leaf) {
        auto n = std::make_unique<CdxNode>();
        n->leaf = leaf;
        n->keyLen = kl;
        n->offset = allocate();
        n->dirty = true;
        m_dirty.push_back(n->offset);
        CdxNode* p = n.get();
        m_nodes.emplace(p->offset, std::move(n));
        made.push_back(p);
        return p;
    };
    std::vector<CdxNode*> level;
    CdxNode* cur = newNode(true);
    level.push_back(cur);
    int stored = 0;
    quint32 maxRec = 0;
    const char* prevKey = nullptr;
    quint32 prevRec = 0;
    for (quint32 idx : order) {
        const char* k = base + size_t(idx) * kl;
        const quint32 rec = list.recnos[idx];
        // Exact repeats are left out; the same key with another record number is kept, whatever
        // kind of tag this is.
        if (prevKey && rec == prevRec && std::memcmp(prevKey, k, kl) == 0)
            continue;
        // The first key on a page has no predecessor to share bytes with, so its cost is worked
        // out without one.
        const char* prevInPage = cur->size() ? cur->key(cur->size() - 1) : nullptr;
        int add = storedBytes(prevInPage, k, kl, m_pad);
        quint32 mr = std::max(maxRec, rec);
        // The bytes per entry depend on the highest record number on the page, so one high number
        // can widen the whole page. With 90 entries at 3 bytes and 200 key bytes, an entry with 4
        // key bytes would fit at 204 + 91 * 3 = 477; if it raises the width to 4, 204 + 91 * 4 =
        // 568 exceeds 488 and a new page begins.
        if (cur->size() && stored + add + (cur->size() + 1) * leafEntryBytes(kl, mr) > CdxLeafArea) {
            CdxNode* next = newNode(true);
            cur->right = next->offset;
            next->left = cur->offset;
            cur = next;
            level.push_back(cur);
            stored = 0;
            // On its new page the key shares nothing, so its cost is counted again, and the
            // highest record number starts over with this entry.
            add = storedBytes(nullptr, k, kl, m_pad);
            mr = rec;
        }
        cur->insertAt(cur->size(), k, rec);
        stored += add;
        maxRec = mr;
        prevKey = k;
        prevRec = rec;
    }
    for (CdxNode* n : level)
        n->count = n->size();
    const int cap = branchCapacity(kl);
    // Each round makes one level of parents until a single page is left. With 27 entries to a
    // page, 100 leaves get 4 parents (27, 27, 27 and 19 entries), and these get one root.
    while (level.size() > 1) {
        std::vector<CdxNode*> up;
        for (size_t i = 0; i < level.size(); i += cap) {
            CdxNode* b = newNode(false);
            if (!up.empty()) {
                up.back()->right = b->offset;
                b->left = up.back()->offset;
            }
            b->count = 0;
            for (size_t j = i; j < std::min(level.size(), i + cap); ++j) {
                CdxNode* c = level[j];
                // An interior entry is the child's last key and record, the rule descend and
                // updateMax rely on. More than one page on a level means that none of them is
                // empty, so there is a last entry to take.
                b->insertAt(b->size(), c->key(c->size() - 1), c->recnos.back(), c->offset);
                b->count += c->count;
            }
            up.push_back(b);
        }
        level = std::move(up);
    }
    level[0]->root = true;
    m_root = level[0]->offset;
    m_headerDirty = true;
    m_changed = true;
    return made;
}

} // namespace xb
