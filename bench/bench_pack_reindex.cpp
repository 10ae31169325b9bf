// The maintenance's "pack and then rebuild the indexes" of DATA with 100,000 flats of which every
// tenth is marked deleted, as the maintenance dialog runs it: the table taken exclusively through
// the container, packed (new table, memo and index written beside the old ones, flushed to the
// disk and swapped in), closed, taken again and every tag rebuilt. Each run starts from a fresh
// copy of the same files; the copy is not timed.
//   bench_pack_reindex [--benchmark_...]   the data set is made by make_dataset beside this program
//                                          (MORVADEL_PACK_DATA names a data folder to copy instead)
#include "xbase/dbc/database.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kFlats = 100000;

QString makeDataset;

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(QDir(to).filePath(f));
        if (!QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f)))
            throw std::runtime_error("copy failed: " + f.toStdString());
    }
}

// The data set with every tenth flat marked deleted, made once per process.
const QString& startFolder()
{
    static QTemporaryDir dir;
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    folder = dir.filePath(QStringLiteral("DATA"));
    const QString given = qEnvironmentVariable("MORVADEL_PACK_DATA");
    if (!given.isEmpty()) {
        copyFolder(given, folder);
    } else {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(makeDataset, {folder, QString::number(kFlats)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw std::runtime_error("make_dataset failed");
    }
    auto t = xb::Table::open(QDir(folder).filePath(QStringLiteral("DATA.DBF")), xb::OpenMode::Exclusive);
    for (qint64 r = 10; r <= t->recordCount(); r += 10)
        t->setDeleted(r, true);
    return folder;
}

void BM_PackThenReindexData(benchmark::State& state)
{
    const QString& start = startFolder();
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("DATA"));
    qint64 before = 0, after = 0;
    double packSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        copyFolder(start, folder);
        const auto t0 = Clock::now();
        {
            xb::DataSession s;
            s.setDatabase(xb::Database::open(QDir(folder).filePath(QStringLiteral("MORVADEL.DBC"))));
            xb::Cursor& c = s.useTable(QStringLiteral("DATA"), QStringLiteral("UDRZBA_DATA"), xb::OpenMode::Exclusive);
            before = c.table().recordCount();
            c.table().pack();
            s.close(QStringLiteral("UDRZBA_DATA"));
            packSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            xb::Cursor& again =
                s.useTable(QStringLiteral("DATA"), QStringLiteral("UDRZBA_DATA"), xb::OpenMode::Exclusive);
            again.table().reindex();
            after = again.table().recordCount();
            s.close(QStringLiteral("UDRZBA_DATA"));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    if (after != before - before / 10)
        state.SkipWithError("the pack kept the wrong number of rows");
    state.counters["pack_ms"] = packSeconds * 1000.0 / double(state.iterations());
    state.counters["rows_before"] = double(before);
    state.counters["rows_after"] = double(after);
}
BENCHMARK(BM_PackThenReindexData)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    makeDataset = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("make_dataset"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
