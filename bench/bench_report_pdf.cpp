// Rendering one-page notices to PDF: the pages are streamed into the file as the engine lays
// them, so the memory a run of 10,000 pages rises by stays near that of 100.
//   build/bench/bench_report_pdf   (peak_mb: the run's own peak; rise_mb: over what was resident)
#include "peakmemory.h"
#include "report/documents.h"
#include "report/engine.h"
#include "report/layout.h"
#include "xbase/session/datasession.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char* kNotice = R"J({
  "paper": {"width": 210, "height": 297, "margins": {"left": 20, "top": 20, "right": 20, "bottom": 20}},
  "font": {"family": "DejaVu Serif", "size": 11},
  "bands": [{"type": "detail", "height": 250, "newPage": true, "items": [
    {"type": "field", "x": 0, "y": 0, "width": 80, "height": 30, "expression": "ALLTRIM(jmeno) + CHR(10) + ALLTRIM(ulice) + CHR(10) + ALLTRIM(obec)"},
    {"type": "text", "x": 0, "y": 50, "width": 170, "height": 8, "text": "Oznámení o zvýšení nájemného", "align": "center", "font": {"bold": true, "size": 14}},
    {"type": "text", "x": 0, "y": 62, "width": 170, "height": 30, "stretch": true,
     "text": "Podle zákona č. 107/2006 Sb., o jednostranném zvyšování nájemného z bytu, Vám oznamujeme zvýšení měsíčního nájemného z bytu, který užíváte, takto:"},
    {"type": "field", "x": 0, "y": 90, "width": 100, "height": 6, "expression": "'Měsíční nájemné dosud: ' + TRANSFORM(najem, '999 999.99') + ' Kč'"},
    {"type": "field", "x": 0, "y": 97, "width": 100, "height": 6, "expression": "'Nové měsíční nájemné: ' + TRANSFORM(najem * 1.1, '999 999.99') + ' Kč'"},
    {"type": "box", "x": 0, "y": 88, "width": 170, "height": 16},
    {"type": "text", "x": 100, "y": 200, "width": 70, "height": 6, "text": "podpis pronajímatele", "align": "center"},
    {"type": "line", "x": 100, "y": 199, "width": 70, "height": 0}]}]})J";

void BM_NoticesToPdf(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const int n = int(state.range(0));
    xb::DataSession s;
    xb::Cursor& c = s.createCursor(QStringLiteral("PRIJEMCI"), {{QStringLiteral("jmeno"), 'C', 40},
                                                                {QStringLiteral("ulice"), 'C', 40},
                                                                {QStringLiteral("obec"), 'C', 40},
                                                                {QStringLiteral("najem"), 'N', 10, 2}});
    for (int i = 0; i < n; ++i) {
        xb::Row r = c.table().blankRow();
        r.values[0] = xb::Value(QStringLiteral("Nájemce Řehoř Číslo %1").arg(i));
        r.values[1] = xb::Value(QStringLiteral("Dlouhá %1").arg(i % 300));
        r.values[2] = xb::Value(QStringLiteral("602 00 Brno"));
        r.values[3] = xb::Value(xb::Decimal::fromMantissa(250000 + i, 2));
        c.appendRow(r);
    }
    report::Layout layout;
    report::Layout::fromJson(QByteArray(kNotice), &layout);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("oznameni.pdf"));
    const double before = benchmem::residentMb();
    benchmem::resetPeak();
    for (auto _ : state) {
        report::Engine e(layout, c);
        report::DocumentOptions o;
        if (report::writeDocument(e, report::FileType::Pdf, pdf, o) != report::WriteResult::Ok)
            state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = n;
    state.counters["peak_mb"] = benchmem::peakMb();
    state.counters["rise_mb"] = benchmem::peakMb() - before;
    state.counters["pdf_mb"] = QFile(pdf).size() / 1048576.0;
}

} // namespace

// 100 first: its peak is the base the 10,000 pages are compared with.
BENCHMARK(BM_NoticesToPdf)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
