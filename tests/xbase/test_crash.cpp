// Crashes: a writer (tests/xbase/crashhelper) is killed with SIGKILL at random moments of its
// saves and transactions over two tables with tags and memos; after each kill the next open must
// find every row whole, every transaction all or nothing, every tag true, and `xbtool check` OK.
// MORVADEL_CRASH_KILLS sets the number of kills of each test (default 150).
#include "crashrows.h"
#include "test_session_util.h"

#include "xbase/dbf/decimal.h"
#include "xbase/os/os.h"
#include "xbase/session/journal.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>

using namespace xb;
using namespace testutil;

namespace {

int killCount()
{
    const int n = qEnvironmentVariableIntValue("MORVADEL_CRASH_KILLS");
    return n > 0 ? n : 150;
}

qint64 num(Table& t, qint64 recno, const char* name)
{
    return t.readField(recno, t.fieldIndex(QString::fromLatin1(name))).toDecimal().toInt64();
}

class CrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.dbf", "b.dbf"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            makeTable(path,
                      {FieldDef::make(QStringLiteral("ID"), 'N', 8), FieldDef::make(QStringLiteral("TOUCH"), 'N', 8),
                       FieldDef::make(QStringLiteral("GEN"), 'N', 8), FieldDef::make(QStringLiteral("NAME"), 'C', 24),
                       FieldDef::make(QStringLiteral("NOTE"), 'M')},
                      {{Value(Decimal(0)), Value(Decimal(0)), Value(Decimal(0)), Value(crashrows::name(0, 0)),
                        Value(crashrows::note(0, 0))}},
                      {tag(QStringLiteral("ID"), QStringLiteral("id")),
                       tag(QStringLiteral("TOUCH"), QStringLiteral("str(touch,8)+str(id,8)")),
                       tag(QStringLiteral("NAME"), QStringLiteral("name"), QStringLiteral("CZECH"))});
        }
    }

    // Starts the writer, lets it commit a few times and work for a random moment more, and kills
    // it. Counting its commits keeps the kills inside its work however loaded the machine is.
    void killWriterOnce(const char* mode, unsigned seed, std::mt19937& rng)
    {
        QProcess p;
        p.start(QStringLiteral(CRASHHELPER), {dir.path(), QString::fromLatin1(mode), QString::number(seed)});
        ASSERT_TRUE(p.waitForStarted(5000));
        ASSERT_TRUE(p.waitForReadyRead(5000));
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("READY"));
        const int commits = int(rng() % 3);
        QByteArray dots;
        while (dots.count('.') < commits && p.waitForReadyRead(5000))
            dots += p.readAllStandardOutput();
        QThread::usleep(rng() % 4000);
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(5000));
        const QByteArray said = dots + p.readAllStandardOutput();
        ASSERT_FALSE(said.contains("ERR")) << said.toStdString();
    }

    // Every row of a table whole: row n has ID n - 1 (the first is the control row), and its
    // name and memo follow from its ID and TOUCH.
    QString rowFault(Table& t)
    {
        for (qint64 r = 1; r <= t.recordCount(); ++r) {
            const Row row = t.read(r);
            const qint64 id = row.values[0].toDecimal().toInt64();
            const qint64 touch = row.values[1].toDecimal().toInt64();
            if (id != r - 1 || row.values[3].toString().trimmed() != crashrows::name(id, touch) ||
                row.values[4].toString() != crashrows::note(id, touch))
                return QStringLiteral("%1: row %2 is not whole").arg(t.name()).arg(r);
        }
        if (const QString tag = tagsMismatch(t); !tag.isEmpty())
            return QStringLiteral("%1: tag %2 does not match the rows").arg(t.name(), tag);
        return {};
    }

    QString xbtoolFault(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral(XBTOOL), {QStringLiteral("check"), dir.filePath(file)});
        p.waitForFinished(30000);
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        if (p.exitCode() != 0 || !out.contains("OK"))
            return QStringLiteral("xbtool check %1: %2").arg(file, QString::fromUtf8(out));
        return {};
    }

    // The files of packs and reindexes in the folder: finished files and markers.
    QStringList leftovers() const
    {
        return QDir(dir.path())
            .entryList({QStringLiteral("~pack_*"), QStringLiteral("~cdx_*"), QStringLiteral("~mvs*")},
                       QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CrashTest, AKilledSaveLeavesEveryRowAndTagWhole)
{
    std::mt19937 rng(20270101);
    int rolledBack = 0;
    qint64 rows = 0;
    for (int kill = 0; kill < killCount(); ++kill) {
        killWriterOnce("save", unsigned(kill + 1), rng);
        if (HasFatalFailure())
            return;
        rolledBack += Journal::recover(dir.path());
        auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared);
        const QString fault = rowFault(*a);
        ASSERT_TRUE(fault.isEmpty()) << "after kill " << kill << ": " << fault.toStdString();
        rows = a->recordCount();
        a.reset();
        const QString tool = xbtoolFault(QStringLiteral("a.dbf"));
        ASSERT_TRUE(tool.isEmpty()) << "after kill " << kill << ": " << tool.toStdString();
    }
    std::cout << killCount() << " kills, " << rolledBack << " commits rolled back, " << rows << " rows\n";
    // The kills fell inside commits, not only between them, and the writer got on between them.
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(rows, 10);
}

TEST_F(CrashTest, AKilledTransactionOverTwoTablesIsAllOrNothing)
{
    std::mt19937 rng(20270102);
    int rolledBack = 0;
    qint64 gen = 0;
    for (int kill = 0; kill < killCount(); ++kill) {
        killWriterOnce("txn", unsigned(kill + 1), rng);
        if (HasFatalFailure())
            return;
        rolledBack += Journal::recover(dir.path());
        auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared);
        auto b = Table::open(dir.filePath(QStringLiteral("b.dbf")), OpenMode::Shared);
        QString fault = rowFault(*a);
        if (fault.isEmpty())
            fault = rowFault(*b);
        // All or nothing: both tables at the same generation, with one row per generation, and
        // each older row touched by the same transactions in both.
        const qint64 genA = num(*a, 1, "GEN"), genB = num(*b, 1, "GEN");
        if (fault.isEmpty() && (genA != genB || a->recordCount() != genA + 1 || b->recordCount() != genB + 1))
            fault = QStringLiteral("generations %1/%2, rows %3/%4")
                        .arg(genA)
                        .arg(genB)
                        .arg(a->recordCount())
                        .arg(b->recordCount());
        for (qint64 r = 2; fault.isEmpty() && r <= a->recordCount(); ++r)
            if (num(*a, r, "TOUCH") != num(*b, r, "TOUCH"))
                fault = QStringLiteral("row %1 touched in one table only").arg(r);
        ASSERT_TRUE(fault.isEmpty()) << "after kill " << kill << ": " << fault.toStdString();
        ASSERT_GE(genA, gen) << "a committed transaction was lost";
        gen = genA;
        a.reset();
        b.reset();
        for (const char* file : {"a.dbf", "b.dbf"}) {
            const QString tool = xbtoolFault(QString::fromLatin1(file));
            ASSERT_TRUE(tool.isEmpty()) << "after kill " << kill << ": " << tool.toStdString();
        }
    }
    std::cout << killCount() << " kills, " << rolledBack << " transactions rolled back, " << gen << " committed\n";
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(gen, killCount() / 3);
}

namespace {

// What python3-dbf reads of a table: its IDs and whether each is deleted, in record order.
QString pythonView(const QString& path)
{
    return pythonOutput(QStringLiteral("import dbf,sys\n"
                                       "t=dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
                                       "print('|'.join(('*' if dbf.is_deleted(r) else '')+str(int(r.id))"
                                       "+':'+r.note for r in t))\n"),
                        path);
}

QString engineView(Table& t)
{
    QStringList out;
    for (qint64 r = 1; r <= t.recordCount(); ++r)
        out << QStringLiteral("%1%2:%3")
                   .arg(t.isDeleted(r) ? QStringLiteral("*") : QString())
                   .arg(num(t, r, "ID"))
                   .arg(t.readField(r, t.fieldIndex(QStringLiteral("NOTE"))).toString());
    return out.join(u'|');
}

} // namespace

// A pack or reindex killed at each of its steps: the table opens whole, as it was or as the work
// leaves it, its tags true, and xbtool and python3-dbf read the same rows.
TEST_F(CrashTest, APackOrReindexKilledAtAnyStepLeavesTheOldTableOrTheNew)
{
    // The table as each run starts it: made once, copied for every run.
    QString before;
    {
        auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive);
        for (qint64 id = 1; id <= 40; ++id) {
            Row r = a->newRow();
            r.values[0] = Value(Decimal(id));
            r.values[1] = Value(Decimal(0));
            r.values[2] = Value(Decimal(0));
            r.values[3] = Value(crashrows::name(id, 0));
            r.values[4] = Value(crashrows::note(id, 0));
            a->append(r);
        }
        for (qint64 r = 3; r <= a->recordCount(); r += 3)
            a->setDeleted(r, true);
        before = engineView(*a);
    }
    QTemporaryDir start;
    const QStringList files = {QStringLiteral("a.dbf"), QStringLiteral("a.fpt"), QStringLiteral("a.cdx")};
    for (const QString& f : files)
        ASSERT_TRUE(QFile::copy(dir.filePath(f), start.filePath(f)));
    QStringList live;
    for (const QString& row : before.split(u'|'))
        if (!row.startsWith(u'*'))
            live << row;

    for (const char* mode : {"pack", "reindex"}) {
        const QString packed = std::string(mode) == "pack" ? live.join(u'|') : before;
        bool done = false;
        for (int step = 1; !done && step < 30; ++step) {
            for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(dir.filePath(f));
            for (const QString& f : files)
                ASSERT_TRUE(QFile::copy(start.filePath(f), dir.filePath(f)));
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MORVADEL_KILL_AT_STEP"), QString::number(step));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(CRASHHELPER), {dir.path(), QString::fromLatin1(mode), QStringLiteral("0")});
            ASSERT_TRUE(p.waitForFinished(30000));
            const QByteArray said = p.readAllStandardOutput();
            ASSERT_FALSE(said.contains("ERR")) << said.toStdString();
            done = said.contains("DONE");
            ASSERT_TRUE(done || p.exitStatus() == QProcess::CrashExit) << mode << " step " << step;

            auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared);
            const QString now = engineView(*a);
            EXPECT_TRUE(now == before || now == packed)
                << mode << " step " << step << ": " << now.toStdString() << "\nbefore " << before.toStdString()
                << "\npacked " << packed.toStdString();
            const QString tags = tagsMismatch(*a);
            EXPECT_TRUE(tags.isEmpty()) << mode << " step " << step << ": tag " << tags.toStdString();
            if (done) {
                EXPECT_EQ(now, packed) << mode;
            }
            a.reset();
            EXPECT_EQ(xbtoolFault(QStringLiteral("a.dbf")), QString()) << mode << " step " << step;
            EXPECT_EQ(pythonView(dir.filePath(QStringLiteral("a.dbf"))), now) << mode << " step " << step;
            const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(left.filter(QStringLiteral("~mvs")), QStringList()) << mode << " step " << step;
            // The next exclusive open (the next pack or reindex) removes the files the killed run
            // was writing, and nothing of the table.
            Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive).reset();
            EXPECT_EQ(leftovers(), QStringList()) << mode << " step " << step;
            EXPECT_EQ(engineView(*Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared)), now)
                << mode << " step " << step;
            EXPECT_EQ(pythonView(dir.filePath(QStringLiteral("a.dbf"))), now) << mode << " step " << step;
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(done) << mode << " never finished";
    }
}

// A table another process has open is not packed, and its files stay as they were.
TEST_F(CrashTest, ATableHeldByAnotherProcessIsNotPacked)
{
    auto bytes = [&] {
        QByteArray all;
        for (const char* f : {"a.dbf", "a.fpt", "a.cdx"}) {
            QFile file(dir.filePath(QString::fromLatin1(f)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            all += file.readAll();
        }
        return all;
    };
    {
        auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive);
        a->setDeleted(1, true);
    }
    const QByteArray before = bytes();
    auto holder = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared);
    QProcess p;
    p.start(QStringLiteral(CRASHHELPER), {dir.path(), QStringLiteral("pack"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("ERR")) << "a held table was packed";
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(holder->recordCount(), 1);
}

// What the next exclusive open removes: the finished files and unfinished markers of that table
// that no swap under way needs, and nothing of other tables or of unknown owners.
TEST_F(CrashTest, TheNextExclusiveOpenRemovesOnlyTheTablesOwnLeftovers)
{
    auto marker = [](const char* from, const char* to) {
        return QByteArray("MVSWAP1\nF ") + from + " / " + to + "\nE 1\n";
    };
    struct Case
    {
        const char* name;
        QByteArray content;
        bool removed;
    } cases[] = {
        {"~pack_a_Ab12Cd.tmp", "new rows", true},
        {"~cdx_A_x9Y8z7.tmp", "new keys", true}, // the name in another letter case
        {"~pack_b_Ab12Cd.tmp", "b's rows", false},
        {"~pack_a_b_Ab12Cd.tmp", "rows of a_b", false},
        {"~pack_Ab12Cd.tmp", "nobody knows whose", false},
        {"~pack_a_Zx5Cv6.tmp", "listed by a marker never put in place", true},
        {"~mvs0000beef.swp.tmp", marker("~pack_a_Zx5Cv6.tmp", "a.dbf"), true},
        {"~pack_b_Zx5Cv6.tmp", "listed by b's marker never put in place", false},
        {"~mvs0000cafe.swp.tmp", marker("~pack_b_Zx5Cv6.tmp", "b.dbf"), false},
        {"~pack_a_Qw3Er4.tmp", "listed by a marker in place", false},
        {"~mvs0000f00d.swp", marker("~pack_a_Qw3Er4.tmp", "a.dbf"), false},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    // The marker in place is its writer's while the writer holds its lock.
    QFile held(dir.filePath(QStringLiteral("~mvs0000f00d.swp")));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    ASSERT_TRUE(os::tryLockRange(held.handle(), 0, 1, true));
    const QStringList planted = leftovers();

    // A shared open cannot tell a crashed writer from a running one.
    Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared).reset();
    EXPECT_EQ(leftovers(), planted);
    Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive).reset();
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
}

// A pack that is still at work (stopped before its swap) keeps its files while other tables of
// the folder are opened exclusively, and finishes when it goes on.
TEST_F(CrashTest, APackAtWorkKeepsItsFilesWhileOthersOpenTheFolder)
{
    {
        auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive);
        for (qint64 id = 1; id <= 5; ++id) {
            Row r = a->newRow();
            r.values[0] = Value(Decimal(id));
            r.values[3] = Value(crashrows::name(id, 0));
            r.values[4] = Value(crashrows::note(id, 0));
            a->append(r);
        }
        a->setDeleted(3, true);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVADEL_STOP_AT_STEP"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CRASHHELPER), {dir.path(), QStringLiteral("pack"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForStarted(5000));
    auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        return s.mid(s.lastIndexOf(')') + 2, 1) == "T";
    };
    for (int i = 0; i < 500 && !stopped(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(stopped()) << "the pack never reached its first step";
    const QStringList atWork = leftovers();
    ASSERT_FALSE(atWork.filter(QStringLiteral("~pack_a_")).isEmpty()) << atWork.join(u' ').toStdString();

    Table::open(dir.filePath(QStringLiteral("b.dbf")), OpenMode::Exclusive).reset();
    EXPECT_EQ(leftovers(), atWork);
    EXPECT_EQ(errorOf([&] { Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Exclusive); }),
              err::FileAccessDenied);
    EXPECT_EQ(leftovers(), atWork);

    ::kill(pid_t(p.processId()), SIGCONT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(p.readAllStandardOutput().contains("DONE"));
    EXPECT_EQ(leftovers(), QStringList());
    auto a = Table::open(dir.filePath(QStringLiteral("a.dbf")), OpenMode::Shared);
    EXPECT_EQ(a->recordCount(), 5);
    EXPECT_EQ(tagsMismatch(*a), QString());
}
