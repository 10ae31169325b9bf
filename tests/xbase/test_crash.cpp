// Crashes: a writer (tests/xbase/crashhelper) is killed with SIGKILL at random moments of its
// saves and transactions over two tables with tags and memos; after each kill the next open must
// find every row whole, every transaction all or nothing, every tag true, and `xbtool check` OK.
// MORVADEL_CRASH_KILLS sets the number of kills of each test (default 150).
#include "crashrows.h"
#include "test_session_util.h"

#include "xbase/dbf/decimal.h"
#include "xbase/session/journal.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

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
