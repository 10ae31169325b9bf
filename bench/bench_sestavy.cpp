// The item run, the protocol's cursor and the protocol to PDF on 10,000 flats with 50,000 rooms
// (and 10,000 rows of an earlier year sharing them):
//   build/bench/bench_sestavy
// The protocol runs for 100 flats, then for all 10,000 (a page each). Each run reports its own
// peak memory (peak_mb) and how far it rose over what was resident before it (rise_mb); the
// 10,000 pages fail when they rise more than kMarginMb above the 100: pages are to be drawn and
// dropped, never held.
#include "../tests/register/flatfixture.h"
#include "peakmemory.h"

#include "frame/messages.h"
#include "register/frmsestava.h"
#include "register/setudaj.h"
#include "report/documents.h"
#include "report/engine.h"
#include "report/layout.h"
#include "xbase/dbc/database.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRok = 2008;
constexpr int kFlats = 10000;
constexpr int kRooms = 5;
constexpr double kMarginMb = 48;

QString idc(const char* prefix, int i)
{
    return QLatin1String(prefix) + QString::number(i).rightJustified(9, QLatin1Char('0'));
}

struct DataSet
{
    QTemporaryDir dir;
    QString data = dir.path() + QStringLiteral("/DATA/");

    DataSet()
    {
        flattest::copyTableNew(data);
        flattest::setConfig(data, kRok);
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
        auto at = [&](const char* n) { return size_t(t->fieldIndex(QString::fromLatin1(n))); };
        for (int rok : {kRok - 1, kRok})
            for (int i = 0; i < kFlats; ++i) {
                xb::Row r = t->blankRow();
                r.values[at("idc")] = xb::Value(idc(rok == kRok ? "W" : "P", i));
                r.values[at("rok")] = xb::Value(xb::Decimal(rok));
                r.values[at("ko")] = xb::Value(QStringLiteral("01"));
                r.values[at("kc")] = xb::Value(QStringLiteral("02"));
                r.values[at("cp")] = xb::Value(QString::number(i / 100).rightJustified(5, QLatin1Char('0')));
                r.values[at("cb")] = xb::Value(QString::number(i % 100).rightJustified(3, QLatin1Char('0')));
                r.values[at("ab_ulice")] = xb::Value(flattest::streets()[(i / 100) % flattest::streets().size()]);
                r.values[at("ab_cp")] = xb::Value(QString::number(i / 100));
                r.values[at("ab_obec")] = xb::Value(QStringLiteral("Brno"));
                r.values[at("p1_adr1")] = xb::Value(QStringLiteral("Nájemce Řehoř %1").arg(i));
                r.values[at("kraj")] = xb::Value(QStringLiteral("Jihomoravský"));
                r.values[at("mp")] = flattest::dec("5.0");
                r.values[at("mesnajem")] = flattest::dec("3500.00");
                r.values[at("nnajem")] = flattest::dec("3675.00");
                r.values[at("podlplocha")] = flattest::dec("60.00");
                for (const char* l : {"plochy", "realvkvr", "bytnizkval"})
                    r.values[at(l)] = xb::Value::logical(false);
                t->append(r);
            }
        t->reindex();
        auto p = xb::Table::open(data + QStringLiteral("R_PLOCHY.DBF"), xb::OpenMode::Exclusive);
        auto pt = [&](const char* n) { return size_t(p->fieldIndex(QString::fromLatin1(n))); };
        for (int i = 0; i < kFlats; ++i)
            for (int m = 1; m <= kRooms; ++m) {
                xb::Row r = p->blankRow();
                r.values[pt("ko")] = xb::Value(QStringLiteral("01"));
                r.values[pt("kc")] = xb::Value(QStringLiteral("02"));
                r.values[pt("cp")] = xb::Value(QString::number(i / 100).rightJustified(5, QLatin1Char('0')));
                r.values[pt("cb")] = xb::Value(QString::number(i % 100).rightJustified(3, QLatin1Char('0')));
                r.values[pt("cm")] = xb::Value(QString::number(m).rightJustified(2, QLatin1Char('0')));
                r.values[pt("nazev")] = xb::Value(QStringLiteral("Místnost"));
                r.values[pt("plocha")] = flattest::dec("12.0000");
                r.values[pt("plocha_naj")] = flattest::dec("12.0000");
                r.values[pt("sazba")] = flattest::dec("58.33");
                r.values[pt("kc_plocha")] = flattest::dec("700.00");
                for (const char* l : {"rocnisazba", "otapena", "nepocitat"})
                    r.values[pt(l)] = xb::Value::logical(false);
                p->append(r);
            }
        p->reindex();
    }

    // DATA and R_PLOCHY open, the first `chosen` flats of the working year in the panel.
    std::unique_ptr<xb::DataSession> session(int chosen = kFlats) const
    {
        auto s = std::make_unique<xb::DataSession>();
        s->setDatabase(xb::Database::open(data + QStringLiteral("MORVADEL.DBC")));
        s->useTable(QStringLiteral("DATA"));
        s->useTable(QStringLiteral("R_PLOCHY"));
        xb::Cursor& v = s->createCursor(QStringLiteral("S_VYBRANO"),
                                        {{QStringLiteral("keyfield"), 'C', 10}, {QStringLiteral("adresa"), 'C', 80}});
        for (int i = 0; i < chosen; ++i) {
            xb::Row r = v.table().blankRow();
            r.values[0] = xb::Value(idc("W", i));
            v.appendRow(r);
        }
        return s;
    }
};

DataSet& dataSet()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    static DataSet set;
    // The wait window's lines go to the scripted service, not to a window.
    static frame::ScriptedResponder quiet;
    return set;
}

// setudaj's run over every flat: one transaction, a value into udaj2 of each row.
void BM_SetUdajAll(benchmark::State& state)
{
    auto s = dataSet().session();
    xb::Cursor& data = s->at(QStringLiteral("DATA"));
    const int field = data.requireField(QStringLiteral("udaj2"));
    int round = 0;
    for (auto _ : state) {
        std::vector<reg::HodnotaRow> rows;
        for (int i = 0; i < kFlats; ++i)
            rows.push_back({{idc("W", i), QString(), i + 1}, xb::Value(QStringLiteral("běh %1").arg(round))});
        ++round;
        reg::BulkContext ctx{*s, reg::plainGuard()};
        if (!reg::writeValues(ctx, data, field, rows))
            state.SkipWithError("run failed");
    }
}

void BM_Seznam(benchmark::State& state)
{
    auto s = dataSet().session();
    for (auto _ : state)
        reg::pripravSeznam(*s, kRok, true, true);
    state.counters["rows"] = double(s->at(QStringLiteral("SEZNAM")).recordCount());
}

void BM_ProtocolToPdf(benchmark::State& state)
{
    const int flats = int(state.range(0));
    auto s = dataSet().session(flats);
    reg::pripravSeznam(*s, kRok, true, true);
    report::Layout layout;
    if (!report::Layout::load(flattest::programDir() + QStringLiteral("/MATRICE/_plochy.json"), &layout))
        state.SkipWithError("no layout");
    report::PropertyMap props;
    props.set(QStringLiteral("rok"), xb::Value(xb::Decimal(kRok)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    const double before = benchmem::residentMb();
    const bool reset = benchmem::resetPeak();
    for (auto _ : state) {
        report::Engine e(layout, s->at(QStringLiteral("SEZNAM")), &props);
        report::DocumentOptions o;
        if (report::writeDocument(e, report::FileType::Pdf, pdf, o) != report::WriteResult::Ok)
            state.SkipWithError("PDF not written");
    }
    const double peak = benchmem::peakMb();
    static double riseOfFew = -1;
    const double rise = peak - before;
    if (flats < kFlats)
        riseOfFew = rise;
    else if (reset && riseOfFew >= 0 && rise > riseOfFew + kMarginMb)
        state.SkipWithError("the PDF's memory grows with its pages");
    state.counters["peak_mb"] = peak;
    state.counters["rise_mb"] = rise;
    state.counters["pdf_mb"] = QFile(pdf).size() / 1048576.0;
}

} // namespace

// One run each, three times over: the median is the figure.
BENCHMARK(BM_SetUdajAll)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seznam)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
// 100 first: its rise is the base the 10,000 pages are held to.
BENCHMARK(BM_ProtocolToPdf)->Arg(100)->Arg(kFlats)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
