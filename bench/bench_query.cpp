// The query builder over 40,000 flats and 120,000 rooms held in temporary cursors: a join grouped
// and summed per flat and ordered by street; a left join of 20,000 chosen keys taking a wide row
// per flat; the distinct streets in Czech order.
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/query.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFlats = 40000;
constexpr int kRoomsPerFlat = 3;

const char* const kStreets[] = {"Šumavská",     "Cejl",       "Chodská",    "Antonínská", "Údolní",    "Čápkova",
                                "Bratislavská", "Řečkovická", "Žabovřeská", "Hybešova",   "Ostravská", "Kounicova"};

QString idc(int i) { return QString::number(i).rightJustified(10, QLatin1Char('0')); }

// One session with DATA, R_PLOCHY and S_VYBRANO filled once for every benchmark.
xb::DataSession& session()
{
    static xb::DataSession* s = [] {
        auto* s = new xb::DataSession;
        xb::Cursor& data = s->createCursor(QStringLiteral("DATA"), {{QStringLiteral("IDC"), 'C', 10},
                                                                    {QStringLiteral("ULICE"), 'C', 20},
                                                                    {QStringLiteral("ROK"), 'N', 4},
                                                                    {QStringLiteral("CP"), 'C', 6},
                                                                    {QStringLiteral("P1_OBEC"), 'C', 30},
                                                                    {QStringLiteral("P2_OBEC"), 'C', 30}});
        xb::Cursor& rooms = s->createCursor(
            QStringLiteral("R_PLOCHY"), {{QStringLiteral("IDC_DATA"), 'C', 10}, {QStringLiteral("PLOCHA"), 'N', 8, 2}});
        xb::Cursor& chosen = s->createCursor(QStringLiteral("S_VYBRANO"), {{QStringLiteral("KEYFIELD"), 'C', 20}});
        for (int i = 0; i < kFlats; ++i) {
            xb::Row r;
            r.values = {xb::Value(idc(i)),
                        xb::Value(QString::fromUtf8(kStreets[i % 12])),
                        xb::Value(xb::Decimal(2007 + i % 4)),
                        xb::Value(QString::number(i % 977)),
                        xb::Value(QStringLiteral("Brno")),
                        xb::Value(QStringLiteral("Praha"))};
            data.appendRow(r);
            for (int k = 0; k < kRoomsPerFlat; ++k) {
                xb::Row room;
                room.values = {xb::Value(idc(i)),
                               xb::Value(xb::Decimal::fromMantissa(500 + (i * 7 + k * 311) % 3000, 2))};
                rooms.appendRow(room);
            }
            if (i % 2 == 0) {
                xb::Row key;
                key.values = {xb::Value(idc(i) + (i % 4 == 0 ? QStringLiteral("1") : QStringLiteral("2")))};
                chosen.appendRow(key);
            }
        }
        return s;
    }();
    return *s;
}

void BM_QueryJoinGroupSumOrder(benchmark::State& state)
{
    xb::DataSession& s = session();
    for (auto _ : state) {
        xb::Cursor& r =
            xb::Query(s)
                .from(QStringLiteral("DATA"))
                .join(QStringLiteral("R_PLOCHY"), QStringLiteral("data.idc"), QStringLiteral("r_plochy.idc_data"))
                .where(QStringLiteral("data.rok = 2008"))
                .select(QStringLiteral("data.idc"))
                .select(QStringLiteral("data.ulice"), QStringLiteral("adresa"))
                .sum(QStringLiteral("r_plochy.plocha"), QStringLiteral("plocha"))
                .count(QStringLiteral("pocet"))
                .groupBy(QStringLiteral("data.idc"))
                .orderBy(QStringLiteral("adresa"))
                .into(QStringLiteral("C_PLOCHY"));
        benchmark::DoNotOptimize(r.visibleCount());
    }
}
BENCHMARK(BM_QueryJoinGroupSumOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryLeftJoinWideRows(benchmark::State& state)
{
    xb::DataSession& s = session();
    const QString px = QStringLiteral("SUBSTR(s_vybrano.keyfield, 11, 1)");
    for (auto _ : state) {
        xb::Query q(s);
        q.from(QStringLiteral("S_VYBRANO"))
            .join(QStringLiteral("DATA"), QStringLiteral("LEFT(s_vybrano.keyfield, 10)"), QStringLiteral("data.idc"),
                  xb::Query::JoinKind::Left);
        q.select(QStringLiteral("data.idc"), QStringLiteral("idc"));
        q.select(px, xb::ColumnDef{QStringLiteral("px"), 'C', 1});
        q.select(QStringLiteral("data.ulice"), QStringLiteral("ulice"));
        q.select(QStringLiteral("data.rok"), QStringLiteral("rok"));
        q.select(QStringLiteral("data.cp"), QStringLiteral("cp"));
        q.select(QStringLiteral("IIF(%1 == \"1\", data.p1_obec, data.p2_obec)").arg(px),
                 xb::ColumnDef{QStringLiteral("p_obec"), 'C', 30});
        benchmark::DoNotOptimize(q.into(QStringLiteral("C_NAJ"), true).visibleCount());
    }
}
BENCHMARK(BM_QueryLeftJoinWideRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryDistinctOrdered(benchmark::State& state)
{
    xb::DataSession& s = session();
    for (auto _ : state) {
        xb::Cursor& r = xb::Query(s)
                            .from(QStringLiteral("DATA"))
                            .select(QStringLiteral("ulice"), QStringLiteral("ulice"))
                            .distinct()
                            .orderBy(QStringLiteral("ulice"))
                            .into(QStringLiteral("C_ULICE"));
        benchmark::DoNotOptimize(r.visibleCount());
    }
}
BENCHMARK(BM_QueryDistinctOrdered)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
