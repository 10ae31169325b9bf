// One decoded page of a CDX tree (private to the index code).
#pragma once

#include <QByteArray>
#include <cstring>
#include <vector>

namespace xb {

constexpr int CdxPage = 512;
constexpr quint32 CdxNone = 0xFFFFFFFF;
constexpr int CdxLeafArea = CdxPage - 24;

struct CdxNode
{
    quint32 offset = 0;
    bool leaf = true;
    bool root = false;
    quint32 left = CdxNone;
    quint32 right = CdxNone;
    int keyLen = 0;
    std::vector<char> keys; // keyLen bytes per entry
    std::vector<quint32> recnos;
    std::vector<quint32> children; // interior nodes only
    qint64 count = -1;             // keys in the subtree, -1 = not counted yet
    bool dirty = false;
    // A leaf's stored key bytes as last counted, valid while the keys are storedFor bytes long
    // and no entry was replaced or erased since: an insert then costs its neighbours only.
    int stored = -1;
    size_t storedFor = 0;

    int size() const { return int(recnos.size()); }
    const char* key(int i) const { return keys.data() + size_t(i) * keyLen; }
    char* key(int i) { return keys.data() + size_t(i) * keyLen; }
    void insertAt(int i, const char* k, quint32 recno, quint32 child = 0)
    {
        keys.insert(keys.begin() + size_t(i) * keyLen, k, k + keyLen);
        recnos.insert(recnos.begin() + i, recno);
        if (!leaf)
            children.insert(children.begin() + i, child);
    }
    void eraseAt(int i)
    {
        stored = -1;
        keys.erase(keys.begin() + size_t(i) * keyLen, keys.begin() + size_t(i + 1) * keyLen);
        recnos.erase(recnos.begin() + i);
        if (!leaf)
            children.erase(children.begin() + i);
    }
    void setEntry(int i, const char* k, quint32 recno)
    {
        stored = -1;
        std::memcpy(key(i), k, keyLen);
        recnos[i] = recno;
    }
};

namespace cdxcodec {

// Bits needed for a value (0 for 0).
int bitLength(quint64 v);
// Entries an interior page holds.
inline int branchCapacity(int keyLen) { return (CdxPage - 12) / (keyLen + 8); }
// Bytes per entry info for a leaf holding record numbers up to maxRecno.
int leafEntryBytes(int keyLen, quint32 maxRecno);
// Key bytes entry i stores (not shared with the previous key, not trailing pad).
int storedBytes(const char* prev, const char* key, int keyLen, char pad);
// Bytes of the leaf area used by entries [from, to) of a node.
int leafUsed(const CdxNode& n, int from, int to, char pad);
// The stored key bytes of a whole leaf, counted once and then kept up to date by noteInsert.
int leafStored(CdxNode& n, char pad);
// After n.insertAt(i, ...) on a leaf whose stored bytes were `before` (from leafStored).
void noteInsert(CdxNode& n, int i, int before, char pad);
// Whether a leaf still fits its page, from the kept count.
bool leafFits(CdxNode& n, char pad);

// Throw xb::Error 19 on a malformed page.
void decode(CdxNode& n, const QByteArray& page, int keyLen, char pad);
QByteArray encode(const CdxNode& n, char pad);
// The same into `page` (CdxPage bytes).
void encodeInto(const CdxNode& n, char pad, char* page);
bool fits(const CdxNode& n, char pad);

} // namespace cdxcodec
} // namespace xb
