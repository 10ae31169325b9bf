// xb::CdxIndex: a compound index file (.CDX), the structural index of a table or a free-standing
// one, in the compact layout of the xBase family.
//
// Layout (facts from the published compact/compound index notes and from runtime-made files; see
// shared reference, section 3):
// - All offsets are absolute byte offsets, pages are 512 bytes.
// - Offset 0: the file header, a 1024-byte tag header (header page + expression pool page) for the
//   tag directory: key length 10, options 0xE0, no expressions. Its root is the directory, a compact
//   B-tree at offset 1024 whose keys are the tag names (10 bytes, space padded) and whose "record
//   numbers" are the offsets of the tags' headers.
// - Tag header page: 0 root, 4 free list (0 or -1 = none), 8 change counter (big-endian), 12 key
//   length, 14 options (0x01 unique, 0x02 nullable key, 0x04 candidate, 0x08 FOR clause, 0x20
//   compact, 0x40 compound, 0x80 structural), 15 signature, 0x1EE collation name (8 bytes, zeros =
//   MACHINE), 0x1F6 descending, 0x1F8 FOR position, 0x1FA FOR length, 0x1FC key position, 0x1FE key
//   length (lengths include the NUL); the second page is the pool: key expression, NUL, FOR, NUL.
// - Interior node: attributes (bit 0 root, bit 1 leaf), key count, left and right sibling (-1 none),
//   then entries of key + record number (big-endian) + child offset (big-endian); each entry holds
//   the last key of its child's subtree.
// - Leaf node: attributes, count, siblings, free bytes, record-number mask, duplicate and trailing
//   masks, their bit widths and the bytes per entry; entry infos from byte 24 forward (record number,
//   duplicate count, trailing count packed low to high), the unshared key bytes from the page end
//   backwards. Trailing pad is a space for MACHINE character keys and a zero byte for every other key.
// - Free pages: the file header's free-list field heads a chain of the pages that trees gave up,
//   shared by every tag of the file. The published layout names only the field ("pointer to free
//   node list, -1 if not present" [MS-IDX]); unused pages carry attributes 0xFFFF (reference 3.1);
//   runtime-made files hold 0 there. How the chain is linked is not published, so it is ours: a
//   free page has attributes 0xFFFF and at byte 4 the offset of the next free page (little-endian,
//   -1 = the last), the rest zero; an empty list is written as 0. Tag headers keep theirs as read.
// Keys sort as unsigned bytes, ties by record number. A descending tag stores ascending keys; only
// the walk is reversed, which is the caller's business (every call here works in stored order).
#pragma once

#include "xbase/cdx/collation.h"
#include "xbase/cdx/indexkey.h"
#include "xbase/os/storedfile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <vector>

namespace xb {

// What a tag is: everything its header says.
struct CdxTagDef
{
    QString name;          // up to 10 characters, stored upper case
    QString keyExpression; // as stored
    QString forExpression; // "" = none
    bool unique = false;
    bool candidate = false;
    bool descending = false;
    bool nullable = false; // keys carry the one-byte null prefix
    QString collation;     // "MACHINE", "CZECH", ... (upper case)
    int keyLength = 0;     // bytes of a stored key, null prefix included
};

// One key of a tag: the key bytes (exactly keyLength of them) and the record it belongs to.
struct CdxEntry
{
    QByteArray key;
    quint32 recno = 0;
    bool operator==(const CdxEntry&) const = default;
};

// Keys of one tag gathered for a bulk build: flat, in any order.
struct CdxKeyList
{
    int keyLength = 0;
    std::vector<char> keys; // keyLength bytes per entry
    std::vector<quint32> recnos;
    explicit CdxKeyList(int keyLen = 0) : keyLength(keyLen) {}
    void add(const QByteArray& key, quint32 recno);
    void add(const char* key, quint32 recno); // keyLength bytes
    size_t size() const { return recnos.size(); }
    void reserve(size_t entries)
    {
        keys.reserve(entries * size_t(keyLength));
        recnos.reserve(entries);
    }
    // Into stored order (by key bytes, then record number), in place.
    void sort();
    // Without the entries of these records, the order kept.
    void drop(const std::set<qint64>& recnos);
};

// The key a seek looks for. A partial key matches every stored key that begins with its bytes; a
// whole key is padded to the key length and must equal a stored key.
struct CdxSeekKey
{
    QByteArray bytes;
    bool partial = false;
};

struct CdxSeekResult
{
    bool found = false;
    // The first entry at or after the sought key (the match when found); nullopt past the end.
    std::optional<CdxEntry> entry;
};

class CdxIndex;
struct CdxNode;

class CdxTag
{
public:
    const CdxTagDef& def() const { return m_def; }
    const QString& name() const { return m_def.name; }
    int keyLength() const { return m_def.keyLength; }
    quint32 headerOffset() const { return m_header; }

    // The key's type decides the trailing pad of compressed leaves; it comes from the key
    // expression, so whoever compiles the expression sets it before the tag is read.
    void setKeyType(KeyType type);
    KeyType keyType() const { return m_keyType; }
    bool keyTypeKnown() const { return m_keyTypeKnown; }
    // Builds keys for this tag from values (encoding, collation, null prefix).
    KeySpec keySpec() const;

    // Whether we can compute this tag's keys: its collation is known for the table's code page.
    bool isMaintainable() const;

    // Navigation in stored (ascending) order. Entries are copies; a call after a change to the
    // index still works (it finds the place of the given entry again).
    qint64 keyCount();
    std::optional<CdxEntry> first();
    std::optional<CdxEntry> last();
    std::optional<CdxEntry> next(const CdxEntry& from);     // first entry after `from`
    std::optional<CdxEntry> previous(const CdxEntry& from); // last entry before `from`
    CdxSeekResult seek(const CdxSeekKey& key);
    // Last entry whose key is at or before the sought key (a seek walked backwards).
    std::optional<CdxEntry> seekLast(const CdxSeekKey& key);
    // Whether this exact entry is in the tag.
    bool contains(const CdxEntry& e);
    // 0-based place of the first entry at or after `e` in stored order (keyCount() when none).
    qint64 position(const CdxEntry& e);
    // The entry at a 0-based place, nullopt outside.
    std::optional<CdxEntry> at(qint64 position);
    // Every entry in stored order.
    std::vector<CdxEntry> entries();
    // Visits the entries from the first at or after `from` in stored order (backwards: from the
    // last at or before it; without `from`: from the first or the last entry) while `visit`
    // returns true, without copying them; the index must not change meanwhile. When pages that
    // another user was rewriting are read again, the walk starts over: `restart` runs first at
    // every attempt.
    void walk(const CdxEntry* from, bool backwards, const std::function<bool(const char* key, quint32 recno)>& visit,
              const std::function<void()>& restart = {});
    // Faults of the tree itself, in Czech (empty when sound): keys out of order, an interior
    // entry that is not the last key of its child, broken sibling links, uneven depth, loops.
    QStringList verifyStructure();

    // Key maintenance (the caller has checked uniqueness and the FOR clause). The changes reach the
    // file at CdxIndex::flush().
    void insert(const CdxEntry& e);
    bool remove(const CdxEntry& e); // false when the entry was not there
    // Many entries at once, in any order (sorted here): a run of keys that falls into one leaf
    // finds that leaf once, and keys past the last one fill pages at the right edge. `rule` says
    // what becomes of an entry whose key the tag or the batch holds already: Keep it beside,
    // keep the First record of the key (a unique tag), or Refuse it (a candidate tag): then the
    // refused entry is returned and the entries after it are not inserted. Tags of one index
    // may take entries in threads of their own at the same time, except with First.
    enum class Duplicates
    {
        Keep,
        First,
        Refuse
    };
    std::optional<CdxEntry> insertMany(const CdxKeyList& entries, Duplicates rule);
    // The same for lists each in stored order, merged as they go in.
    std::optional<CdxEntry> insertMany(const std::vector<const CdxKeyList*>& parts, Duplicates rule);

    // Entries held back for a writer that adds many (the appends of a transaction): the first
    // read or change of the tag puts them all into the tree together, as insertMany does.
    void insertLater(const char* key, quint32 recno);
    // Or the writer makes them only when they are needed: `source` adds the entries made since
    // it was last called (an empty function: none).
    void setLaterSource(std::function<void(CdxKeyList&)> source) { m_laterSource = std::move(source); }
    // Whether a record other than `recno` holds the key, stored or held back (the held-back
    // entries stay held back).
    bool keyHeldByOther(const QByteArray& key, quint32 recno);

private:
    friend class CdxIndex;
    CdxTag(CdxIndex* index, CdxTagDef def, quint32 headerOffset);

    CdxIndex* m_index;
    CdxTagDef m_def;
    quint32 m_header; // offset of the tag header
    quint32 m_root = 0;
    quint32 m_counter = 0;
    quint8 m_options = 0;
    quint8 m_signature = 1;
    KeyType m_keyType = KeyType::Character;
    bool m_keyTypeKnown = false;
    char m_pad = ' ';
    bool m_headerDirty = false;
    bool m_headerNew = false; // the whole header (with its expressions) still has to be written
    quint32 m_free = 0;       // free-list field: the file's list in the directory, kept as read in a tag
    std::unordered_map<quint32, std::unique_ptr<CdxNode>> m_nodes; // decoded pages of this tag

    bool m_changed = false;                         // some page changed since the last flush
    std::vector<quint32> m_dirty;                   // pages changed since the last flush
    CdxKeyList m_later;                             // entries held back by insertLater
    std::function<void(CdxKeyList&)> m_laterSource; // or made by it
    std::vector<quint32> m_laterSlots;              // their keys' hash table, in unique and candidate tags

public:
    // Internal search target: entries at or after (key[0..len), recno) in stored order.
    struct Target
    {
        const char* key;
        int len;
        qint64 recno;
    };

private:
    struct PathStep
    {
        CdxNode* node;
        int index;
    };
    using Path = std::vector<PathStep>;

    template <class F>
    auto guarded(F&& f) -> decltype(f());
    void settle();
    bool keyAround(const Path& path, const char* key);
    CdxNode* node(quint32 offset);
    qint64 subtreeCount(CdxNode* n, int depth);
    void dropCache();
    Target target(const QByteArray& key, qint64 recno) const;
    QByteArray wholeKey(const CdxSeekKey& k) const;
    Path descend(const Target& t);
    bool normalizeForward(Path& path);
    bool stepForward(Path& path);
    bool stepBackward(Path& path);
    void checkDown(const CdxNode* n, size_t depth) const;
    std::optional<CdxEntry> entryAt(const Path& path) const;
    void touch(CdxNode* n);
    void updateMax(Path& path, int level);
    void split(Path& path, int level, bool appending);
    // Puts an entry into the leaf `path` ends at, where it points, and splits what overflows;
    // the path then points past it. False when a split left the path leading elsewhere.
    // `maxLater`: a new last key of the leaf is left for the caller to put above (it is set).
    bool placeInLeaf(Path& path, const char* key, quint32 recno, bool* maxLater = nullptr);
    // Entries from `next` (in stored order) into the tree, by `rule`.
    std::optional<CdxEntry> insertSorted(const std::function<bool(const char*&, quint32&)>& next, Duplicates rule);
    void rebalance(Path& path, int level);
    void unlink(CdxNode* n);
    std::vector<CdxNode*> buildTree(CdxKeyList& list, const std::function<quint32()>& allocate);
};

class CdxIndex
{
public:
    enum class Mode
    {
        ReadOnly,
        ReadWrite
    };

    // Opens an existing index. `codePage` is the table's (1250, 852, 895, 1252, ...), it selects the
    // collation tables. Throws xb::Error 1 (missing), 1705 (access denied) or 19 (not an index).
    static std::unique_ptr<CdxIndex> open(const QString& path, int codePage, Mode mode);
    // Makes a new, empty index file (header and empty tag directory), replacing any file there.
    static std::unique_ptr<CdxIndex> create(const QString& path, int codePage);
    ~CdxIndex();

    const QString& path() const { return m_path; }
    int codePage() const { return m_codePage; }
    bool isWritable() const { return m_mode == Mode::ReadWrite; }
    QFile& file() { return m_file; }          // for the byte-range locks of the table layer
    StoredFile& storage() { return m_store; } // where reads and writes go (a commit buffers it)

    // Tags in directory order (by name).
    const std::vector<std::unique_ptr<CdxTag>>& tags() const { return m_tags; }
    CdxTag* tag(const QString& name) const; // case-insensitive, nullptr when absent
    QStringList tagNames() const;

    // Refuses (xb::Error 111, Czech text naming the tag) when some tag cannot be maintained.
    void requireMaintainable() const;

    // Adds an empty tag; the caller fills it (bulk: buildTag). Throws when the name exists.
    CdxTag* addTag(const CdxTagDef& def);
    void removeTag(const QString& name);
    // Replaces the whole tree of a tag by one built bottom-up from these entries (any order, they
    // are sorted here; duplicates of an entry are kept once).
    void buildTag(CdxTag* tag, CdxKeyList entries);
    // Writes the whole file anew: header, directory, then each tag's header and tree, compactly,
    // from these definitions and entries (parallel vectors). Used by reindex. The new file is
    // written beside the old one and takes its place whole (xb::FileSwap).
    void rewrite(const std::vector<CdxTagDef>& defs, std::vector<CdxKeyList> entries,
                 const std::vector<KeyType>& keyTypes);
    // The same index written as a new file beside `target`, the index it is to replace (complete,
    // not yet flushed), for a caller that swaps it with other files (pack). Returns its path.
    static QString writeRewritten(const std::vector<CdxTagDef>& defs, std::vector<CdxKeyList> entries,
                                  const std::vector<KeyType>& keyTypes, const QString& target, int codePage);

    // Writes every changed page and header. Pages of a flush that fails are written back.
    void flush();
    // Forgets every cached page whose tag changed on disk (another process wrote); call after
    // taking a lock in shared mode. Returns whether anything was dropped.
    bool refresh();
    // Forgets all cached pages and unsaved changes and reads the directory again.
    void reload();
    // Whether some page or header changed in memory and is not yet written.
    bool hasUnflushedChanges() const;
    // Shared readers: runs a read again under the index lock when it met a page that another
    // user was rewriting; the table layer, which owns the locks, gives the function.
    using LockedRead = std::function<void(const std::function<void()>&)>;
    void setLockedRead(LockedRead f) { m_lockedRead = std::move(f); }

    // How the pages of the file are used, as last flushed: the headers and tree pages of the tags,
    // the free list, and the rest (lost: pages nothing points at, which writers without a free
    // list leave behind; -1 when a tree could not be walked). Faults in Czech: a broken free list,
    // a page of two owners. Tree faults are verifyStructure's.
    struct PageUse
    {
        qint64 pages = 0;
        qint64 used = 0;
        qint64 free = 0;
        qint64 lost = 0;
        QStringList faults;
    };
    PageUse pageUse();

    // Undo log for the transactions of the table layer: between beginUndo and endUndo every page a
    // flush overwrites is kept, and rollbackUndo puts the file back byte for byte as it was.
    void beginUndo();
    void rollbackUndo();
    void endUndo();

private:
    friend class CdxTag;
    CdxIndex() = default;

    QString m_path;
    int m_codePage = 0;
    Mode m_mode = Mode::ReadOnly;
    QFile m_file;
    StoredFile m_store;
    std::unique_ptr<CdxTag> m_directory; // the tag directory as a tag (header at 0)
    std::vector<std::unique_ptr<CdxTag>> m_tags;
    qint64 m_fileSize = 0;
    // The free list (layout above). Its head is the directory's header field; pages freed since
    // the last flush wait here for their mark (page -> next), and the pages taken off the list
    // since then are remembered so that a chain leading back to one of them is not followed.
    std::map<quint32, quint32> m_freedUnwritten;
    std::unordered_set<quint32> m_takenFromList;
    bool m_freeHeadDirty = false;
    bool m_undoOn = false;
    qint64 m_undoSize = 0;
    std::unordered_map<quint32, QByteArray> m_undoPages;
    LockedRead m_lockedRead;

    void refreshTag(CdxTag& t);

    void requireWritable() const;
    void readDirectory();
    QString writeImage(const QByteArray& image) const;
    void replaceWith(const QByteArray& image);
    std::unique_ptr<CdxTag> readTagHeader(const QString& name, quint32 offset);
    QByteArray readBytes(quint32 offset, int length);
    void writeBytes(quint32 offset, const QByteArray& bytes);
    quint32 allocatePage();
    quint32 allocateRun(int pages);
    void freePage(quint32 offset);
    quint32 freeHead() const;
    void setFreeHead(quint32 page);
    std::optional<quint32> nextFree(quint32 page);
    void flushFreeList();
    void forgetFreeListChanges();
    std::vector<quint32> treePages(CdxTag& t);
    QByteArray encodeTagHeader(const CdxTag& t) const;
    // `pagesWritten`: flush wrote the tag's changed pages already.
    void flushTag(CdxTag& t, bool pagesWritten = false);
    void setupTag(CdxTag& t);
};

} // namespace xb
