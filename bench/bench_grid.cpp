// The grid over 100,000 flats of DATA ordered by ulcpcbob, through its model: the first screen,
// a jump to the last row, and a re-sort by another tag.
#include "../tests/formbase/gridfixture.h"

#include "formbase/grid/cursormodel.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFlats = 100000;
constexpr int kScreenRows = 30;

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Fixture()
    {
        gridtest::ensureApp();
        path = gridtest::makeData(dir.path(), kFlats);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<formbase::GridColumn> columns()
{
    return {gridtest::col("ab_ulice"), gridtest::col("ab_cp"), gridtest::col("cb"),
            gridtest::col("ab_obec"),  gridtest::col("rok"),   gridtest::col("datnasteh")};
}

// What a repaint reads: every cell of the rows on screen.
int paintRows(formbase::CursorModel& m, int first)
{
    int cells = 0;
    for (int r = first; r < first + kScreenRows && r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            cells += m.data(m.index(r, c)).isValid() ? 1 : 0;
    return cells;
}

void BM_GridFirstPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    xb::DataSession s;
    xb::Cursor& c = s.use(f.path, "DATA");
    c.setOrder("ulcpcbob");
    c.goTop();
    for (auto _ : state) {
        formbase::CursorModel m;
        m.setColumns(columns());
        m.setSource(&s, "DATA");
        benchmark::DoNotOptimize(paintRows(m, std::max(0, m.rowOf(c.recNo()))));
    }
}
BENCHMARK(BM_GridFirstPaint)->Unit(benchmark::kMillisecond);

void BM_GridJumpToLastRow(benchmark::State& state)
{
    Fixture& f = fixture();
    xb::DataSession s;
    xb::Cursor& c = s.use(f.path, "DATA");
    c.setOrder("ulcpcbob");
    formbase::CursorModel m;
    m.setColumns(columns());
    m.setSource(&s, "DATA");
    for (auto _ : state) {
        m.invalidateValues();
        const int last = m.rowCount() - 1;
        c.go(m.recordAt(last));
        benchmark::DoNotOptimize(paintRows(m, std::max(0, m.rowOf(c.recNo()) - kScreenRows + 1)));
    }
}
BENCHMARK(BM_GridJumpToLastRow)->Unit(benchmark::kMillisecond);

void BM_GridResortByAnotherTag(benchmark::State& state)
{
    Fixture& f = fixture();
    xb::DataSession s;
    xb::Cursor& c = s.use(f.path, "DATA");
    c.setOrder("ulcpcbob");
    c.go(54321);
    formbase::CursorModel m;
    m.setColumns(columns());
    m.setSource(&s, "DATA");
    bool other = false;
    for (auto _ : state) {
        other = !other;
        c.setOrder(other ? "obulcp" : "ulcpcbob");
        m.reload();
        benchmark::DoNotOptimize(paintRows(m, std::max(0, m.rowOf(c.recNo()))));
    }
}
BENCHMARK(BM_GridResortByAnotherTag)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
