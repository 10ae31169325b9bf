// The property blob of container objects and the row id function.
#include "xbase/dbc/dbcprops.h"
#include "xbase/error.h"
#include "xbase/dbc/newidcx.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace xb;

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
} // namespace

// Entries exactly as a runtime-made container stores them.
TEST(DbcProperties, ReadsRuntimeEntries)
{
    // Database: Version 10 (4 bytes), Comment "" ; Table: Class 1, Path "orders.dbf".
    const QByteArray blob = hex("0b000000010018"
                                "0000000a"
                                "0800000001000700"
                                "0800000001000201"
                                "12000000010001"
                                "6f72646572732e64626600");
    const DbcProperties p = DbcProperties::parse(blob);
    ASSERT_EQ(p.entries().size(), 4);
    EXPECT_EQ(p.number(dbcprop::Version), 10);
    EXPECT_TRUE(p.contains(dbcprop::Comment));
    EXPECT_EQ(p.string(dbcprop::Comment), QByteArray());
    EXPECT_EQ(p.number(dbcprop::Class), 1);
    EXPECT_EQ(p.string(dbcprop::Path), QByteArray("orders.dbf"));
    EXPECT_FALSE(p.contains(dbcprop::PrimaryKey));
    EXPECT_EQ(p.toBlob(), blob);
}

TEST(DbcProperties, WritesWhatItReads)
{
    DbcProperties p;
    p.setString(dbcprop::DefaultValue, "newidcx()");
    p.setString(dbcprop::RuleExpression, "rok>=2007");
    p.setLogical(dbcprop::IsUnique, true);
    p.setNumber(dbcprop::Version, -1);
    // Replacing keeps the entry's place.
    p.setString(dbcprop::DefaultValue, "0");
    const QByteArray blob = p.toBlob();
    // First entry: length 4+2+1+2 = 9, id 11, "0" NUL.
    EXPECT_EQ(blob.left(9), hex("09000000"
                                "0100"
                                "0b"
                                "3000"));
    const DbcProperties q = DbcProperties::parse(blob);
    EXPECT_EQ(q.string(dbcprop::DefaultValue), QByteArray("0"));
    EXPECT_EQ(q.string(dbcprop::RuleExpression), QByteArray("rok>=2007"));
    EXPECT_TRUE(q.logical(dbcprop::IsUnique));
    EXPECT_EQ(q.number(dbcprop::Version), -1);
    EXPECT_EQ(q.entries().first().id, QByteArray(1, char(dbcprop::DefaultValue)));
    DbcProperties r = q;
    r.remove(dbcprop::RuleExpression);
    EXPECT_FALSE(DbcProperties::parse(r.toBlob()).contains(dbcprop::RuleExpression));
}

TEST(DbcProperties, RefusesDamagedBlobs)
{
    const char* cases[] = {
        "20000000010007616200", // length runs past the end
        "05000000010007",       // length shorter than its own head
        "0800000000000700",     // id of length 0
        "0b00",                 // cut inside the head
    };
    for (const char* c : cases) {
        try {
            DbcProperties::parse(hex(c));
            ADD_FAILURE() << c;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::TableCorrupt) << c;
        }
    }
    // Zero padding behind the last entry is no damage.
    EXPECT_EQ(DbcProperties::parse(hex("0800000001001101"
                                       "00000000"))
                  .entries()
                  .size(),
              1);
}

TEST(NewIdcx, TenCharactersOfBase36TimeOrdered)
{
    const QDateTime t1(QDate(2009, 3, 1), QTime(8, 0, 0), Qt::UTC);
    const QDateTime t2 = t1.addSecs(1);
    const QString a = NewIdcx::candidate(t1);
    const QString b = NewIdcx::candidate(t2);
    for (const QString& id : {a, b}) {
        ASSERT_EQ(id.size(), 10);
        for (QChar c : id)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << id.toStdString();
    }
    EXPECT_LT(a, b); // a later second sorts later, whatever the random part
    EXPECT_LT(NewIdcx::timePrefix(QDateTime(QDate(2010, 12, 31), QTime(23, 59), Qt::UTC)),
              NewIdcx::timePrefix(QDateTime(QDate(2011, 1, 1), QTime(0, 0), Qt::UTC)));
    EXPECT_EQ(NewIdcx::timePrefix(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 35), Qt::UTC)), "00000Z");
}

TEST(NewIdcx, NeverRepeatsAndAvoidsTakenIds)
{
    QSet<QString> table;
    // Many ids within one second: the process never hands one out twice.
    for (int i = 0; i < 20000; ++i) {
        const QString id = NewIdcx::make([&](const QString& s) { return table.contains(s); });
        ASSERT_FALSE(table.contains(id));
        table.insert(id);
    }
    // A table that knows every id refuses them all: uniqueness error, never a duplicate.
    try {
        NewIdcx::make([](const QString&) { return true; }, 5);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::UniquenessViolated);
    }
    // Taken ids are skipped.
    int asked = 0;
    const QString id = NewIdcx::make([&](const QString&) { return ++asked < 3; });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(id.size(), 10);
}
