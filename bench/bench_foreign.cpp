// The import of 10,000 flats into a data set that already holds 10,000 (DBF, delimited text and
// an Excel workbook through FreeXL), transaction included, and the export of 10,000 rows of all
// DATA columns into a DBF, delimited text and the spreadsheet types.
#include "interchange/importdat.h"
#include "xbase/dbc/database.h"
#include "xbase/foreign/foreignwriter.h"
#include "xbase/foreign/importlayout.h"
#include "xbase/session/datasession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace xb;
using namespace xb::foreign;

namespace {

constexpr int Rows = 10000;

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f));
}

struct Fixture
{
    QTemporaryDir dir;
    QString base;  // TABLENEW with 10,000 flats of 2008
    QString files; // the import files

    Fixture()
    {
        base = dir.filePath(u"base"_qs);
        files = dir.filePath(u"files"_qs);
        QDir().mkpath(files);
        // The build's program folder beside the benchmarks' folder.
        copyFolder(QCoreApplication::applicationDirPath() + u"/../program/TABLENEW"_qs, base);
        // The rows to import, as the import's own columns.
        DataSession s;
        Cursor& c = s.createCursor(u"ZDROJ"_qs, importCursorColumns());
        for (int i = 0; i < Rows; ++i) {
            c.append();
            c.replace(u"cb"_qs, Value(QString::number(i % 999 + 1)));
            c.replace(u"podlazi"_qs, Value(Decimal(i % 9)));
            c.replace(u"kat"_qs, Value(Decimal(1)));
            c.replace(u"typ_objekt"_qs, Value(u"Bytový dům"_qs));
            c.replace(u"ab_obec"_qs, Value(u"Plzeň"_qs));
            c.replace(u"ab_ulice"_qs, Value(u"Žižkova třída"_qs));
            c.replace(u"ab_cp"_qs, Value(QString::number(i)));
            c.replace(u"mesnajem"_qs, Value(Decimal::fromMantissa(250050 + i, 2)));
            c.replace(u"podlplocha"_qs, Value(Decimal::fromMantissa(5525, 2)));
            c.replace(u"aktnajem"_qs, Value(Decimal::fromMantissa(4510, 2)));
            c.replace(u"p1_adr1"_qs, Value(u"Řehoř Čížek"_qs));
            c.replace(u"p1_ulice"_qs, Value(u"Úzká"_qs));
            c.replace(u"p1_cp"_qs, Value(u"12"_qs));
            c.replace(u"p1_obec"_qs, Value(u"Ústí nad Labem"_qs));
            c.replace(u"p1_psc"_qs, Value(u"40001"_qs));
        }
        for (auto [type, name] : {std::pair{FileType::Dbf, "byty.dbf"}, std::pair{FileType::Delimited, "byty.txt"},
                                  std::pair{FileType::Xl5, "byty.xls"}}) {
            WriteOptions o;
            o.type = type;
            writeForeign(c, QDir(files).filePath(QString::fromLatin1(name)), o);
        }
        // The first 10,000 flats of the data set, through the import itself.
        importInto(base, FileType::Delimited, u"byty.txt"_qs);
    }

    void importInto(const QString& folder, FileType type, const QString& file) const
    {
        DataSession s;
        s.setDatabase(Database::open(QDir(folder).filePath(u"MORVADEL.DBC"_qs)));
        s.useTable(u"DATA"_qs);
        s.useTable(u"CONFIG"_qs);
        ReadOptions o;
        o.type = type;
        // The spreadsheet starts with the names of the columns: the heading row fails its row.
        const auto r =
            interchange::importFlats(s, QDir(files).filePath(file), o, 2008, [](const QString&, const QString&) {});
        if (r.loaded < Rows)
            throw std::runtime_error("import lost rows");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void importFrom(benchmark::State& state, FileType type, const QString& file)
{
    Fixture& f = fixture();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = f.dir.filePath(QStringLiteral("run%1").arg(n++));
        copyFolder(f.base, folder);
        state.ResumeTiming();
        f.importInto(folder, type, file);
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ImportDbf(benchmark::State& s) { importFrom(s, FileType::Dbf, u"byty.dbf"_qs); }
void BM_ImportDelimited(benchmark::State& s) { importFrom(s, FileType::Delimited, u"byty.txt"_qs); }
void BM_ImportExcel(benchmark::State& s) { importFrom(s, FileType::Xl5, u"byty.xls"_qs); }

void exportTo(benchmark::State& state, FileType type)
{
    Fixture& f = fixture();
    DataSession s;
    s.setDatabase(Database::open(QDir(f.base).filePath(u"MORVADEL.DBC"_qs)));
    Cursor& data = s.useTable(u"DATA"_qs);
    const QString target = f.dir.filePath(u"export.out"_qs);
    for (auto _ : state) {
        WriteOptions o;
        o.type = type;
        writeForeign(data, target, o);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ExportDbf(benchmark::State& s) { exportTo(s, FileType::Dbf); }
void BM_ExportDbfOldest(benchmark::State& s) { exportTo(s, FileType::DbfOld); }
void BM_ExportDelimited(benchmark::State& s) { exportTo(s, FileType::Delimited); }
void BM_ExportSdf(benchmark::State& s) { exportTo(s, FileType::Sdf); }
void BM_ExportExcel5(benchmark::State& s) { exportTo(s, FileType::Xl5); }
void BM_ExportExcel2(benchmark::State& s) { exportTo(s, FileType::Xls); }
void BM_ExportLotus(benchmark::State& s) { exportTo(s, FileType::Wk1); }
void BM_ExportSylk(benchmark::State& s) { exportTo(s, FileType::Sylk); }

} // namespace

BENCHMARK(BM_ImportDbf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportDelimited)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportExcel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportDbf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDbfOldest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDelimited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportExcel5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportExcel2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLotus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSylk)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
