// Locks between processes, between sessions of one process, and what each sees of the other's
// writes. The second process is tests/xbase/lockhelper.
#include "test_session_util.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/os/os.h"
#include "xbase/session/table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xb;

namespace {

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

QString makeTable(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("byty.dbf"));
    auto t = DbfTable::create(
        path, {FieldDef::make(QStringLiteral("JMENO"), 'C', 20), FieldDef::make(QStringLiteral("CISLO"), 'N', 5)});
    for (int i = 1; i <= rows; ++i) {
        QByteArray rec = t->blankRecord();
        t->setValue(rec.data(), 0, Value(QStringLiteral("řádek %1").arg(i)));
        t->setValue(rec.data(), 1, Value(Decimal(i)));
        t->appendRecord(rec.constData());
    }
    t.reset();
    TagDefinition tag;
    tag.name = QStringLiteral("JMENO");
    tag.keyExpression = QStringLiteral("jmeno");
    tag.collation = QStringLiteral("CZECH");
    Table::open(path, OpenMode::Exclusive)->addTag(tag);
    return path;
}

// The other user: a process with a session of its own on the same table.
class Other
{
public:
    Other(const QString& table, int retryMs)
    {
        m_p.start(QStringLiteral(LOCKHELPER), {table, QString::number(retryMs)});
        EXPECT_TRUE(m_p.waitForStarted(5000));
        m_first = line();
    }
    ~Other()
    {
        if (m_p.state() == QProcess::Running) {
            m_p.write("quit\n");
            m_p.waitForFinished(5000);
        }
    }
    QString first() const { return m_first; }
    QString ask(const QString& cmd)
    {
        m_p.write((cmd + QLatin1Char('\n')).toUtf8());
        return line();
    }

private:
    QString line()
    {
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(20000))
                return QStringLiteral("TIMEOUT");
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    QProcess m_p;
    QString m_first;
};

class LockTest : public ::testing::Test
{
protected:
    void SetUp() override { path = makeTable(dir, 5); }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(LockTest, RecordHeldByOneProcessIsRefusedToTheOtherAfterTheRetry)
{
    DataSession s;
    s.settings().lockRetryMs = 200;
    Cursor& c = s.use(path);
    c.table().lockRecord(2);

    Other other(path, 300);
    ASSERT_EQ(other.first(), "READY");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(other.ask("rlock 2"), "ERR 109");
    EXPECT_GE(t.elapsed(), 280);           // it kept trying for its retry time
    EXPECT_EQ(other.ask("rlock 1"), "OK"); // other records stay free

    // The other way round, and the lock is free once released.
    EXPECT_EQ(errorOf([&] { c.table().lockRecord(1); }), err::RecordInUseByAnother);
    EXPECT_EQ(other.ask("unlock 1"), "OK");
    EXPECT_EQ(errorOf([&] { c.table().lockRecord(1); }), 0);
    c.table().unlockRecord(2);
    EXPECT_EQ(other.ask("rlock 2"), "OK");
}

TEST_F(LockTest, FileLockAndRecordLocksExcludeEachOther)
{
    DataSession s;
    s.settings().lockRetryMs = 150;
    Cursor& c = s.use(path);
    Other other(path, 150);
    ASSERT_EQ(other.first(), "READY");

    ASSERT_EQ(other.ask("flock"), "OK");
    EXPECT_EQ(errorOf([&] { c.table().lockRecord(3); }), err::RecordInUseByAnother);
    EXPECT_EQ(errorOf([&] { c.table().lockFile(); }), err::FileInUseByAnother);
    // An append needs the header, which the file lock covers.
    EXPECT_EQ(errorOf([&] { c.append(); }), err::FileInUseByAnother);
    // A write needs its record.
    c.go(4);
    EXPECT_EQ(errorOf([&] { c.replace("JMENO", Value(QStringLiteral("x"))); }), err::RecordInUseByAnother);
    EXPECT_EQ(c.table().recordCount(), 5);
    ASSERT_EQ(other.ask("unlockall"), "OK");

    c.table().lockRecord(3);
    EXPECT_EQ(other.ask("flock"), "ERR 108");
    EXPECT_EQ(other.ask("rlock 4"), "OK");
    c.table().unlockRecord(3);
    EXPECT_EQ(other.ask("flock"), "OK"); // its own record lock does not stand in its way
    EXPECT_EQ(other.ask("unlockall"), "OK");
    EXPECT_EQ(errorOf([&] { c.table().lockRecord(4); }), 0);
}

TEST_F(LockTest, EachProcessSeesEveryCommittedAppendAndWrite)
{
    DataSession s;
    Cursor& c = s.use(path);
    Other other(path, 2000);
    ASSERT_EQ(other.first(), "READY");

    for (int i = 0; i < 10; ++i) {
        c.append();
        c.replace("JMENO", Value(QStringLiteral("my %1").arg(i)));
        EXPECT_EQ(other.ask(QStringLiteral("append jiný %1").arg(i)), QStringLiteral("OK %1").arg(7 + 2 * i));
    }
    EXPECT_EQ(c.recordCount(), 25);
    EXPECT_EQ(other.ask("count"), "OK 25");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(c.table().readField(7 + 2 * i, 0).toString().trimmed(), QStringLiteral("jiný %1").arg(i));
        EXPECT_EQ(other.ask(QStringLiteral("read %1 JMENO").arg(6 + 2 * i)), QStringLiteral("OK my %1").arg(i));
    }
    // A walk of the table reaches rows the other process appended after the walk began.
    c.goBottom();
    EXPECT_EQ(c.recNo(), 25);
    EXPECT_EQ(other.ask("append poslední"), "OK 26");
    c.skip();
    EXPECT_FALSE(c.eof());
    EXPECT_EQ(c.value("JMENO").toString().trimmed(), "poslední");

    // The index the other process kept: its rows are found by seek, in order.
    c.setOrder(QStringLiteral("jmeno"));
    EXPECT_TRUE(c.seek(Value(QStringLiteral("jiný 5"))));
    EXPECT_EQ(c.recNo(), 17);
    c.skip();
    EXPECT_EQ(c.value("JMENO").toString().trimmed(), "jiný 6");
    EXPECT_EQ(other.ask("append aaa"), "OK 27");
    c.goTop();
    EXPECT_EQ(c.recNo(), 27);
    c.setOrder({});
    EXPECT_EQ(testutil::tagsMismatch(c.table()), QString()); // both kept one index true

    // No stale row: a value written by the other process is what we read next.
    c.go(1);
    EXPECT_EQ(other.ask("write 1 JMENO změněno"), "OK");
    EXPECT_EQ(c.value("JMENO").toString().trimmed(), "změněno");
}

TEST_F(LockTest, TwoSessionsOfOneProcessExcludeEachOtherAndClosingOneDropsNoOtherLock)
{
    DataSession a, b;
    b.settings().lockRetryMs = 100;
    Cursor& ca = a.use(path);
    Cursor& cb = b.use(path);
    ca.table().lockRecord(1);
    EXPECT_EQ(errorOf([&] { cb.table().lockRecord(1); }), err::RecordInUseByAnother);

    {
        DataSession c;
        c.use(path);
        c.closeAll(); // closing another descriptor of the file
    }
    b.closeAll();
    Other other(path, 100);
    ASSERT_EQ(other.first(), "READY");
    EXPECT_EQ(other.ask("rlock 1"), "ERR 109");
    a.closeAll(); // closing the table releases its locks
    EXPECT_EQ(other.ask("rlock 1"), "OK");
}

TEST_F(LockTest, ExclusiveOpenExcludesEveryOtherOpen)
{
    {
        DataSession s;
        s.use(path, {}, OpenMode::Exclusive);
        Other other(path, 100);
        EXPECT_EQ(other.first(), "ERR 1705");
        DataSession s2;
        EXPECT_EQ(errorOf([&] { s2.use(path); }), err::FileAccessDenied);
    }
    DataSession s;
    s.use(path);
    DataSession s2;
    EXPECT_EQ(errorOf([&] { s2.use(path, {}, OpenMode::Exclusive); }), err::FileAccessDenied);
    Other other(path, 100);
    EXPECT_EQ(other.first(), "READY"); // shared opens live side by side
}

TEST_F(LockTest, TwoProcessesAppendingInTurnKeepOneIndexTrue)
{
    DataSession s;
    Cursor& c = s.use(path);
    Other other(path, 2000);
    ASSERT_EQ(other.first(), "READY");
    // Enough keys to split leaves and interior pages on both sides.
    for (int i = 0; i < 300; ++i) {
        c.append();
        c.replace("JMENO", Value(QStringLiteral("náš %1").arg((i * 7919) % 1000, 4, 10, QLatin1Char('0'))));
        ASSERT_EQ(other.ask(QStringLiteral("append cizí %1").arg((i * 104729) % 1000, 4, 10, QLatin1Char('0'))),
                  QStringLiteral("OK %1").arg(7 + 2 * i));
    }
    EXPECT_EQ(c.recordCount(), 605);
    EXPECT_EQ(testutil::tagsMismatch(c.table()), QString());
    c.setOrder(QStringLiteral("jmeno"));
    EXPECT_EQ(c.visibleCount(), 605);
    EXPECT_TRUE(c.seek(Value(QStringLiteral("cizí 0729"))));
}

TEST_F(LockTest, LocksLieWhereOtherProgramsOfTheFamilyLookForThem)
{
    // Another program's view: its own open of the file, asking which bytes are taken.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    const int fd = raw.handle();
    DataSession s;
    Cursor& c = s.use(path);
    c.table().lockRecord(2);
    struct Case
    {
        qint64 byte;
        bool taken;
    } records[] = {{0x7FFFFFFE - 2, true}, {0x7FFFFFFE - 1, false}, {0x7FFFFFFE - 3, false}, {0x7FFFFFFE, false}};
    for (const Case& k : records)
        EXPECT_EQ(os::isRangeLockedByOther(fd, k.byte, 1), k.taken) << std::hex << k.byte;
    c.table().unlockRecord(2);
    c.table().lockFile();
    Case file[] = {{0x40000000, true}, {0x7FFFFFFE, true}, {0x7FFFFFFE - 2, true}, {0x3FFFFFFF, false}};
    for (const Case& k : file)
        EXPECT_EQ(os::isRangeLockedByOther(fd, k.byte, 1), k.taken) << std::hex << k.byte;
    c.table().unlockFile();
    EXPECT_FALSE(os::isRangeLockedByOther(fd, 0x40000000, 0x3FFFFFFF));
    // An open table keeps others from opening it exclusively: its marker is read-locked.
    EXPECT_TRUE(os::isRangeLockedByOther(fd, 0x7FFFFFFF, 1));
    EXPECT_TRUE(os::tryLockRange(fd, 0x7FFFFFFF, 1, false));
}
