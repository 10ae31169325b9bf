// Rent increases per second over a million random flats (one core).
#include "register/cls_vypocet.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Flat
{
    xb::Decimal rent, area, target;
};

const std::vector<Flat>& flats()
{
    static const std::vector<Flat> all = [] {
        std::mt19937_64 rnd(2008);
        std::uniform_int_distribution<long long> rent(10000, 1500000), area(1500, 20000), target(2000, 15000);
        std::vector<Flat> v;
        v.reserve(1000000);
        for (int i = 0; i < 1000000; ++i)
            v.push_back({xb::Decimal::fromMantissa(rent(rnd), 2), xb::Decimal::fromMantissa(area(rnd), 2),
                         xb::Decimal::fromMantissa(target(rnd), 2)});
        return v;
    }();
    return all;
}

void BM_Vypocet(benchmark::State& state)
{
    const auto& all = flats();
    reg::cls_vypocet v;
    v.nastav_rok(int(state.range(0)));
    v.nastav_zaokrouhleni(1);
    for (auto _ : state) {
        for (const Flat& f : all) {
            v.nastav_mes_najem(f.rent);
            v.nastav_podl_plochu(f.area);
            v.nastav_cil_najem(f.target);
            benchmark::DoNotOptimize(v.vypocet());
            benchmark::DoNotOptimize(v.dej_novy_najem());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
}
BENCHMARK(BM_Vypocet)->Arg(2007)->Arg(2008)->Arg(2009)->Arg(2010)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
