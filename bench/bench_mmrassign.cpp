// Assigning 10,000 flats of 2,000 houses to an MMR area in one run: the form's save over a real
// data set (10,000 more flats of another year beside them), transaction and commit included.
#include "../tests/register/flatfixture.h"

#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "register/mmrassign.h"
#include "register/mmrobj.h"
#include "selection/tr_.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRok = 2008;
constexpr int kHouses = 2000;
constexpr int kFlatsPerHouse = 5;

QString streetOf(int house) { return flattest::streets()[house % flattest::streets().size()]; }
QString cpOf(int house) { return QString::number(1 + house / flattest::streets().size()); }

// Flats of `rok`: house h has flats h*5 .. h*5+4.
void addFlats(const QString& data, int rok, const QString& prefix)
{
    auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
    auto at = [&](const char* name) { return size_t(t->fieldIndex(QString::fromLatin1(name))); };
    for (int h = 0; h < kHouses; ++h) {
        for (int f = 0; f < kFlatsPerHouse; ++f) {
            xb::Row r = t->blankRow();
            r.values[at("idc")] =
                xb::Value(prefix + QString::number(h * kFlatsPerHouse + f).rightJustified(9, QLatin1Char('0')));
            r.values[at("rok")] = xb::Value(xb::Decimal(rok));
            r.values[at("ab_ulice")] = xb::Value(streetOf(h));
            r.values[at("ab_cp")] = xb::Value(cpOf(h));
            r.values[at("ab_obec")] = xb::Value(QStringLiteral("Brno"));
            r.values[at("cb")] = xb::Value(QString::number(f + 1));
            r.values[at("mesnajem")] = flattest::dec("3500.00");
            r.values[at("podlplocha")] = xb::Value(xb::Decimal(40 + f * 7));
            r.values[at("bytnizkval")] = xb::Value::logical(f == 4);
            r.values[at("plochy")] = xb::Value::logical(false);
            r.values[at("realvkvr")] = xb::Value::logical(false);
            t->append(r);
        }
    }
    t->reindex();
}

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    std::unique_ptr<frame::ScriptedResponder> quiet;
    reg::mmrobj* form = nullptr;

    Program()
    {
        window = std::make_unique<frame::MainWindow>();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        const QString data = app->settings.paths.cdatapath;
        flattest::copyTableNew(data);
        flattest::setConfig(data, kRok);
        flattest::setMmr(data, kRok, 2, "60.00", "50.00");
        addFlats(data, 2007, QStringLiteral("P"));
        addFlats(data, kRok, QStringLiteral("W"));
        quiet = std::make_unique<frame::ScriptedResponder>();
        form = formbase::openForm(new reg::mmrobj);
        // Every house chosen, as the selection list hands the keys back.
        xb::Cursor& keys = form->session().at(QStringLiteral("S_VYBRANO"));
        for (int h = 0; h < kHouses; ++h) {
            keys.append();
            keys.replace(QStringLiteral("keyfield"),
                         xb::Value(reg::houseKey(streetOf(h), cpOf(h), {}, QStringLiteral("Brno"))));
        }
        form->panel()->setCount(kHouses);
        QComboBox* kraj = form->choice()->regionList();
        QTest::keyClick(kraj, Qt::Key_Down);
        QTest::keyClick(form->choice()->areaList(), Qt::Key_Down);
    }
};

void BM_AssignTenThousandFlats(benchmark::State& state)
{
    Program p;
    if (!p.form || !p.form->choice()->values().taken()) {
        state.SkipWithError("the form did not open with an area taken");
        return;
    }
    for (auto _ : state) {
        if (!p.form->save()) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.counters["flats"] = kHouses * kFlatsPerHouse;
}
BENCHMARK(BM_AssignTenThousandFlats)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
