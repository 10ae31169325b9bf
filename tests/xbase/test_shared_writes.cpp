// Two users writing one table: what one appends survives the other's edits, and a reader never
// takes another user's page splits or growing file for damage. The second process is
// tests/xbase/lockhelper.
#include "test_session_util.h"

#include "xbase/dbf/decimal.h"
#include "xbase/os/os.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

QString makeFlats(const QTemporaryDir& dir, int rows)
{
    std::vector<std::vector<Value>> data;
    for (int i = 1; i <= rows; ++i)
        data.push_back({Value(QStringLiteral("byt %1").arg(i)), Value(Decimal(i))});
    return makeTable(
        dir.filePath(QStringLiteral("byty.dbf")),
        {FieldDef::make(QStringLiteral("JMENO"), 'C', 20), FieldDef::make(QStringLiteral("CISLO"), 'N', 8)}, data,
        {tag(QStringLiteral("JMENO"), QStringLiteral("jmeno"), QStringLiteral("CZECH"))});
}

Row named(Table& t, const QString& name)
{
    Row r = t.newRow();
    r.values[0] = Value(name);
    return r;
}

} // namespace

// User A opens and reads row 1, user B appends row 3, A saves row 1: the table keeps 3 rows, and
// A's next append is row 4 (it used to put back the count A had read, and then write over B's row).
TEST(SharedWrites, AnAppendOfAnotherUserSurvivesTheFirstSaveAfterAnOpen)
{
    QTemporaryDir dir;
    const QString path = makeFlats(dir, 2);
    auto a = Table::open(path, OpenMode::Shared);
    Row first = a->read(1);
    auto b = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(b->append(named(*b, QStringLiteral("od B"))), 3);
    first.values[0] = Value(QStringLiteral("změněno A"));
    a->write(1, first);
    EXPECT_EQ(Table::open(path, OpenMode::Shared)->recordCount(), 3);
    EXPECT_EQ(a->append(named(*a, QStringLiteral("od A"))), 4);
    auto check = Table::open(path, OpenMode::Shared);
    ASSERT_EQ(check->recordCount(), 4);
    EXPECT_EQ(check->read(3).values[0].toString().trimmed(), QStringLiteral("od B"));
    EXPECT_EQ(check->read(4).values[0].toString().trimmed(), QStringLiteral("od A"));
    EXPECT_EQ(tagsMismatch(*check), QString());
}

// A walk reads a row once for its deletion mark and once whole; the whole row is what the table
// holds: a write of this process between the two is seen at once (through the walk's own table
// or another one, as a detail form saves), another process's at the next read, or at the first
// one a moment after the step.
TEST(SharedWrites, AWalkReadsEachRowAsTheTableHoldsIt)
{
    QTemporaryDir dir;
    const QString path = makeFlats(dir, 4);
    QProcess helper;
    helper.start(QStringLiteral(LOCKHELPER), {path, QStringLiteral("5000")});
    ASSERT_TRUE(helper.waitForStarted(5000));
    ASSERT_TRUE(helper.waitForReadyRead(5000));
    ASSERT_EQ(helper.readLine().trimmed(), QByteArray("READY"));
    auto ask = [&](const QByteArray& command) {
        helper.write(command + '\n');
        helper.waitForReadyRead(10000);
        return helper.readLine().trimmed();
    };
    DataSession s;
    Cursor& c = s.use(path);
    auto other = Table::open(path, OpenMode::Shared);
    auto name = [&] { return c.row().values[0].toString().trimmed(); };

    c.goTop();
    c.table().write(1, named(c.table(), QStringLiteral("vlastní")));
    EXPECT_EQ(name(), QStringLiteral("vlastní"));

    c.skip();
    other->write(2, named(*other, QStringLiteral("jiná tabulka")));
    EXPECT_EQ(name(), QStringLiteral("jiná tabulka"));

    c.skip();
    EXPECT_EQ(name(), QStringLiteral("byt 3"));
    ASSERT_EQ(ask("write 3 JMENO jiný proces"), QByteArray("OK"));
    EXPECT_EQ(name(), QStringLiteral("jiný proces"));

    c.skip();
    ASSERT_EQ(ask("write 4 JMENO později"), QByteArray("OK"));
    os::sleepMs(150);
    EXPECT_EQ(name(), QStringLiteral("později"));
    c.skip();
    EXPECT_TRUE(c.eof());
    ask("quit");
    helper.waitForFinished(5000);
}

// Another process appends while this one opens the table, walks its tag, edits a row and closes it,
// again and again: no append is lost, no open or walk fails, and the tag stays true.
TEST(SharedWrites, AppendsOfAnotherProcessSurviveOpensWalksAndEdits)
{
    QTemporaryDir dir;
    const QString path = makeFlats(dir, 50);
    const int appends = 400;
    QProcess other;
    other.start(QStringLiteral(LOCKHELPER), {path, QStringLiteral("5000")});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("READY"));
    int sent = 0, answered = 0, rounds = 0;
    QStringList faults;
    while (answered < appends && rounds < 5000) {
        ++rounds;
        // A few appends at a time, so that they fall between and into our opens and saves.
        QByteArray commands;
        for (int i = 0; i < 8 && sent < appends; ++i, ++sent)
            commands += QStringLiteral("append %1 %2\n").arg(QChar(QLatin1Char('a' + sent % 26))).arg(sent).toUtf8();
        other.write(commands);
        try {
            auto t = Table::open(path, OpenMode::Shared);
            t->prepareRead();
            const qint64 keys = qint64(t->index()->tags().front()->entries().size());
            if (keys < 50)
                faults << QStringLiteral("the walk found %1 keys").arg(keys);
            Row r = t->read(1 + rounds % 50);
            r.values[1] = Value(Decimal(rounds));
            t->write(1 + rounds % 50, r);
        } catch (const Error& e) {
            faults << QStringLiteral("%1 %2").arg(e.number()).arg(e.message());
        }
        other.waitForReadyRead(0);
        while (other.canReadLine()) {
            const QByteArray line = other.readLine().trimmed();
            // Each append answers the record it got: the next one after the last.
            if (line != "OK " + QByteArray::number(51 + answered))
                faults << QStringLiteral("append %1 answered %2").arg(answered).arg(QString::fromUtf8(line));
            ++answered;
        }
    }
    other.write("quit\n");
    other.waitForFinished(5000);
    EXPECT_EQ(faults, QStringList());
    EXPECT_EQ(answered, appends);
    EXPECT_GE(rounds, appends / 8);
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(t->recordCount(), 50 + appends);
    EXPECT_EQ(tagsMismatch(*t), QString());
}

// An unbuffered replace without a lock of ours writes only the field replaced: the other fields
// keep what another user wrote while we waited for the record (they used to be written back as
// this user had read them).
TEST(SharedWrites, AnUnbufferedReplaceWritesOnlyTheFieldReplaced)
{
    QTemporaryDir dir;
    const QString path = makeFlats(dir, 3);
    QProcess other;
    other.start(QStringLiteral(LOCKHELPER), {path, QStringLiteral("5000")});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("READY"));
    auto ask = [&](const QByteArray& command) {
        other.write(command + '\n');
        other.waitForReadyRead(10000);
        return other.readLine().trimmed();
    };
    ASSERT_EQ(ask("rlock 2"), QByteArray("OK"));
    // The other user changes JMENO while we are already waiting for the record to replace CISLO.
    other.write("sleep 300\nwrite 2 JMENO od jiného\nunlock 2\n");
    other.waitForBytesWritten(5000);
    DataSession s;
    Cursor& c = s.use(path);
    c.go(2);
    c.replace(QStringLiteral("CISLO"), Value(Decimal(77)));
    c.go(3);
    c.remove();
    other.write("quit\n");
    other.waitForFinished(5000);
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(t->read(2).values[0].toString().trimmed(), QStringLiteral("od jiného"));
    EXPECT_TRUE(t->read(2).values[1] == Value(Decimal(77)));
    EXPECT_TRUE(t->read(3).deleted);
    EXPECT_EQ(tagsMismatch(*t), QString());
}

// A FIFO or another special file named like a table, memo or index is refused at once, never
// opened (a FIFO would hang the open).
TEST(SharedWrites, ASpecialFileIsNeverOpenedAsATable)
{
    QTemporaryDir dir;
    const QString flats = makeFlats(dir, 2);
    struct Case
    {
        const char* file;
        int error;
    };
    for (const Case& c : {Case{"fifo.dbf", err::NotATable}, Case{"byty.cdx", err::CorruptIndex}}) {
        const QString fifo = dir.filePath(QString::fromLatin1(c.file));
        QFile::remove(fifo);
        ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
        const QString table = fifo.endsWith(QLatin1String(".dbf")) ? fifo : flats;
        EXPECT_EQ(errorOf([&] { Table::open(table, OpenMode::Shared); }), c.error) << c.file;
        EXPECT_EQ(errorOf([&] { DbfTable::open(fifo, DbfTable::Mode::ReadOnly); }), err::NotATable) << c.file;
    }
}
