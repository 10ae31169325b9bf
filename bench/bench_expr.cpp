// A compiled filter against the same condition written by hand in C++, over 1,000,000 rows in
// memory and over a real table; the "ratio" counter is hand-written time / compiled time.
#include "xbase/dbf/dbftable.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/recordcontext.h"

#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>

using xb::Decimal;
using xb::Value;

namespace {

// CPU time of this thread, so that other work on the machine does not skew the ratio.
double cpuSeconds()
{
    // Only the difference of two calls is of use. Time the thread spends waiting, as for the disk,
    // is not counted.
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const char* const kStreets[] = {"Nová Ves", "Stará", "Novákova", "Husova", "Palackého", "Nádražní", "Za Novou"};

struct Rows
{
    std::vector<std::array<Value, 3>> rows; // rok, kat, ab_ulice
    Rows()
    {
        rows.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) {
            QString street = QString::fromUtf8(kStreets[i % 7]) + QStringLiteral(" %1").arg(i % 97);
            // The street is padded to 30 characters, the width of ab_ulice in TableFixture: "Nová
            // Ves 0" gets 20 spaces.
            rows.push_back({Value(Decimal(2007 + i % 2)), Value(Decimal(1 + i % 4)), Value(street.leftJustified(30))});
        }
    }
};

// The rows are built on the first call and kept until the program ends, so code that measures must
// call this once before it reads the clock.
const Rows& rows()
{
    static Rows r;
    return r;
}

// Gives an expression its fields from an array of three values; a handle is simply the position in
// that array. The row is borrowed, not owned, and must be set before fieldValue is called.
class MemoryContext : public xb::ExprContext
{
public:
    const std::array<Value, 3>* row = nullptr;
    // The first argument is ignored. Names match in any letter case, and an unknown name gives -1.
    int fieldHandle(QStringView, QStringView name) const override
    {
        if (name.compare(QLatin1String("rok"), Qt::CaseInsensitive) == 0)
            return 0;
        if (name.compare(QLatin1String("kat"), Qt::CaseInsensitive) == 0)
            return 1;
        if (name.compare(QLatin1String("ab_ulice"), Qt::CaseInsensitive) == 0)
            return 2;
        return -1;
    }
    Value::Type fieldType(int h) const override { return h == 2 ? Value::Type::Character : Value::Type::Numeric; }
    Value fieldValue(int h) const override { return (*row)[size_t(h)]; }
};

// In xBase expressions $ asks whether the left text occurs in the right one. handWritten and the
// second loop of BM_FilterOverTable spell out the same condition, so all three have to change
// together.
const char* const kFilter = "rok = 2008 AND kat = 1 AND \"NOV\" $ UPPER(ab_ulice)";

bool handWritten(const std::array<Value, 3>& r)
{
    static const Decimal y(2008), k(1);
    return r[0].toDecimal() == y && r[1].toDecimal() == k && r[2].toString().toUpper().contains(u"NOV");
}

// One context serves all rows: moving its pointer is enough to evaluate the next one. evalBool
// adds 0 or 1, so the result is the number of rows accepted.
long compiledPass(const xb::Expr& e, MemoryContext& ctx)
{
    long n = 0;
    for (const auto& r : rows().rows) {
        ctx.row = &r;
        n += e.evalBool(ctx);
    }
    return n;
}

long handPass()
{
    long n = 0;
    for (const auto& r : rows().rows)
        n += handWritten(r);
    return n;
}

void BM_FilterInMemory(benchmark::State& state)
{
    MemoryContext ctx;
    // This call to rows() builds the million rows before the first clock reading.
    ctx.row = &rows().rows[0];
    xb::Expr e = xb::Expr::compile(kFilter, ctx);
    double compiled = 0, hand = 0;
    for (auto _ : state) {
        // Three readings time two passes: t1 ends the compiled one and begins the hand-written
        // one.
        double t0 = cpuSeconds();
        long a = compiledPass(e, ctx);
        double t1 = cpuSeconds();
        long b = handPass();
        double t2 = cpuSeconds();
        if (a != b)
            state.SkipWithError("compiled and hand-written filters disagree");
        benchmark::DoNotOptimize(a);
        compiled += t1 - t0;
        hand += t2 - t1;
    }
    // The rates divide the rows of all iterations by the CPU seconds of one kind of pass, while
    // the library's own time column covers both.
    state.counters["compiled_rows_per_s"] = double(rows().rows.size()) * double(state.iterations()) / compiled;
    state.counters["hand_rows_per_s"] = double(rows().rows.size()) * double(state.iterations()) / hand;
    // Compiled seconds over hand-written seconds: 2.0 means the compiled filter took twice as
    // long, and a value below 1 that it was faster.
    state.counters["ratio"] = compiled / hand;
}
BENCHMARK(BM_FilterInMemory)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same over a table file: records read in chunks, fields decoded from the record buffer.
struct TableFixture
{
    // Declared before the table, so that the table is closed before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<xb::DbfTable> table;
    static constexpr int Count = 200000;
    TableFixture()
    {
        table = xb::DbfTable::create(dir.filePath("byty.dbf"),
                                     {xb::FieldDef::make("rok", 'N', 4), xb::FieldDef::make("kat", 'N', 1),
                                      xb::FieldDef::make("ab_ulice", 'C', 30)});
        QByteArray rec = table->blankRecord();
        // Makes the same years, categories and streets as the first 200,000 rows in memory.
        for (int i = 0; i < Count; ++i) {
            table->setValue(rec.data(), 0, Value(Decimal(2007 + i % 2)));
            table->setValue(rec.data(), 1, Value(Decimal(1 + i % 4)));
            table->setValue(rec.data(), 2,
                            Value(QString::fromUtf8(kStreets[i % 7]) + QStringLiteral(" %1").arg(i % 97)));
            table->appendRecord(rec.constData());
        }
    }
};

void BM_FilterOverTable(benchmark::State& state)
{
    static TableFixture fx;
    const xb::DbfTable& t = *fx.table;
    xb::RecordContext ctx(t);
    xb::Expr e = xb::Expr::compile(kFilter, ctx);
    double compiled = 0, hand = 0;
    const Decimal y(2008), k(1);
    for (auto _ : state) {
        double t0 = cpuSeconds();
        long a = 0;
        {
            // Each half has a scanner of its own in its own block, so both read the whole table
            // and t1 is taken after the first scanner is gone. Both times include reading the
            // records.
            xb::DbfTable::Scanner s(t);
            while (const char* rec = s.next()) {
                // The context has to be given the scanner's current record before each evaluation.
                ctx.setRecord(rec, s.recno());
                a += e.evalBool(ctx);
            }
        }
        double t1 = cpuSeconds();
        long b = 0;
        {
            xb::DbfTable::Scanner s(t);
            while (const char* rec = s.next())
                b += t.value(rec, 0).toDecimal() == y && t.value(rec, 1).toDecimal() == k &&
                     t.value(rec, 2).toString().toUpper().contains(u"NOV");
        }
        double t2 = cpuSeconds();
        if (a != b)
            state.SkipWithError("compiled and hand-written filters disagree");
        compiled += t1 - t0;
        hand += t2 - t1;
    }
    state.counters["compiled_rows_per_s"] = double(TableFixture::Count) * double(state.iterations()) / compiled;
    state.counters["hand_rows_per_s"] = double(TableFixture::Count) * double(state.iterations()) / hand;
    // As in BM_FilterInMemory, compiled time is divided by hand-written time.
    state.counters["ratio"] = compiled / hand;
}
BENCHMARK(BM_FilterOverTable)->Unit(benchmark::kMillisecond)->Iterations(10);

// No row is set here, so compiling has to get by with fieldHandle and fieldType; a call of
// fieldValue would read through a null pointer.
void BM_Compile(benchmark::State& state)
{
    MemoryContext ctx;
    for (auto _ : state)
        benchmark::DoNotOptimize(xb::Expr::compile(kFilter, ctx));
}
BENCHMARK(BM_Compile);

} // namespace

BENCHMARK_MAIN();
