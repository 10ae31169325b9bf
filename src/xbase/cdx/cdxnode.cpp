// Compact CDX pages: decoding and encoding of interior and leaf nodes (layout in cdxindex.h).
#include "xbase/cdx/cdxnode.h"

#include "xbase/error.h"

#include <algorithm>

namespace xb::cdxcodec {

namespace {

// Converts between the bytes of an index page and a CdxNode, whose keys lie expanded to full
// length beside parallel record numbers and, in interior nodes, child offsets. decode() takes the
// field widths of a leaf from the page, while encodeInto() derives them anew from the key length
// and the largest record number, so a page read and written back may differ in its bytes. The size
// functions price a leaf by the same rules as encodeInto(), and the two must change together.
// Encoding throws on a node that is too big, so the fit has to be tested before.
quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint32 be32(const uchar* p) { return quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
void putLe16(uchar* p, quint16 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
void putLe32(uchar* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(v >> (8 * i));
}
void putBe32(uchar* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = uchar(v >> (8 * i));
}

[[noreturn]] void corrupt(quint32 offset, const char* what)
{
    throw Error(err::CorruptIndex,
                QStringLiteral("Indexový soubor je poškozen (stránka %1: %2).").arg(offset).arg(QLatin1String(what)));
}

// A key made of pad alone gives keyLen, so such a key takes no key bytes in the leaf.
int trailingPad(const char* key, int keyLen, char pad)
{
    int t = 0;
    while (t < keyLen && key[keyLen - 1 - t] == pad)
        ++t;
    return t;
}

int sharedPrefix(const char* a, const char* b, int n)
{
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

int bitLength(quint64 v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

int leafEntryBytes(int keyLen, quint32 maxRecno)
{
    // A duplicate or trailing count runs from 0 to keyLen inclusive, so each needs
    // bitLength(keyLen) bits. Key length 10 and largest record 1000: 10 + 2 * 4 = 18 bits, rounded
    // up to 3 bytes.
    const int dc = bitLength(quint64(keyLen));
    if (maxRecno == 0)
        return 3; // an empty leaf, as the runtime writes one
    const int bits = bitLength(maxRecno) + 2 * dc;
    return std::max(1, (bits + 7) / 8);
}

int storedBytes(const char* prev, const char* key, int keyLen, char pad)
{
    const int tc = trailingPad(key, keyLen, pad);
    // Trailing pad is counted first and the shared prefix is cut to what remains, otherwise a byte
    // could count twice. For "AB  " after an equal key, tc is 2 and the prefix of 4 becomes 2,
    // leaving 0 bytes to store.
    const int dc = prev ? std::min(sharedPrefix(prev, key, keyLen), keyLen - tc) : 0;
    return keyLen - tc - dc;
}

// Size of the entries [from, to) as a leaf of their own: the first key is priced without a
// predecessor, and only the record numbers of the range set the entry width.
int leafUsed(const CdxNode& n, int from, int to, char pad)
{
    quint32 maxRec = 0;
    int bytes = 0;
    for (int i = from; i < to; ++i) {
        maxRec = std::max(maxRec, n.recnos[i]);
        bytes += storedBytes(i > from ? n.key(i - 1) : nullptr, n.key(i), n.keyLen, pad);
    }
    return bytes + (to - from) * leafEntryBytes(n.keyLen, maxRec);
}

int leafStored(CdxNode& n, char pad)
{
    // The cached sum is recognised as stale only by a changed key count. A change that keeps the
    // count has to reset `stored` to -1 itself.
    if (n.stored >= 0 && n.storedFor == n.keys.size())
        return n.stored;
    int bytes = 0;
    for (int i = 0; i < n.size(); ++i)
        bytes += storedBytes(i > 0 ? n.key(i - 1) : nullptr, n.key(i), n.keyLen, pad);
    n.stored = bytes;
    n.storedFor = n.keys.size();
    return bytes;
}

// Updates the cached sum after entry i has been put in; `before` is the sum without it. Only the
// new key and its follower change price. "ABB" put between "AAA" and "ABC": before 3 + 2 = 5, the
// new key adds 2, the follower drops from 2 to 1, giving 6.
void noteInsert(CdxNode& n, int i, int before, char pad)
{
    const char* prev = i > 0 ? n.key(i - 1) : nullptr;
    int bytes = before + storedBytes(prev, n.key(i), n.keyLen, pad);
    if (i + 1 < n.size())
        bytes += storedBytes(n.key(i), n.key(i + 1), n.keyLen, pad) - storedBytes(prev, n.key(i + 1), n.keyLen, pad);
    n.stored = bytes;
    n.storedFor = n.keys.size();
}

bool leafFits(CdxNode& n, char pad)
{
    const int stored = leafStored(n, pad);
    // Room even for the widest record numbers needs no look at the numbers themselves.
    if (stored + n.size() * leafEntryBytes(n.keyLen, 0xFFFFFFFFU) <= CdxLeafArea)
        return true;
    const quint32 maxRec = n.recnos.empty() ? 0 : *std::max_element(n.recnos.begin(), n.recnos.end());
    return stored + n.size() * leafEntryBytes(n.keyLen, maxRec) <= CdxLeafArea;
}

// Unlike leafFits() this handles interior nodes too and leaves the cached sum alone, at the price
// of a full count for a leaf.
bool fits(const CdxNode& n, char pad)
{
    if (!n.leaf)
        return n.size() <= branchCapacity(n.keyLen);
    return leafUsed(n, 0, n.size(), pad) <= CdxLeafArea;
}

// n.offset must be set beforehand, since the error texts name it. The pad is not recorded in the
// page: a wrong one raises no error here but yields wrong key bytes. After a throw the node may be
// half filled.
void decode(CdxNode& n, const QByteArray& page, int keyLen, char pad)
{
    if (page.size() < CdxPage)
        corrupt(n.offset, "zkrácená stránka");
    const auto* p = reinterpret_cast<const uchar*>(page.constData());
    const quint16 attr = le16(p);
    const int count = le16(p + 2);
    n.keyLen = keyLen;
    n.leaf = attr & 0x02;
    n.root = attr & 0x01;
    n.left = le32(p + 4);
    n.right = le32(p + 8);
    n.keys.clear();
    n.recnos.clear();
    n.children.clear();
    n.count = -1;
    n.dirty = false;
    n.stored = -1;
    // Must come before the leaf test is acted on, because 0xFFFF has the leaf bit set as well.
    if (attr == 0xFFFF)
        corrupt(n.offset, "nepoužitá stránka ve stromu");
    if (!n.leaf) {
        // The count comes from the file, so it is bounded before it sizes the arrays and drives
        // the reads below.
        if (count > branchCapacity(keyLen))
            corrupt(n.offset, "příliš mnoho klíčů");
        n.keys.resize(size_t(count) * keyLen);
        n.recnos.resize(count);
        n.children.resize(count);
        const uchar* e = p + 12;
        for (int i = 0; i < count; ++i, e += keyLen + 8) {
            std::memcpy(n.key(i), e, keyLen);
            n.recnos[i] = be32(e + keyLen);
            n.children[i] = be32(e + keyLen + 4);
        }
        return;
    }
    const quint32 recMask = le32(p + 14);
    const int dcMask = p[18], tcMask = p[19];
    const int rnBits = p[20], dcBits = p[21];
    const int b = p[23];
    // An entry of at most 8 bytes fits the 64-bit `info`, and the infos must fit the leaf area
    // before they are read.
    if (b < 1 || b > 8 || count * b > CdxLeafArea || rnBits + dcBits + p[22] > 8 * b)
        corrupt(n.offset, "neplatné záhlaví listu");
    n.keys.resize(size_t(count) * keyLen);
    n.recnos.resize(count);
    int tailPos = CdxPage;
    const int infoEnd = 24 + count * b;
    for (int i = 0; i < count; ++i) {
        quint64 info = 0;
        for (int k = b - 1; k >= 0; --k)
            info = (info << 8) | p[24 + i * b + k];
        const quint32 rec = quint32(info & recMask);
        const int dc = int((info >> rnBits) & quint64(dcMask));
        const int tc = int((info >> (rnBits + dcBits)) & quint64(tcMask));
        // The first key has no predecessor to copy from, and a sum above keyLen would make
        // `stored` negative.
        if (dc + tc > keyLen || (i == 0 && dc != 0))
            corrupt(n.offset, "neplatná komprese klíče");
        const int stored = keyLen - dc - tc;
        tailPos -= stored;
        // Key bytes grow down from the page end towards the infos growing up; meeting them means
        // the counts are corrupt.
        if (tailPos < infoEnd)
            corrupt(n.offset, "klíče přesahují stránku");
        char* k = n.key(i);
        // The prefix comes from the previous key already expanded, so entries can only be decoded
        // in order.
        if (dc)
            std::memcpy(k, n.key(i - 1), dc);
        std::memcpy(k + dc, p + tailPos, stored);
        std::memset(k + dc + stored, pad, tc);
        n.recnos[i] = rec;
    }
}

QByteArray encode(const CdxNode& n, char pad)
{
    QByteArray page(CdxPage, Qt::Uninitialized);
    encodeInto(n, pad, page.data());
    return page;
}

// `page` must have room for CdxPage bytes. When this throws, the buffer holds a partly written
// page that must not be used.
void encodeInto(const CdxNode& n, char pad, char* page)
{
    std::memset(page, 0, CdxPage);
    auto* p = reinterpret_cast<uchar*>(page);
    const quint16 attr = quint16((n.root ? 1 : 0) | (n.leaf ? 2 : 0));
    putLe16(p, attr);
    putLe16(p + 2, quint16(n.size()));
    putLe32(p + 4, n.left);
    putLe32(p + 8, n.right);
    const int keyLen = n.keyLen;
    if (!n.leaf) {
        if (n.size() > branchCapacity(keyLen))
            throw Error(err::CorruptIndex, QStringLiteral("Vnitřní uzel indexu přetekl."));
        uchar* e = p + 12;
        for (int i = 0; i < n.size(); ++i, e += keyLen + 8) {
            std::memcpy(e, n.key(i), keyLen);
            putBe32(e + keyLen, n.recnos[i]);
            putBe32(e + keyLen + 4, n.children[i]);
        }
        return;
    }
    quint32 maxRec = 0;
    for (quint32 r : n.recnos)
        maxRec = std::max(maxRec, r);
    const int b = leafEntryBytes(keyLen, maxRec);
    const int dcBits = bitLength(quint64(keyLen));
    // The record number gets the bits left over by rounding up: with key length 10 and 3-byte
    // entries, 24 - 8 = 16 bits.
    const int rnBits = 8 * b - 2 * dcBits;
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case.
    const quint32 recMask = rnBits >= 32 ? 0xFFFFFFFFU : ((1U << rnBits) - 1);
    const int dcMask = (1 << dcBits) - 1;
    p[18] = uchar(dcMask);
    p[19] = uchar(dcMask);
    p[20] = uchar(rnBits);
    p[21] = uchar(dcBits);
    p[22] = uchar(dcBits);
    p[23] = uchar(b);
    putLe32(p + 14, recMask);
    int tailPos = CdxPage;
    for (int i = 0; i < n.size(); ++i) {
        const char* k = n.key(i);
        const int tc = trailingPad(k, keyLen, pad);
        const int dc = i ? std::min(sharedPrefix(n.key(i - 1), k, keyLen), keyLen - tc) : 0;
        const int stored = keyLen - dc - tc;
        tailPos -= stored;
        if (tailPos < 24 + (i + 1) * b)
            throw Error(err::CorruptIndex, QStringLiteral("List indexu přetekl."));
        std::memcpy(p + tailPos, k + dc, stored);
        // Packed low to high and written low byte first. "ANNE" after "ANNA", key length 10,
        // record 1000, 3-byte entries: dc 3, tc 6, one byte stored, info 0x6303E8, bytes E8 03 63.
        const quint64 info = quint64(n.recnos[i]) | quint64(dc) << rnBits | quint64(tc) << (rnBits + dcBits);
        for (int j = 0; j < b; ++j)
            p[24 + i * b + j] = uchar(info >> (8 * j));
    }
    // Free bytes are the gap between the last info and the lowest key byte, known only once all
    // keys are placed.
    putLe16(p + 12, quint16(tailPos - 24 - n.size() * b));
}

} // namespace xb::cdxcodec
