// Full scan of a table shaped like DATA (59 fields, 673 bytes a row), decoding every field of
// every record. The table is made once in a temporary folder (MORVADEL_SCAN_ROWS rows, default
// 1,000,000), or taken from MORVADEL_SCAN_TABLE. `bench_scan --make-table PATH [ROWS]` only
// writes the table (bench/scan_compare.sh uses it to time other readers on the same file).
#include "xbase/dbf/dbftable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace xb;

namespace {

std::vector<FieldDef> dataFields()
{
    struct F
    {
        const char* name;
        char type;
        int width;
        int decimals;
    };
    const F spec[] = {
        {"IDC", 'C', 10, 0},      {"ROK", 'N', 4, 0},       {"KO", 'C', 2, 0},         {"KC", 'C', 2, 0},
        {"CP", 'C', 5, 0},        {"CB", 'C', 3, 0},        {"CX", 'C', 2, 0},         {"OTHERKEY", 'C', 20, 0},
        {"AB_ULICE", 'C', 25, 0}, {"AB_CP", 'C', 8, 0},     {"AB_CO", 'C', 5, 0},      {"AB_OBEC", 'C', 20, 0},
        {"PODLAZI", 'N', 2, 0},   {"KAT", 'N', 1, 0},       {"BYTNIZKVAL", 'L', 1, 0}, {"TYP_OBJEKT", 'C', 20, 0},
        {"DATNASTEH", 'D', 8, 0}, {"PLOCHY", 'L', 1, 0},    {"MESNAJEM", 'N', 10, 2},  {"PODLPLOCHA", 'N', 10, 2},
        {"AKTNAJEM", 'N', 10, 2}, {"ZCBYTU", 'N', 10, 2},   {"CN", 'N', 10, 2},        {"KRAJ", 'C', 60, 0},
        {"OBEC", 'C', 60, 0},     {"VAZBAMMR", 'C', 10, 0}, {"MP", 'N', 5, 1},         {"NSAZBA", 'N', 10, 2},
        {"NNAJEM", 'N', 10, 2},   {"ZVYSNAJ", 'D', 8, 0},   {"DAT_ZALOBY", 'D', 8, 0}, {"SLOZKA", 'N', 3, 0},
        {"NSLOZKA1", 'N', 3, 0},  {"NSLOZKA2", 'N', 3, 0},  {"REALVKVR", 'L', 1, 0},   {"UDAJ1", 'C', 10, 0},
        {"UDAJ2", 'C', 10, 0},    {"UDAJ3", 'C', 10, 0},    {"UDAJ4", 'C', 10, 0},     {"POZNAMKA", 'M', 4, 0},
        {"P1_ADR1", 'C', 26, 0},  {"P1_ADR2", 'C', 26, 0},  {"P1_ULICE", 'C', 25, 0},  {"P1_CP", 'C', 8, 0},
        {"P1_CO", 'C', 5, 0},     {"P1_OBEC", 'C', 20, 0},  {"P1_PSC", 'C', 5, 0},     {"P1_ODES", 'D', 8, 0},
        {"P1_DORU", 'D', 8, 0},   {"P2_ADR1", 'C', 26, 0},  {"P2_ADR2", 'C', 26, 0},   {"P2_ULICE", 'C', 25, 0},
        {"P2_CP", 'C', 8, 0},     {"P2_CO", 'C', 5, 0},     {"P2_OBEC", 'C', 20, 0},   {"P2_PSC", 'C', 5, 0},
        {"P2_ODES", 'D', 8, 0},   {"P2_DORU", 'D', 8, 0},
    };
    std::vector<FieldDef> out;
    for (const F& f : spec)
        out.push_back(FieldDef::make(QString::fromLatin1(f.name), f.type, f.width, f.decimals));
    return out;
}

void makeTable(const QString& path, int rows)
{
    auto t = DbfTable::create(path, dataFields());
    const QString streets[] = {QStringLiteral("Národní třída"), QStringLiteral("Žitná"), QStringLiteral("Korunní"),
                               QStringLiteral("Vinohradská"), QStringLiteral("Nové sady")};
    QByteArray r = t->blankRecord();
    for (int i = 0; i < rows; ++i) {
        r = t->blankRecord();
        for (int f = 0; f < t->userFieldCount(); ++f) {
            const FieldDef& fd = t->field(f);
            switch (fd.type) {
            case 'C':
                t->setValue(r.data(), f, Value(f % 3 == 0 ? streets[(i + f) % 5] : QString::number(i * 7 + f)));
                break;
            case 'N':
                t->setValue(r.data(), f,
                            Value(Decimal::fromMantissa(
                                (i * 31 + f) % Decimal::Int(std::pow(10, std::min(fd.width - 1, 8))), fd.decimals)));
                break;
            case 'D': t->setValue(r.data(), f, Value::date(QDate(2000 + i % 20, 1 + i % 12, 1 + i % 28))); break;
            case 'L': t->setValue(r.data(), f, Value::logical(i % 2)); break;
            default: break; // memo stays empty, as in most rows of the real table
            }
        }
        t->appendRecord(r.constData());
    }
}

struct Table
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<DbfTable> table;
};

Table& table()
{
    static Table t = [] {
        Table x;
        const QByteArray given = qgetenv("MORVADEL_SCAN_TABLE");
        if (!given.isEmpty()) {
            x.path = QString::fromLocal8Bit(given);
        } else {
            const int rows = qEnvironmentVariableIntValue("MORVADEL_SCAN_ROWS") > 0
                                 ? qEnvironmentVariableIntValue("MORVADEL_SCAN_ROWS")
                                 : 1000000;
            x.path = x.dir.filePath(QStringLiteral("data.dbf"));
            makeTable(x.path, rows);
        }
        x.table = DbfTable::open(x.path, DbfTable::Mode::ReadOnly);
        return x;
    }();
    return t;
}

void BM_ScanDecodeEveryField(benchmark::State& state)
{
    const DbfTable& t = *table().table;
    const int fields = t.userFieldCount();
    for (auto _ : state) {
        qint64 chars = 0;
        DbfTable::Scanner scan(t);
        while (const char* r = scan.next()) {
            for (int f = 0; f < fields; ++f) {
                const Value v = t.value(r, f);
                chars += v.type() == Value::Type::Character ? v.toString().size() : 1;
            }
        }
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows"] =
        benchmark::Counter(double(t.recordCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(t.recordCount()) * t.recordLength());
}
BENCHMARK(BM_ScanDecodeEveryField)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scan with text decoded into buffers that live across records (no allocation per
// field), as filters and exports use it; every other field still becomes its Value.
void BM_ScanDecodeReusingText(benchmark::State& state)
{
    const DbfTable& t = *table().table;
    const int fields = t.userFieldCount();
    std::vector<QString> texts(static_cast<size_t>(fields));
    for (auto _ : state) {
        qint64 chars = 0;
        DbfTable::Scanner scan(t);
        while (const char* r = scan.next()) {
            for (int f = 0; f < fields; ++f) {
                if (t.text(r, f, texts[size_t(f)])) {
                    chars += texts[size_t(f)].size();
                } else {
                    const Value v = t.value(r, f);
                    chars += v.isNull() ? 0 : 1;
                }
            }
        }
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows"] =
        benchmark::Counter(double(t.recordCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(t.recordCount()) * t.recordLength());
}
BENCHMARK(BM_ScanDecodeReusingText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every field of every record decoded into one row of Values that lives across records, as a
// reader holding one record at a time does: every field is still a Value.
void BM_ScanDecodeIntoRow(benchmark::State& state)
{
    const DbfTable& t = *table().table;
    const int fields = t.userFieldCount();
    std::vector<Value> row(static_cast<size_t>(fields));
    for (auto _ : state) {
        qint64 chars = 0;
        DbfTable::Scanner scan(t);
        while (const char* r = scan.next()) {
            for (int f = 0; f < fields; ++f) {
                Value& v = row[size_t(f)];
                t.value(r, f, v);
                chars += v.type() == Value::Type::Character ? v.toString().size() : 1;
            }
        }
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows"] =
        benchmark::Counter(double(t.recordCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(t.recordCount()) * t.recordLength());
}
BENCHMARK(BM_ScanDecodeIntoRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanRawRecords(benchmark::State& state)
{
    const DbfTable& t = *table().table;
    for (auto _ : state) {
        qint64 deleted = 0;
        DbfTable::Scanner scan(t);
        while (const char* r = scan.next())
            deleted += DbfTable::isDeleted(r);
        benchmark::DoNotOptimize(deleted);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(t.recordCount()) * t.recordLength());
}
BENCHMARK(BM_ScanRawRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--make-table") {
        const int rows = argc >= 4 ? std::atoi(argv[3]) : 1000000;
        try {
            makeTable(QString::fromLocal8Bit(argv[2]), rows);
        } catch (const Error& e) {
            std::fprintf(stderr, "bench_scan: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
