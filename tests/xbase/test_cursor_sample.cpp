// Tables the runtime wrote: every tag holds exactly the keys our evaluation of its expressions
// gives (the two damaged index files excepted), and cursors walk and seek in every order.
#include "samplefiles.h"
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

TEST(CursorSample, EveryTagOfTheSampleMatchesOurKeys)
{
    const QDir sample(QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample"));
    // The damaged files of the sample: their primary keys hold nothing, two tags are out of order.
    const std::map<QString, QString> damaged{{QStringLiteral("categories.dbf"), QStringLiteral("CATEGORYID")},
                                             {QStringLiteral("customers.dbf"), QStringLiteral("CITY")}};
    int tables = 0;
    for (const QString& f : sample.entryList({QStringLiteral("*.dbf")})) {
        SCOPED_TRACE(f.toStdString());
        auto t = Table::open(sample.filePath(f), OpenMode::NoUpdate);
        ASSERT_TRUE(t->index());
        auto it = damaged.find(f);
        EXPECT_EQ(tagsMismatch(*t), it == damaged.end() ? QString() : it->second);
        ++tables;
    }
    EXPECT_EQ(tables, 13);
}

TEST(CursorSample, CursorsWalkAndSeekInTheRuntimesOrders)
{
    DataSession s;
    Cursor& c = s.use(QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample/orders.dbf"), {}, OpenMode::NoUpdate);
    const qint64 visible = c.visibleCount();
    for (const QString& tag : c.table().tagNames()) {
        SCOPED_TRACE(tag.toStdString());
        c.setOrder(tag);
        std::vector<qint64> rows = c.visibleRecords();
        EXPECT_EQ(qint64(rows.size()), visible);
        c.setOrder(tag, true);
        std::vector<qint64> back = c.visibleRecords();
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, rows);
    }
    c.setOrder(QStringLiteral("orderid"));
    c.goBottom();
    const qint64 last = c.recNo();
    const Value id = c.value("ORDERID");
    c.goTop();
    EXPECT_TRUE(c.seek(id));
    EXPECT_EQ(c.recNo(), last);
    c.setOrder(QStringLiteral("customerid"));
    EXPECT_TRUE(c.seek(Value(QStringLiteral("VINET"))));
    EXPECT_EQ(c.value("CUSTOMERID").toString().trimmed(), "VINET");
    EXPECT_TRUE(c.isReadOnly());
}
