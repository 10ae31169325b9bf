// The CDX file: header, tag directory, tag headers, page I/O, flush, refresh, rebuild, undo.
// Layout in cdxindex.h.
#include "xbase/cdx/cdxindex.h"

#include "xbase/cdx/cdxnode.h"
#include "xbase/error.h"
#include "xbase/os/joinall.h"
#include "xbase/os/fileswap.h"
#include "xbase/os/os.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <future>

namespace xb {

using namespace cdxcodec;

namespace {

constexpr int HeaderSize = 1024;
constexpr int DirectoryKeyLen = 10;
constexpr quint8 OptUnique = 0x01, OptNullable = 0x02, OptCandidate = 0x04, OptFor = 0x08;
constexpr quint8 OptCompactCompound = 0x60, OptStructural = 0x80;
constexpr quint16 FreePageMark = 0xFFFF; // the attributes of a page on the free list

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | u[1] << 8);
}
quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[3]) | quint32(u[2]) << 8 | quint32(u[1]) << 16 | quint32(u[0]) << 24;
}
void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}
void putLe16(char* p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}
void putBe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = char(v >> (8 * i));
}

QByteArray directoryKey(const QString& name)
{
    QByteArray k = name.toUpper().toLatin1().left(DirectoryKeyLen);
    k.append(DirectoryKeyLen - int(k.size()), ' ');
    return k;
}

[[noreturn]] void notAnIndex(const QString& path, const QString& why)
{
    throw Error(err::CorruptIndex, QStringLiteral("Soubor %1 není platný indexový soubor (%2).").arg(path, why));
}

} // namespace

// --- CdxTag basics ------------------------------------------------------------------------------

CdxTag::CdxTag(CdxIndex* index, CdxTagDef def, quint32 headerOffset)
    : m_index(index), m_def(std::move(def)), m_header(headerOffset)
{
    const bool machine = m_def.collation.isEmpty() || m_def.collation == QLatin1String("MACHINE");
    m_pad = machine ? ' ' : '\0';
}

void CdxTag::setKeyType(KeyType type)
{
    m_keyType = type;
    m_keyTypeKnown = true;
    const Collation* c = Collation::find(m_def.collation, m_index->m_codePage);
    const bool machine = c ? c->isMachine() : false;
    const char pad = (type == KeyType::Character && machine) ? ' ' : '\0';
    if (pad != m_pad) {
        m_pad = pad;
        if (!m_changed)
            dropCache();
    }
}

KeySpec CdxTag::keySpec() const
{
    KeySpec s;
    s.type = m_keyType;
    s.length = m_def.keyLength;
    s.nullable = m_def.nullable;
    s.collation = Collation::find(m_def.collation, m_index->m_codePage);
    return s;
}

bool CdxTag::isMaintainable() const { return Collation::find(m_def.collation, m_index->m_codePage) != nullptr; }

// --- CdxIndex -----------------------------------------------------------------------------------

CdxIndex::~CdxIndex() = default;

std::unique_ptr<CdxIndex> CdxIndex::open(const QString& path, int codePage, Mode mode)
{
    std::unique_ptr<CdxIndex> ix(new CdxIndex);
    ix->m_path = path;
    ix->m_codePage = codePage;
    ix->m_mode = mode;
    ix->m_file.setFileName(path);
    if (!QFileInfo::exists(path))
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 neexistuje.").arg(path));
    if (!os::isRegularFile(path))
        notAnIndex(path, QStringLiteral("není to obyčejný soubor"));
    if (!ix->m_file.open((mode == Mode::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly) |
                         QIODevice::Unbuffered | QIODevice::ExistingOnly))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Soubor %1 nelze otevřít: %2").arg(path, ix->m_file.errorString()));
    ix->m_store.attach(ix->m_file.handle(), path);
    ix->m_fileSize = ix->m_store.size();
    if (ix->m_fileSize < HeaderSize + CdxPage)
        notAnIndex(path, QStringLiteral("příliš krátký"));
    ix->readDirectory();
    return ix;
}

std::unique_ptr<CdxIndex> CdxIndex::create(const QString& path, int codePage)
{
    std::unique_ptr<CdxIndex> ix(new CdxIndex);
    ix->m_path = path;
    ix->m_codePage = codePage;
    ix->m_mode = Mode::ReadWrite;
    ix->m_file.setFileName(path);
    if (!ix->m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(path, ix->m_file.errorString()));
    ix->m_store.attach(ix->m_file.handle(), path);
    ix->rewrite({}, {}, {});
    return ix;
}

void CdxIndex::requireWritable() const
{
    if (m_mode != Mode::ReadWrite)
        throw Error(err::TableReadOnly, QStringLiteral("Index %1 je otevřen jen pro čtení.").arg(m_path));
}

void CdxIndex::requireMaintainable() const
{
    for (const auto& t : m_tags)
        if (!t->isMaintainable())
            throw Error(err::TableReadOnly,
                        QStringLiteral("Tabulku nelze měnit: tag %1 indexu %2 používá řazení %3, které program neumí "
                                       "pro kódovou stránku %4 udržovat.")
                            .arg(t->name(), QFileInfo(m_path).fileName(), t->def().collation)
                            .arg(m_codePage));
}

CdxTag* CdxIndex::tag(const QString& name) const
{
    for (const auto& t : m_tags)
        if (t->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

QStringList CdxIndex::tagNames() const
{
    QStringList out;
    for (const auto& t : m_tags)
        out << t->name();
    return out;
}

// Pages go through pread/pwrite on the descriptor: no seek per page, and one system call each.
QByteArray CdxIndex::readBytes(quint32 offset, int length)
{
    QByteArray b(length, Qt::Uninitialized);
    if (m_store.read(offset, b.data(), length) != length)
        throw Error(err::CorruptIndex, QStringLiteral("Indexový soubor %1 je zkrácen.").arg(m_path));
    return b;
}

void CdxIndex::writeBytes(quint32 offset, const QByteArray& bytes)
{
    if (m_undoOn && !m_store.buffering()) {
        for (quint32 page = offset / CdxPage * CdxPage; page < offset + bytes.size(); page += CdxPage) {
            if (qint64(page) >= m_undoSize || m_undoPages.count(page))
                continue;
            QByteArray before(CdxPage, Qt::Uninitialized);
            before.resize(os::readUpTo(m_file.handle(), page, before.data(), CdxPage));
            m_undoPages.emplace(page, std::move(before));
        }
    }
    try {
        m_store.write(offset, bytes.constData(), bytes.size());
    } catch (const Error&) {
        throw Error(err::WriteFailed, QStringLiteral("Chyba zápisu do souboru %1.").arg(m_path));
    }
}

quint32 CdxIndex::freeHead() const
{
    const quint32 head = m_directory->m_free;
    return head == 0 ? CdxNone : head;
}

void CdxIndex::setFreeHead(quint32 page)
{
    // An empty list is written as 0, as the runtime's own files hold it.
    m_directory->m_free = page == CdxNone ? 0 : page;
    m_freeHeadDirty = true;
}

// The page after a free page as the file holds it; nullopt when the page is not a free page we
// may take (the chain is broken, or leads back to a page taken since the last flush).
std::optional<quint32> CdxIndex::nextFree(quint32 page)
{
    if (page % CdxPage != 0 || page < HeaderSize || m_takenFromList.count(page))
        return std::nullopt;
    if (qint64(page) + CdxPage > m_store.size())
        return std::nullopt;
    const QByteArray b = readBytes(page, 8);
    if (le16(b.constData()) != FreePageMark)
        return std::nullopt;
    const quint32 next = le32(b.constData() + 4);
    return next == 0 ? CdxNone : next;
}

quint32 CdxIndex::allocatePage()
{
    const quint32 head = freeHead();
    if (head != CdxNone) {
        std::optional<quint32> next;
        if (auto it = m_freedUnwritten.find(head); it != m_freedUnwritten.end()) {
            next = it->second;
            m_freedUnwritten.erase(it);
        } else {
            next = nextFree(head);
        }
        if (next) {
            m_takenFromList.insert(head);
            setFreeHead(*next);
            return head;
        }
        // A broken chain is given up (its pages stay unused) rather than followed into a page
        // that may be in use.
        setFreeHead(CdxNone);
    }
    const qint64 at = (m_fileSize + CdxPage - 1) / CdxPage * CdxPage;
    m_fileSize = at + CdxPage;
    return quint32(at);
}

quint32 CdxIndex::allocateRun(int pages)
{
    const qint64 at = (m_fileSize + CdxPage - 1) / CdxPage * CdxPage;
    m_fileSize = at + qint64(pages) * CdxPage;
    return quint32(at);
}

void CdxIndex::freePage(quint32 offset)
{
    m_freedUnwritten[offset] = freeHead();
    setFreeHead(offset);
}

void CdxIndex::flushFreeList()
{
    for (const auto& [page, next] : m_freedUnwritten) {
        QByteArray b(CdxPage, '\0');
        putLe16(b.data(), FreePageMark);
        putLe32(b.data() + 4, next);
        writeBytes(page, b);
    }
    if (m_freeHeadDirty) {
        QByteArray head(4, '\0');
        putLe32(head.data(), m_directory->m_free);
        writeBytes(4, head);
    }
    forgetFreeListChanges();
}

void CdxIndex::forgetFreeListChanges()
{
    m_freedUnwritten.clear();
    m_takenFromList.clear();
    m_freeHeadDirty = false;
}

// Every page of a tag's tree, from its root down (cached pages as they are in memory).
std::vector<quint32> CdxIndex::treePages(CdxTag& t)
{
    std::vector<quint32> pages{t.m_root};
    std::unordered_set<quint32> seen{t.m_root};
    for (size_t i = 0; i < pages.size(); ++i) {
        const CdxNode* n = t.node(pages[i]);
        if (n->leaf)
            continue;
        for (quint32 child : n->children) {
            if (!seen.insert(child).second)
                throw Error(
                    err::CorruptIndex,
                    QStringLiteral("Indexový soubor je poškozen (stránka %1 je ve stromu dvakrát).").arg(child));
            pages.push_back(child);
        }
    }
    return pages;
}

CdxIndex::PageUse CdxIndex::pageUse()
{
    PageUse use;
    const qint64 size = m_store.size();
    m_fileSize = std::max(m_fileSize, size);
    use.pages = (size + CdxPage - 1) / CdxPage;
    std::unordered_map<quint32, QString> owner;
    auto own = [&](quint32 page, const QString& who) {
        const auto [it, fresh] = owner.emplace(page, who);
        if (!fresh)
            use.faults << QStringLiteral("Stránka %1 indexu patří %2 i %3.").arg(page).arg(it->second, who);
    };
    const QString header = QStringLiteral("záhlaví souboru");
    own(0, header);
    own(CdxPage, header);
    bool walked = true;
    auto tree = [&](CdxTag& t, const QString& who) {
        try {
            for (quint32 p : treePages(t))
                own(p, who);
        } catch (const Error&) {
            walked = false; // verifyStructure says what is wrong with it
        }
    };
    tree(*m_directory, QStringLiteral("adresáři tagů"));
    for (const auto& t : m_tags) {
        const QString who = QStringLiteral("tagu %1").arg(t->name());
        own(t->m_header, who);
        own(t->m_header + CdxPage, who);
        tree(*t, who);
    }
    std::unordered_set<quint32> free;
    const QString broken = QStringLiteral("Seznam volných stránek indexu je přerušen: ");
    for (quint32 p = freeHead(); p != CdxNone;) {
        if (p % CdxPage != 0 || p < HeaderSize || qint64(p) + CdxPage > size) {
            use.faults << broken + QStringLiteral("odkaz na stránku %1 mimo soubor.").arg(p);
            break;
        }
        if (const auto it = owner.find(p); it != owner.end()) {
            use.faults << broken + QStringLiteral("stránka %1 patří %2.").arg(p).arg(it->second);
            break;
        }
        if (!free.insert(p).second) {
            use.faults << broken + QStringLiteral("stránka %1 je v něm dvakrát.").arg(p);
            break;
        }
        const QByteArray b = readBytes(p, 8);
        if (le16(b.constData()) != FreePageMark) {
            use.faults << broken + QStringLiteral("stránka %1 není označena jako volná.").arg(p);
            break;
        }
        p = le32(b.constData() + 4);
        if (p == 0)
            p = CdxNone;
    }
    use.used = qint64(owner.size());
    use.free = qint64(free.size());
    use.lost = walked ? use.pages - use.used - use.free : -1;
    return use;
}

std::unique_ptr<CdxTag> CdxIndex::readTagHeader(const QString& name, quint32 offset)
{
    if (offset % CdxPage != 0 || qint64(offset) + HeaderSize > m_fileSize)
        notAnIndex(m_path, QStringLiteral("tag %1 mimo soubor").arg(name));
    const QByteArray h = readBytes(offset, HeaderSize);
    const char* p = h.constData();
    CdxTagDef def;
    def.name = name;
    def.keyLength = le16(p + 12);
    const quint8 options = quint8(p[14]);
    def.unique = options & OptUnique;
    def.nullable = options & OptNullable;
    def.candidate = options & OptCandidate;
    def.descending = le16(p + 0x1F6) != 0;
    QByteArray coll(p + 0x1EE, 8);
    coll.truncate(coll.indexOf('\0') < 0 ? 8 : coll.indexOf('\0'));
    def.collation =
        coll.trimmed().isEmpty() ? QStringLiteral("MACHINE") : QString::fromLatin1(coll.trimmed()).toUpper();
    auto expr = [&](int posAt, int lenAt) {
        const int pos = le16(p + posAt), len = le16(p + lenAt);
        if (len <= 1 || pos + len > 512)
            return QString();
        QByteArray e(p + 512 + pos, len);
        e.truncate(e.indexOf('\0') < 0 ? len : e.indexOf('\0'));
        return QString::fromLatin1(e);
    };
    def.keyExpression = expr(0x1FC, 0x1FE);
    def.forExpression = expr(0x1F8, 0x1FA);
    if (def.keyLength < 1 || def.keyLength > 240)
        notAnIndex(m_path, QStringLiteral("délka klíče tagu %1 je %2").arg(name).arg(def.keyLength));
    auto t = std::unique_ptr<CdxTag>(new CdxTag(this, def, offset));
    t->m_root = le32(p);
    t->m_free = le32(p + 4);
    t->m_counter = be32(p + 8);
    t->m_options = options;
    t->m_signature = quint8(p[15]);
    return t;
}

void CdxIndex::readDirectory()
{
    m_tags.clear();
    forgetFreeListChanges();
    m_directory = readTagHeader(QString(), 0);
    if (m_directory->m_def.keyLength != DirectoryKeyLen)
        notAnIndex(m_path, QStringLiteral("chybné záhlaví"));
    m_directory->setKeyType(KeyType::Character);
    for (const CdxEntry& e : m_directory->entries()) {
        const QString name = QString::fromLatin1(e.key).trimmed();
        m_tags.push_back(readTagHeader(name, e.recno));
    }
}

QByteArray CdxIndex::encodeTagHeader(const CdxTag& t) const
{
    QByteArray h(HeaderSize, '\0');
    char* p = h.data();
    putLe32(p, t.m_root);
    putLe32(p + 4, t.m_free);
    putBe32(p + 8, t.m_counter);
    putLe16(p + 12, quint16(t.m_def.keyLength));
    p[14] = char(t.m_options);
    p[15] = char(t.m_signature);
    if (t.m_def.collation != QLatin1String("MACHINE")) {
        const QByteArray c = t.m_def.collation.toLatin1().left(7);
        std::memcpy(p + 0x1EE, c.constData(), c.size());
    }
    putLe16(p + 0x1F6, t.m_def.descending ? 1 : 0);
    const QByteArray key = t.m_def.keyExpression.toLatin1();
    const QByteArray forExpr = t.m_def.forExpression.toLatin1();
    if (key.size() + forExpr.size() + 2 > 512)
        throw Error(err::FunctionArgument, QStringLiteral("Výraz tagu %1 je příliš dlouhý.").arg(t.m_def.name));
    putLe16(p + 0x1FC, 0);
    putLe16(p + 0x1FE, quint16(key.size() + 1));
    putLe16(p + 0x1F8, quint16(key.size() + 1));
    putLe16(p + 0x1FA, quint16(forExpr.size() + 1));
    std::memcpy(p + 512, key.constData(), key.size());
    std::memcpy(p + 512 + key.size() + 1, forExpr.constData(), forExpr.size());
    return h;
}

static quint8 optionsFor(const CdxTagDef& d)
{
    quint8 o = OptCompactCompound;
    if (d.unique)
        o |= OptUnique;
    if (d.nullable)
        o |= OptNullable;
    if (d.candidate)
        o |= OptCandidate;
    if (!d.forExpression.trimmed().isEmpty())
        o |= OptFor;
    return o;
}

static CdxTagDef normalized(CdxTagDef d)
{
    d.name = d.name.trimmed().toUpper();
    d.collation = d.collation.trimmed().toUpper();
    if (d.collation.isEmpty())
        d.collation = QStringLiteral("MACHINE");
    d.forExpression = d.forExpression.trimmed();
    return d;
}

static void checkDef(const CdxTagDef& d)
{
    static const QString allowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    bool ok = !d.name.isEmpty() && d.name.size() <= DirectoryKeyLen && !d.name[0].isDigit();
    for (QChar c : d.name)
        ok = ok && allowed.contains(c);
    if (!ok)
        throw Error(err::FunctionArgument, QStringLiteral("Neplatný název tagu \"%1\".").arg(d.name));
    if (d.keyLength < 1 || d.keyLength > 240)
        throw Error(
            err::FunctionArgument,
            QStringLiteral("Klíč tagu %1 má délku %2; povolená délka je 1 až 240 bajtů.").arg(d.name).arg(d.keyLength));
    if (d.keyExpression.trimmed().isEmpty())
        throw Error(err::FunctionArgument, QStringLiteral("Tag %1 nemá klíčový výraz.").arg(d.name));
}

void CdxIndex::setupTag(CdxTag& t)
{
    t.m_options = optionsFor(t.m_def);
    t.m_signature = t.m_def.collation == QLatin1String("MACHINE") ? 1 : 2;
}

CdxTag* CdxIndex::addTag(const CdxTagDef& defIn)
{
    requireWritable();
    CdxTagDef def = normalized(defIn);
    checkDef(def);
    if (tag(def.name))
        throw Error(err::FunctionArgument, QStringLiteral("Tag %1 už v indexu je.").arg(def.name));
    const quint32 header = allocateRun(2);
    auto t = std::unique_ptr<CdxTag>(new CdxTag(this, def, header));
    setupTag(*t);
    auto root = std::make_unique<CdxNode>();
    root->offset = allocatePage();
    root->leaf = root->root = true;
    root->keyLen = def.keyLength;
    root->count = 0;
    t->m_root = root->offset;
    t->touch(root.get());
    t->m_nodes.emplace(root->offset, std::move(root));
    t->m_headerDirty = true;
    t->m_headerNew = true;
    m_directory->insert(CdxEntry{directoryKey(def.name), header});
    CdxTag* raw = t.get();
    m_tags.push_back(std::move(t));
    std::sort(m_tags.begin(), m_tags.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    return raw;
}

void CdxIndex::removeTag(const QString& name)
{
    requireWritable();
    CdxTag* t = tag(name);
    if (!t)
        throw Error(err::IndexTagNotFound, QStringLiteral("Tag %1 v indexu není.").arg(name));
    // Its header and tree go to the free list (a tree too damaged to walk stays where it is).
    std::vector<quint32> pages;
    try {
        pages = treePages(*t);
    } catch (const Error&) {
        pages.clear();
    }
    pages.push_back(t->m_header);
    pages.push_back(t->m_header + CdxPage);
    m_directory->remove(CdxEntry{directoryKey(t->name()), t->m_header});
    for (quint32 p : pages)
        freePage(p);
    m_tags.erase(std::find_if(m_tags.begin(), m_tags.end(), [&](const auto& p) { return p.get() == t; }));
}

void CdxIndex::buildTag(CdxTag* t, CdxKeyList entries)
{
    requireWritable();
    entries.keyLength = t->keyLength();
    // The tree it replaces goes to the free list; one too damaged to walk is left where it is.
    std::vector<quint32> old;
    try {
        old = treePages(*t);
    } catch (const Error&) {
        old.clear();
    }
    for (quint32 p : old)
        freePage(p);
    t->buildTree(entries, [this] { return allocatePage(); });
}

void CdxIndex::rewrite(const std::vector<CdxTagDef>& defsIn, std::vector<CdxKeyList> lists,
                       const std::vector<KeyType>& keyTypes)
{
    requireWritable();
    std::vector<CdxTagDef> defs;
    for (const auto& d : defsIn) {
        defs.push_back(normalized(d));
        checkDef(defs.back());
    }
    std::sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (size_t i = 1; i < defs.size(); ++i)
        if (defs[i].name == defs[i - 1].name)
            throw Error(err::FunctionArgument, QStringLiteral("Tag %1 je v indexu dvakrát.").arg(defs[i].name));
    // Sorting the definitions must keep each one's keys: match them by name.
    std::vector<int> source(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
        for (size_t j = 0; j < defsIn.size(); ++j)
            if (normalized(defsIn[j]).name == defs[i].name)
                source[i] = int(j);

    CdxTagDef dirDef;
    dirDef.keyLength = DirectoryKeyLen;
    dirDef.collation = QStringLiteral("MACHINE");
    dirDef.keyExpression = QString();
    // The directory sits at 1024; tag headers and trees follow it. Its own size depends on the
    // offsets it holds, so settle it first.
    int dirPages = 1;
    std::unique_ptr<CdxTag> dir;
    std::vector<std::unique_ptr<CdxTag>> tags;
    quint32 next = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        next = HeaderSize + quint32(dirPages) * CdxPage;
        tags.clear();
        for (size_t i = 0; i < defs.size(); ++i) {
            auto t = std::unique_ptr<CdxTag>(new CdxTag(this, defs[i], next));
            setupTag(*t);
            if (size_t(source[i]) < keyTypes.size())
                t->setKeyType(keyTypes[source[i]]);
            next += HeaderSize;
            CdxKeyList none;
            CdxKeyList& list = size_t(source[i]) < lists.size() ? lists[source[i]] : none;
            list.keyLength = defs[i].keyLength;
            t->buildTree(list, [&next] {
                const quint32 o = next;
                next += CdxPage;
                return o;
            });
            tags.push_back(std::move(t));
        }
        dir = std::unique_ptr<CdxTag>(new CdxTag(this, dirDef, 0));
        dir->m_options = OptCompactCompound | OptStructural;
        dir->m_signature = 1;
        dir->setKeyType(KeyType::Character);
        CdxKeyList dl(DirectoryKeyLen);
        for (const auto& t : tags)
            dl.add(directoryKey(t->name()), t->m_header);
        quint32 dnext = HeaderSize;
        dir->buildTree(dl, [&dnext] {
            const quint32 o = dnext;
            dnext += CdxPage;
            return o;
        });
        const int used = int((dnext - HeaderSize) / CdxPage);
        if (used <= dirPages) {
            dirPages = used;
            break;
        }
        dirPages = used;
    }
    // Keep the previous counter so readers that cache pages see a change.
    if (m_directory)
        dir->m_counter = m_directory->m_counter + 1;
    QByteArray image(int(next), '\0');
    auto place = [&](CdxTag& t) {
        const QByteArray h = encodeTagHeader(t);
        std::memcpy(image.data() + t.m_header, h.constData(), HeaderSize);
        for (auto& [off, n] : t.m_nodes) {
            const QByteArray page = encode(*n, t.m_pad);
            std::memcpy(image.data() + off, page.constData(), CdxPage);
            n->dirty = false;
        }
        t.m_dirty.clear();
        t.m_changed = false;
        t.m_headerDirty = false;
    };
    place(*dir);
    for (auto& t : tags)
        place(*t);
    if (m_store.size() == 0) {
        // A file just made: nothing to lose.
        writeBytes(0, image);
        m_store.resize(image.size());
    } else {
        replaceWith(image);
    }
    m_fileSize = image.size();
    forgetFreeListChanges();
    m_directory = std::move(dir);
    m_tags = std::move(tags);
}

QString CdxIndex::writeImage(const QByteArray& image) const
{
    QTemporaryFile tmp(FileSwap::finishedTemplate(QStringLiteral("cdx"), m_path));
    if (!tmp.open() || tmp.write(image) != image.size() || !tmp.flush())
        throw Error(err::WriteFailed,
                    QStringLiteral("Index %1 nelze zapsat: %2").arg(QFileInfo(m_path).fileName(), tmp.errorString()));
    tmp.setAutoRemove(false);
    return tmp.fileName();
}

void CdxIndex::replaceWith(const QByteArray& image)
{
    // A crash while the file is overwritten would lose the tag definitions: the new image takes
    // the old one's place whole.
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString finished = writeImage(image);
    FileSwap swap(folder);
    swap.add(finished, m_path);
    swap.commit();
    m_file.close();
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Soubor %1 nelze otevřít: %2").arg(m_path, m_file.errorString()));
    m_store.attach(m_file.handle(), m_path);
}

QString CdxIndex::writeRewritten(const std::vector<CdxTagDef>& defs, std::vector<CdxKeyList> lists,
                                 const std::vector<KeyType>& keyTypes, const QString& target, int codePage)
{
    QTemporaryFile tmp(FileSwap::finishedTemplate(QStringLiteral("cdx"), target));
    if (!tmp.open())
        throw Error(err::WriteFailed, QStringLiteral("Nelze vytvořit dočasný soubor indexu."));
    tmp.setAutoRemove(false);
    const QString path = tmp.fileName();
    tmp.close();
    try {
        auto ix = create(path, codePage);
        ix->m_store.resize(0);
        ix->rewrite(defs, std::move(lists), keyTypes);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return path;
}

// The changed pages of a tag as they will be written; reads the tag only, so tags are encoded side by side.
void CdxIndex::flushTag(CdxTag& t, bool pagesWritten)
{
    if (!t.m_changed && !t.m_headerDirty)
        return;
    for (size_t i = 0; !pagesWritten && i < t.m_dirty.size(); ++i) {
        auto it = t.m_nodes.find(t.m_dirty[i]);
        if (it == t.m_nodes.end() || !it->second->dirty)
            continue; // freed since, or listed twice
        writeBytes(t.m_dirty[i], encode(*it->second, t.m_pad));
        it->second->dirty = false;
    }
    t.m_dirty.clear();
    ++t.m_counter;
    if (t.m_headerNew) {
        // The statistics some writers keep at 0x10 are not ours to maintain: written as zeros.
        writeBytes(t.m_header, encodeTagHeader(t));
        t.m_headerNew = false;
    } else {
        // Root, free list and change counter; the rest of the header does not change.
        writeBytes(t.m_header, encodeTagHeader(t).left(12));
    }
    t.m_changed = false;
    t.m_headerDirty = false;
}

void CdxIndex::flush()
{
    if (m_mode != Mode::ReadWrite)
        return;
    if (!hasUnflushedChanges())
        return;
    // Remember what this flush overwrites so that a failure halfway leaves the file as it was
    // (a commit's buffer needs none: nothing reaches the file before its journal).
    const bool ownUndo = !m_undoOn && !m_store.buffering();
    if (ownUndo)
        beginUndo();
    try {
        size_t dirty = 0;
        for (const auto& t : m_tags)
            dirty += t->m_dirty.size();
        if (dirty >= 512 && m_tags.size() > 1) {
            // Every changed page of every tag, in file order: runs of adjacent pages are encoded
            // in place (a thread per tag) and each run joins the commit's buffer in one write.
            struct Page
            {
                quint32 offset;
                CdxNode* node;
                const CdxTag* tag;
            };
            std::vector<Page> pages;
            pages.reserve(dirty);
            for (const auto& t : m_tags)
                for (quint32 off : t->m_dirty)
                    if (auto it = t->m_nodes.find(off); it != t->m_nodes.end() && it->second->dirty)
                        pages.push_back({off, it->second.get(), t.get()});
            std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.offset < b.offset; });
            pages.erase(std::unique(pages.begin(), pages.end(),
                                    [](const Page& a, const Page& b) { return a.offset == b.offset; }),
                        pages.end());
            std::vector<std::pair<size_t, size_t>> runs; // [first, last) of `pages`
            for (size_t i = 0; i < pages.size(); ++i) {
                if (runs.empty() || pages[i].offset != pages[i - 1].offset + CdxPage)
                    runs.push_back({i, i});
                runs.back().second = i + 1;
            }
            std::vector<QByteArray> bytes(runs.size());
            std::vector<char*> at(pages.size());
            for (size_t r = 0; r < runs.size(); ++r) {
                bytes[r] = QByteArray(qsizetype(runs[r].second - runs[r].first) * CdxPage, Qt::Uninitialized);
                for (size_t i = runs[r].first; i < runs[r].second; ++i)
                    at[i] = bytes[r].data() + (i - runs[r].first) * CdxPage;
            }
            std::vector<std::future<void>> work;
            for (const auto& t : m_tags) {
                const CdxTag* tag = t.get();
                work.push_back(std::async(std::launch::async, [&, tag] {
                    for (size_t i = 0; i < pages.size(); ++i)
                        if (pages[i].tag == tag)
                            encodeInto(*pages[i].node, tag->m_pad, at[i]);
                }));
            }
            joinAll(work);
            for (size_t r = 0; r < runs.size(); ++r)
                writeBytes(pages[runs[r].first].offset, bytes[r]);
            for (const Page& p : pages)
                p.node->dirty = false;
            for (const auto& t : m_tags)
                flushTag(*t, true);
        } else {
            for (const auto& t : m_tags)
                flushTag(*t);
        }
        flushTag(*m_directory);
        flushFreeList();
    } catch (...) {
        if (ownUndo)
            rollbackUndo();
        throw;
    }
    if (ownUndo)
        endUndo();
}

bool CdxIndex::hasUnflushedChanges() const
{
    bool pending = m_directory->m_changed || m_directory->m_headerDirty || m_freeHeadDirty || !m_freedUnwritten.empty();
    for (const auto& t : m_tags)
        pending = pending || t->m_changed || t->m_headerDirty;
    return pending;
}

void CdxIndex::refreshTag(CdxTag& t)
{
    m_fileSize = m_store.size();
    const QByteArray th = readBytes(t.m_header, 12);
    t.m_root = le32(th.constData());
    t.m_counter = be32(th.constData() + 8);
    t.dropCache();
}

bool CdxIndex::refresh()
{
    if (hasUnflushedChanges())
        return false;
    m_fileSize = m_store.size();
    const QByteArray h = readBytes(0, 12);
    if (le32(h.constData()) != m_directory->m_root || be32(h.constData() + 8) != m_directory->m_counter) {
        reload();
        return true;
    }
    // Another user's free list: pages freed or taken change no tree we cache, so nothing to drop.
    m_directory->m_free = le32(h.constData() + 4);
    bool dropped = false;
    for (const auto& t : m_tags) {
        const QByteArray th = readBytes(t->m_header, 12);
        const quint32 root = le32(th.constData()), counter = be32(th.constData() + 8);
        if (root != t->m_root || counter != t->m_counter) {
            t->m_root = root;
            t->m_counter = counter;
            t->dropCache();
            dropped = true;
        }
    }
    return dropped;
}

void CdxIndex::reload()
{
    std::vector<std::pair<QString, KeyType>> known;
    for (const auto& t : m_tags)
        if (t->keyTypeKnown())
            known.emplace_back(t->name(), t->keyType());
    m_fileSize = m_store.size();
    readDirectory();
    for (const auto& [name, type] : known)
        if (CdxTag* t = tag(name))
            t->setKeyType(type);
}

void CdxIndex::beginUndo()
{
    m_undoOn = true;
    m_undoSize = m_store.size();
    m_undoPages.clear();
}

void CdxIndex::rollbackUndo()
{
    if (!m_undoOn)
        return;
    m_undoOn = false;
    for (const auto& [page, bytes] : m_undoPages) {
        try {
            os::writeAt(m_file.handle(), page, bytes);
        } catch (const Error&) {
        }
    }
    m_file.resize(m_undoSize);
    m_undoPages.clear();
    reload();
}

void CdxIndex::endUndo()
{
    m_undoOn = false;
    m_undoPages.clear();
}

} // namespace xb
