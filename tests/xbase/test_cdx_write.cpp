// Writing CDX trees: random inserts and deletes against a model, across flushes and reopening,
// bulk builds, and the runtime's own page layout.
#include "cdxtestutil.h"
#include "samplefiles.h"
#include "xbase/cdx/cdxindex.h"
#include "xbase/cdx/collation.h"
#include "xbase/dbf/codepage.h"
#include "xbase/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace xb;

namespace {

using Model = std::set<std::pair<QByteArray, quint32>>;

// Feeds the same inserts and removals to a CdxTag and to a Model, then compares the tree with the
// model. The model is a sorted set of key and record number, so modelEntries() already returns the
// order that entries() has to give. Keys come from randomKey(), and expectSame() does the
// comparison. The other tests work on CdxIndex directly: bulk rewriting, adding and removing tags,
// undo, collations, and two openers of one file. CdxTag pointers are fetched again by name, and
// the key type set again, after an index is reopened.
std::vector<CdxEntry> modelEntries(const Model& m)
{
    std::vector<CdxEntry> out;
    for (const auto& [k, r] : m)
        out.push_back({k, r});
    return out;
}

// One tag of the random test. The key type is kept here because it has to be given to the tag
// again after each reopening.
struct TagCase
{
    const char* name;
    KeyType type;
    int keyLength;
    const char* collation;
    bool nullable;
};

// BORN is one byte longer than a plain 8-byte date key because it is nullable. LONGKEY forces a
// deep tree: an inner entry takes 120 + 8 bytes, so a 512-byte page with its 12-byte header holds
// only three.
const TagCase cases[] = {
    {"NAME", KeyType::Character, 12, "MACHINE", false}, {"AMOUNT", KeyType::Numeric, 8, "MACHINE", false},
    {"BORN", KeyType::Date, 9, "MACHINE", true},        {"ID", KeyType::Integer, 4, "MACHINE", false},
    {"CZNAME", KeyType::Character, 20, "CZECH", false}, {"LONGKEY", KeyType::Character, 120, "MACHINE", false},
};

QByteArray randomKey(std::mt19937& rng, const CdxTag& tag)
{
    // The spec depends on the key type, so setKeyType() must have been called on the tag before.
    const KeySpec spec = tag.keySpec();
    switch (spec.type) {
    case KeyType::Character: {
        // Few distinct letters and lengths: many duplicates and shared prefixes.
        static const char* words[] = {"Čech",  "cena",  "chata", "Had",  "Ilona",
                                      "Řehoř", "Šimon", "Žofie", "Adam", "adam"};
        QString s = QString::fromUtf8(words[rng() % 10]);
        // Five letters at most plus seven extra ones make 12 characters, which just fits the key
        // length of NAME.
        const int extra = int(rng() % 8);
        for (int i = 0; i < extra; ++i)
            s += QChar(u'a' + int(rng() % 3));
        // The text is encoded in 1250, the code page the index itself is created and opened with.
        KeySpec cz = spec;
        cz.encodeText = [](const QString& t) { return CodePage::forNumber(1250)->encode(t); };
        return encodeKey(Value(s), cz);
    }
    // Steps of 0.125 from -125 to 125 are exact in binary, so no rounding enters the keys, and
    // both signs test the ordering of negative numbers.
    case KeyType::Numeric: return encodeKey(Value::dbl(double(int(rng() % 2001) - 1000) / 8.0), spec);
    case KeyType::Date:
        // One date in ten is null, and the others fall on only 400 days, so equal keys with
        // different record numbers are frequent.
        if (rng() % 10 == 0)
            return encodeKey(Value::null(Value::Type::Date), spec);
        return encodeKey(Value::date(QDate(1990, 1, 1).addDays(int(rng() % 400))), spec);
    case KeyType::Integer: return encodeKey(Value::integer(int(rng() % 100000) - 50000), spec);
    default: return encodeKey(Value::logical(rng() % 2), spec);
    }
}

void expectSame(CdxTag& tag, const Model& model, std::mt19937& rng)
{
    const auto want = modelEntries(model);
    // The structure is checked first, so that a broken tree is reported as such and not as a long
    // list of differing entries.
    ASSERT_EQ(tag.verifyStructure(), QStringList());
    ASSERT_EQ(tag.entries(), want) << tag.name().toStdString();
    // The test for an empty model keeps rng() % want.size() from dividing by zero once the
    // removals have emptied it.
    for (int i = 0; i < 20 && !want.empty(); ++i)
        ASSERT_TRUE(tag.contains(want[rng() % want.size()]));
    ASSERT_EQ(tag.keyCount(), qint64(want.size()));
    for (int i = 0; i < 20 && !want.empty(); ++i) {
        const size_t at = rng() % want.size();
        // Position and access by position are both checked against the index in the sorted model,
        // counted from zero.
        ASSERT_EQ(tag.position(want[at]), qint64(at));
        ASSERT_EQ(tag.at(qint64(at)), want[at]);
    }
}

} // namespace

TEST(CdxWrite, RandomInsertsAndDeletesMatchAModelAcrossReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.cdx");
    std::mt19937 rng(20240131);
    auto ix = CdxIndex::create(path, 1250);
    std::vector<Model> models(std::size(cases));
    for (const TagCase& c : cases) {
        CdxTagDef d;
        d.name = c.name;
        d.keyExpression = QStringLiteral("x");
        d.keyLength = c.keyLength;
        d.collation = c.collation;
        d.nullable = c.nullable;
        ix->addTag(d)->setKeyType(c.type);
    }
    // Flushes before the index object is dropped, then reads everything back from disk. CdxTag
    // pointers taken earlier are no longer valid afterwards, so the loops below ask for the tag by
    // name again.
    auto reopen = [&] {
        ix->flush();
        ix.reset();
        ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadWrite);
        for (const TagCase& c : cases)
            ix->tag(c.name)->setKeyType(c.type);
    };
    // The first reopening happens while the trees are still empty, since an empty tag must survive
    // it too.
    reopen();
    for (int round = 0; round < 6; ++round) {
        for (size_t t = 0; t < std::size(cases); ++t) {
            CdxTag& tag = *ix->tag(cases[t].name);
            Model& m = models[t];
            // Grow in the first rounds, shrink to almost nothing in the last ones.
            const int inserts = round < 3 ? 1500 : 100;
            // The first three rounds leave up to about 3000 keys. The fourth cuts these to some
            // 1400, and the fifth reaches zero, where the loop stops early; so pages are split,
            // merged and used again after emptying.
            const int removes = round < 3 ? 500 : 1700;
            for (int i = 0; i < inserts; ++i) {
                // The same key and record number can come up twice. The set then ignores the
                // second one, and the tree must do so too or entries() would differ.
                const CdxEntry e{randomKey(rng, tag), quint32(1 + rng() % 5000)};
                tag.insert(e);
                m.insert({e.key, e.recno});
            }
            for (int i = 0; i < removes && !m.empty(); ++i) {
                auto it = m.begin();
                std::advance(it, rng() % m.size());
                ASSERT_TRUE(tag.remove({it->first, it->second}));
                m.erase(it);
            }
            // Record numbers stop at 5000, so this pair can't exist even when its key does:
            // remove() has to compare the record number as well and report false.
            EXPECT_FALSE(tag.remove({randomKey(rng, tag), 999999}));
            expectSame(tag, m, rng);
        }
        reopen();
        for (size_t t = 0; t < std::size(cases); ++t)
            expectSame(*ix->tag(cases[t].name), models[t], rng);
    }
}

TEST(CdxWrite, KeysArrivingInOrderFillPagesAndStayFindable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("seq.cdx");
    auto ix = CdxIndex::create(path, 1250);
    CdxTagDef d{"ID", "id", "", false, true, false, false, "MACHINE", 4};
    CdxTag* t = ix->addTag(d);
    t->setKeyType(KeyType::Integer);
    const int n = 20000;
    // Ascending keys land at the right end of the tree each time, the usual case for a growing ID.
    for (int i = 1; i <= n; ++i)
        t->insert({encodeInt32(i), quint32(i)});
    ix->flush();
    // 2-byte entry infos hold record numbers below 1024, 3-byte ones the rest: a packed file.
    EXPECT_LT(QFile(path).size(), 200 * 1024);
    // The new object is opened before the old one goes away, so the flush above is what makes the
    // keys visible to it. The old tag pointer dies with the assignment and is fetched anew.
    ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadOnly);
    t = ix->tag("ID");
    t->setKeyType(KeyType::Integer);
    EXPECT_EQ(t->keyCount(), n);
    EXPECT_EQ(t->verifyStructure(), QStringList());
    for (int i = 1; i <= n; i += 97) {
        const auto r = t->seek({encodeInt32(i), false});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.entry->recno, quint32(i));
        // Key i belongs to record i and stands at the zero-based place i - 1.
        EXPECT_EQ(t->position(*r.entry), i - 1);
    }
    // The pair is already in the tree, yet the call must throw and not pass as a harmless repeat.
    EXPECT_THROW(t->insert({encodeInt32(1), 1}), Error); // read-only
}

// Our bulk build packs leaves the way the runtime does: rebuilding a runtime-made tag from its own
// entries gives the same leaf pages byte for byte.
TEST(CdxWrite, BulkBuildReproducesRuntimeLeaves)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("orders.cdx");
    QFile::copy(cdxtest::fixture("orders.cdx"), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // The fixture stays open as the reference, while the rewriting is done on the copy.
    auto original = CdxIndex::open(cdxtest::fixture("orders.cdx"), 1252, CdxIndex::Mode::ReadOnly);
    auto ix = CdxIndex::open(copy, 1252, CdxIndex::Mode::ReadWrite);
    const std::vector<std::pair<const char*, KeyType>> tags = {
        {"ORDERID", KeyType::Integer}, {"CUSTOMERID", KeyType::Character}, {"ORDERDATE", KeyType::Date}};
    // The three vectors run in parallel: element i of each describes the same tag for rewrite().
    std::vector<CdxTagDef> defs;
    std::vector<CdxKeyList> lists;
    std::vector<KeyType> types;
    for (const auto& [name, type] : tags) {
        CdxTag* t = original->tag(name);
        t->setKeyType(type);
        defs.push_back(t->def());
        CdxKeyList l(t->keyLength());
        // entries() returns the keys in tree order, so the list is handed over already sorted.
        for (const auto& e : t->entries())
            l.add(e.key, e.recno);
        lists.push_back(std::move(l));
        types.push_back(type);
    }
    // Replaces the whole set of tags, not only those named: the copy had six, and only these three
    // are left.
    ix->rewrite(defs, std::move(lists), types);
    // Closes the copy so that its bytes are complete on disk before they are read below.
    ix.reset();
    QFile a(cdxtest::fixture("orders.cdx")), b(copy);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    const QByteArray ab = a.readAll(), bb = b.readAll();
    // Compare the leaf level: the first leaf of each tag, found through its root's first child.
    auto firstLeaf = [](const QByteArray& file, quint32 header) {
        auto u32 = [&](int o) {
            return quint32(quint8(file[o])) | quint32(quint8(file[o + 1])) << 8 | quint32(quint8(file[o + 2])) << 16 |
                   quint32(quint8(file[o + 3])) << 24;
        };
        quint32 page = u32(int(header));
        // Bit 2 in the first byte of a page marks a leaf.
        while (!(quint8(file[int(page)]) & 2)) {
            const int kl = quint8(file[int(header) + 12]);
            // The first entry follows the 12-byte page header and holds the key, a 4-byte record
            // number and the 4-byte child offset. With a key length of 4 the child offset is at
            // page + 20.
            const int e = int(page) + 12 + kl + 4;
            page = quint32(quint8(file[e])) << 24 | quint32(quint8(file[e + 1])) << 16 |
                   quint32(quint8(file[e + 2])) << 8 | quint32(quint8(file[e + 3]));
        }
        // Siblings differ with the page placement: compare what follows them.
        return file.mid(int(page) + 12, 500);
    };
    auto reopened = CdxIndex::open(copy, 1252, CdxIndex::Mode::ReadOnly);
    // Names come back in alphabetical order, although ORDERID was handed over first.
    ASSERT_EQ(reopened->tagNames(), (QStringList{"CUSTOMERID", "ORDERDATE", "ORDERID"}));
    for (const auto& [name, type] : tags) {
        SCOPED_TRACE(name);
        CdxTag* t = reopened->tag(name);
        t->setKeyType(type);
        EXPECT_EQ(t->entries(), original->tag(name)->entries());
    }
    // Directory at 1024, right after the file header, as the runtime requires.
    EXPECT_EQ(quint8(bb[0]) | quint8(bb[1]) << 8, 1024);
    EXPECT_EQ(quint8(bb[14]), 0xE0);
    // The runtime's first leaves and ours hold the same bytes.
    EXPECT_EQ(firstLeaf(ab, 33280), firstLeaf(bb, reopened->tag("ORDERID")->headerOffset()));
    // (The runtime's CUSTOMERID leaves are not full: that tag grew by inserts, not by a build.)
    EXPECT_EQ(firstLeaf(ab, 3072), firstLeaf(bb, reopened->tag("ORDERDATE")->headerOffset()));
}

TEST(CdxWrite, TagsComeAndGo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tags.cdx");
    auto ix = CdxIndex::create(path, 1250);
    CdxTagDef d{"B", "b", "", false, false, false, false, "MACHINE", 5};
    ix->addTag(d);
    d.name = "a";
    d.forExpression = "!DELETED()";
    d.candidate = true;
    ix->addTag(d);
    // A second tag of the same name is refused, and so is the 13-character name below. Neither
    // attempt may leave a trace, which the list of names after reopening confirms.
    EXPECT_THROW(ix->addTag(d), Error);
    d.name = "TOO_LONG_NAME";
    EXPECT_THROW(ix->addTag(d), Error);
    ix->flush();
    ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadWrite);
    // The name given as "a" is stored in upper case and sorts before B, and the lookups below find
    // it in either case.
    EXPECT_EQ(ix->tagNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(ix->tag("a")->def().forExpression, "!DELETED()");
    EXPECT_TRUE(ix->tag("a")->def().candidate);
    ix->removeTag("A");
    EXPECT_THROW(ix->removeTag("A"), Error);
    ix->flush();
    ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadOnly);
    EXPECT_EQ(ix->tagNames(), QStringList{"B"});
}

TEST(CdxWrite, UndoPutsTheFileBackByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u.cdx");
    auto ix = CdxIndex::create(path, 1250);
    CdxTag* t = ix->addTag({"N", "n", "", false, false, false, false, "MACHINE", 4});
    t->setKeyType(KeyType::Integer);
    for (int i = 0; i < 500; ++i)
        t->insert({encodeInt32(i), quint32(i + 1)});
    // The bytes saved next must be the complete state, so pending pages have to be written first.
    ix->flush();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray before = f.readAll();
    f.close();
    ix->beginUndo();
    // 2500 more keys split pages and lengthen the file, so the rollback must also bring back the
    // old length, not only the old contents.
    for (int i = 500; i < 3000; ++i)
        ix->tag("N")->insert({encodeInt32(i), quint32(i + 1)});
    // Key 7 was inserted with record number 8; removing it changes a page that existed before the
    // undo began.
    ix->tag("N")->remove({encodeInt32(7), 8});
    // The changes reach the disk before the rollback, which therefore has to restore the file
    // itself and not merely drop pages in memory.
    ix->flush();
    ix->rollbackUndo();
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    ix->tag("N")->setKeyType(KeyType::Integer);
    // The index object must remain usable and count the old keys, without being opened again.
    EXPECT_EQ(ix->tag("N")->keyCount(), 500);
}

TEST(CdxWrite, UnknownCollationIsReadableButNotMaintainable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.cdx");
    auto ix = CdxIndex::create(path, 1250);
    // A tag with an unknown collation can be created and read; the refusal comes only when
    // maintenance is asked for.
    ix->addTag({"G", "g", "", false, false, false, false, "GENERAL", 20});
    ix->addTag({"CZ", "c", "", false, false, false, false, "CZECH", 20});
    ix->flush();
    ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadWrite);
    EXPECT_TRUE(ix->tag("CZ")->isMaintainable());
    EXPECT_FALSE(ix->tag("G")->isMaintainable());
    EXPECT_EQ(ix->tag("G")->keyCount(), 0);
    try {
        // One such tag is enough to refuse the whole index, even though CZ could be maintained.
        // The message has to name the collation concerned.
        ix->requireMaintainable();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TableReadOnly);
        EXPECT_TRUE(e.message().contains("GENERAL"));
    }
    // CZECH exists for 1250, 852 and 895 only.
    ix = CdxIndex::open(path, 1252, CdxIndex::Mode::ReadOnly);
    EXPECT_FALSE(ix->tag("CZ")->isMaintainable());
}

// Two users of one index file: what one writes and flushes, the other sees after refresh(), and
// their new pages never overlap.
TEST(CdxWrite, TwoOpenersSeeEachOthersChangesAfterRefresh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.cdx");
    {
        auto ix = CdxIndex::create(path, 1250);
        ix->addTag({"N", "n", "", false, false, false, false, "MACHINE", 4})->setKeyType(KeyType::Integer);
        ix->flush();
    }
    // Both stay open at the same time, so neither may rely on pages it read before the other
    // wrote.
    auto a = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadWrite);
    auto b = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadWrite);
    a->tag("N")->setKeyType(KeyType::Integer);
    b->tag("N")->setKeyType(KeyType::Integer);
    // One model serves both openers, because they take turns and work on the same tree.
    Model model;
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        // Even rounds write through b and read through a; odd rounds swap the roles.
        CdxIndex& w = round % 2 ? *a : *b;
        CdxIndex& r = round % 2 ? *b : *a;
        // The writer has to know the current tree and file end before it changes pages, or it
        // would build on an outdated state and overwrite the other's work.
        w.refresh();
        for (int i = 0; i < 300; ++i) {
            const CdxEntry e{encodeInt32(int(rng() % 100000)), quint32(1 + rng() % 1000)};
            w.tag("N")->insert(e);
            model.insert({e.key, e.recno});
        }
        for (int i = 0; i < 100; ++i) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            ASSERT_TRUE(w.tag("N")->remove({it->first, it->second}));
            model.erase(it);
        }
        w.flush();
        // A result of true means that a change by the other opener was noticed; without the flush
        // above there would be nothing to notice.
        EXPECT_TRUE(r.refresh());
        ASSERT_EQ(r.tag("N")->entries(), modelEntries(model)) << "round " << round;
        ASSERT_EQ(r.tag("N")->verifyStructure(), QStringList());
    }
}
