// The runtime-made sample indexes: every tag reads, walks in the order of its keys both ways,
// answers positions, and finds every record of its table by seek with the key computed from the
// row; the two damaged files show their faults.
#include "cdxtestutil.h"
#include "samplefiles.h"
#include "xbase/cdx/cdxindex.h"
#include "xbase/error.h"

#include <gtest/gtest.h>

#include <set>

using namespace xb;
using cdxtest::RawTable;

namespace {

struct Sample
{
    const char* table;
    const char* index;
    int tags;
};

const Sample sound[] = {
    {"customercustomerdemo.dbf", "customercustomerdemo.cdx", 2},
    {"customerdemographics.dbf", "customerdemographics.cdx", 1},
    {"employees.dbf", "employees.cdx", 4},
    {"employeeterritories.dbf", "employeeterritories.cdx", 2},
    {"orderdetails.dbf", "orderdetails.cdx", 3},
    {"orders.dbf", "orders.cdx", 6},
    {"products.dbf", "products.cdx", 4},
    {"region.dbf", "region.cdx", 1},
    {"shippers.dbf", "shippers.cdx", 1},
    {"suppliers.dbf", "suppliers.cdx", 3},
    {"territories.dbf", "territories.cdx", 2},
};

bool before(const CdxEntry& a, const CdxEntry& b)
{
    const int c = std::memcmp(a.key.constData(), b.key.constData(), a.key.size());
    return c < 0 || (c == 0 && a.recno < b.recno);
}

class SampleIndex : public ::testing::TestWithParam<Sample>
{
};

} // namespace

TEST_P(SampleIndex, EveryTagWalksInKeyOrderAndFindsEveryRecord)
{
    const Sample s = GetParam();
    const RawTable table = RawTable::read(cdxtest::fixture(s.table));
    auto ix = CdxIndex::open(cdxtest::fixture(s.index), 1252, CdxIndex::Mode::ReadOnly);
    ASSERT_EQ(int(ix->tags().size()), s.tags);
    for (const auto& tp : ix->tags()) {
        CdxTag& tag = *tp;
        SCOPED_TRACE(tag.name().toStdString());
        tag.setKeyType(table.keyType(tag.def().keyExpression));
        EXPECT_EQ(tag.verifyStructure(), QStringList());
        const std::vector<CdxEntry> all = tag.entries();
        EXPECT_EQ(tag.keyCount(), qint64(all.size()));
        // No sample tag has a FOR clause or is unique: one key per row.
        ASSERT_EQ(all.size(), table.rows.size());
        std::set<quint32> recnos;
        for (size_t i = 0; i < all.size(); ++i) {
            recnos.insert(all[i].recno);
            if (i) {
                EXPECT_TRUE(before(all[i - 1], all[i])) << "entry " << i;
            }
            EXPECT_EQ(tag.position(all[i]), qint64(i));
            EXPECT_EQ(tag.at(qint64(i)), all[i]);
        }
        EXPECT_EQ(recnos.size(), table.rows.size());
        // The walk one step at a time, both ways.
        std::vector<CdxEntry> fwd, back;
        for (auto e = tag.first(); e; e = tag.next(*e))
            fwd.push_back(*e);
        for (auto e = tag.last(); e; e = tag.previous(*e))
            back.push_back(*e);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(fwd, all);
        EXPECT_EQ(back, all);
        // Keys computed from the rows are the stored ones, and a seek finds each record.
        const KeySpec spec = tag.keySpec();
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const Value v = table.eval(tag.def().keyExpression, table.rows[r]);
            const QByteArray key = encodeKey(v, spec);
            const CdxEntry mine{key, quint32(r + 1)};
            EXPECT_TRUE(tag.contains(mine)) << "record " << r + 1 << " key " << key.toHex().constData();
            const CdxSeekResult found = tag.seek(CdxSeekKey{key, false});
            ASSERT_TRUE(found.found) << "record " << r + 1;
            EXPECT_EQ(found.entry->key, key);
            EXPECT_LE(found.entry->recno, quint32(r + 1)); // the first of equal keys
            const auto lastEqual = tag.seekLast(CdxSeekKey{key, false});
            ASSERT_TRUE(lastEqual);
            EXPECT_EQ(lastEqual->key, key);
            EXPECT_GE(lastEqual->recno, quint32(r + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Northwind, SampleIndex, ::testing::ValuesIn(sound), [](const auto& info) {
    return std::string(QByteArray(info.param.table).replace(".dbf", "").constData());
});

TEST(SampleIndexFacts, HeadersReadAsWritten)
{
    auto ix = CdxIndex::open(cdxtest::fixture("orders.cdx"), 1252, CdxIndex::Mode::ReadOnly);
    EXPECT_EQ(ix->tagNames(),
              (QStringList{"CUSTOMERID", "EMPLOYEEID", "ORDERDATE", "ORDERID", "SHIPPEDDAT", "SHIPPERID"}));
    const CdxTagDef& id = ix->tag("orderid")->def();
    EXPECT_TRUE(id.candidate);
    EXPECT_FALSE(id.nullable);
    EXPECT_EQ(id.keyLength, 4);
    EXPECT_EQ(id.keyExpression, "orderid");
    const CdxTagDef& date = ix->tag("ORDERDATE")->def();
    EXPECT_TRUE(date.nullable);
    EXPECT_FALSE(date.candidate);
    EXPECT_EQ(date.keyLength, 9);
    EXPECT_EQ(date.collation, "MACHINE");
    auto dcx = CdxIndex::open(cdxtest::fixture("northwind.dcx"), 1252, CdxIndex::Mode::ReadOnly);
    const CdxTagDef& on = dcx->tag("OBJECTNAME")->def();
    EXPECT_EQ(on.keyExpression, "STR(parentid)+objecttype+LOWER(objectname)");
    EXPECT_EQ(on.forExpression, ".NOT.DELETED()");
    EXPECT_EQ(on.keyLength, 148);
}

TEST(SampleIndexFacts, PrefixSeekAndNear)
{
    const RawTable table = RawTable::read(cdxtest::fixture("employees.dbf"));
    auto ix = CdxIndex::open(cdxtest::fixture("employees.cdx"), 1252, CdxIndex::Mode::ReadOnly);
    CdxTag* t = ix->tag("LASTNAME");
    t->setKeyType(KeyType::Character);
    const KeySpec spec = t->keySpec();
    // "D" is a prefix of DAVOLIO and DODSWORTH: the first of them.
    CdxSeekResult r = t->seek(seekKey(Value(QStringLiteral("D")), spec, false));
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(r.entry->key.startsWith("DAVOLIO"));
    // With an exact seek "D" is a whole key that is not there; near lands on DAVOLIO.
    r = t->seek(seekKey(Value(QStringLiteral("D")), spec, true));
    EXPECT_FALSE(r.found);
    ASSERT_TRUE(r.entry);
    EXPECT_TRUE(r.entry->key.startsWith("DAVOLIO"));
    // Past the last key there is nothing.
    r = t->seek(seekKey(Value(QStringLiteral("ZZZ")), spec, false));
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.entry);
    const auto lastD = t->seekLast(seekKey(Value(QStringLiteral("D")), spec, false));
    ASSERT_TRUE(lastD);
    EXPECT_TRUE(lastD->key.startsWith("DODSWORTH"));
}

// Customers.CDX and Categories.CDX were damaged by another writer: the primary keys are empty and
// two tags of Customers are out of order. Reading must still work; the faults must be visible.
TEST(SampleIndexFacts, DamagedFilesShowTheirFaults)
{
    const RawTable customers = RawTable::read(cdxtest::fixture("customers.dbf"));
    auto ix = CdxIndex::open(cdxtest::fixture("Customers.CDX"), 1252, CdxIndex::Mode::ReadOnly);
    for (const auto& t : ix->tags())
        t->setKeyType(KeyType::Character);
    EXPECT_EQ(ix->tag("CUSTOMERID")->keyCount(), 0);
    EXPECT_EQ(customers.rows.size(), 91u);
    for (const char* name : {"CITY", "COMPANYNAM"}) {
        const auto all = ix->tag(name)->entries();
        bool ordered = true;
        for (size_t i = 1; i < all.size(); ++i)
            ordered = ordered && before(all[i - 1], all[i]);
        EXPECT_FALSE(ordered) << name;
        EXPECT_FALSE(ix->tag(name)->verifyStructure().isEmpty()) << name;
    }
    auto cat = CdxIndex::open(cdxtest::fixture("Categories.CDX"), 1252, CdxIndex::Mode::ReadOnly);
    cat->tag("CATEGORYID")->setKeyType(KeyType::Integer);
    EXPECT_EQ(cat->tag("CATEGORYID")->keyCount(), 0);
}

TEST(SampleIndexFacts, MissingAndBogusFiles)
{
    try {
        CdxIndex::open(QStringLiteral("/nonexistent/x.cdx"), 1250, CdxIndex::Mode::ReadOnly);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    try {
        CdxIndex::open(cdxtest::fixture("orders.dbf"), 1250, CdxIndex::Mode::ReadOnly);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::CorruptIndex);
    }
}
