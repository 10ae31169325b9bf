// The selection forms over 100,000 DATA rows (25,000 in the working year): a pick list of every
// flat of the year opened and painted; "Vybrat vše" and OK in it, the 25,000 keys added to a
// selection list and painted there; the panel's rebuild of S_VYBRANO from 25,000 keys; five
// ticked filter panels in the pick list (rows chosen kept) and in removal mode over 25,000 keys.
#include "../tests/register/flatfixture.h"

#include "formbase/baseform.h"
#include "formbase/grid/b_seekgrid.h"
#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "selection/flatlists.h"
#include "selection/tr_.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRok = 2009;
constexpr int kPerYear = 25000;

class Host : public formbase::baseform
{
public:
    Host()
    {
        setName(QStringLiteral("benchhost"));
        for (const char* name : {"DATA", "CONFIG"}) {
            formbase::CursorDef def;
            def.alias = QLatin1String(name);
            def.table = QLatin1String(name);
            def.database = QStringLiteral("MORVADEL.DBC");
            addCursor(def);
        }
        panel = new selection::tr_objekty(this);
        panel->setGeometry(10, 10, 560, 260);
        resize(580, 280);
    }
    selection::tr_* panel;

protected:
    bool Init() override
    {
        panel->inicializace(session());
        return baseform::Init();
    }
};

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    std::unique_ptr<frame::ScriptedResponder> quiet;
    Host* host = nullptr;

    Program()
    {
        window = std::make_unique<frame::MainWindow>();
        window->resize(1280, 900);
        window->show();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        const QString data = app->settings.paths.cdatapath;
        flattest::copyTableNew(data);
        flattest::setConfig(data, kRok);
        for (int y = 0; y < 4; ++y)
            flattest::addFlats(data, 2007 + y, 1 + y * kPerYear, kPerYear);
        quiet = std::make_unique<frame::ScriptedResponder>();
        host = formbase::openForm(new Host);
        host->show();
    }
};

std::unique_ptr<Program> g_program;

void paint(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_OpenPickListOfFlats(benchmark::State& state)
{
    for (auto _ : state) {
        auto* pick = formbase::openForm(new selection::frmvyber_cosp(selection::tf_obj()));
        if (!pick) {
            state.SkipWithError("the pick list did not open");
            break;
        }
        pick->show();
        paint(pick);
        state.PauseTiming();
        if (pick->lstCelky->model()->rowCount() != kPerYear) {
            state.SkipWithError("the pick list does not offer the working year");
            break;
        }
        pick->storno();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPickListOfFlats)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChooseAllIntoTheSelectionList(benchmark::State& state)
{
    Program& p = *g_program;
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = formbase::openForm(new selection::frmtiskvyber(selection::tv_obj(), p.host->session()));
        auto* pick = formbase::openForm(new selection::frmvyber_cosp(selection::tf_obj()));
        list->show();
        pick->show();
        paint(pick);
        state.ResumeTiming();
        pick->vybratVse();
        pick->ok();
        list->pridejvybrane(*pick->result(), true);
        paint(list);
        state.PauseTiming();
        if (list->grid->model()->rowCount() != kPerYear) {
            state.SkipWithError("the selection list does not show every key");
            break;
        }
        list->storno();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChooseAllIntoTheSelectionList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanelRebuildsFromAllKeys(benchmark::State& state)
{
    Program& p = *g_program;
    xb::DataSession& s = p.host->session();
    const selection::YearFlats flats = selection::yearFlatsOf(s);
    QStringList keys;
    for (const auto& f : flats.flats())
        keys << f.idc;
    for (auto _ : state) {
        state.PauseTiming();
        selection::writeKeys(s, QStringLiteral("S_VYBRANO"), selection::FlatKey, keys);
        state.ResumeTiming();
        p.host->panel->upravvyber();
        p.host->panel->setCount(int(s.at(QStringLiteral("S_VYBRANO")).visibleCount()));
    }
}
BENCHMARK(BM_PanelRebuildsFromAllKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five ticked panels: street, house number, town, category and quality, as a user ticks them.
selection::FilterResult fivePanels(bool removal)
{
    using K = selection::Condition::Kind;
    selection::FilterResult r;
    r.cancelled = false;
    const auto add = [&](K kind, const char* column, const QString& value, int number = 0, bool flag = false) {
        selection::Condition c;
        c.kind = kind;
        c.column = QLatin1String(column);
        c.value = value;
        c.number = number;
        c.flag = flag;
        c.negated = removal;
        r.flat.conditions.push_back(c);
    };
    add(K::BeginsWith, "ab_ulice", QString::fromUtf8("Č"));
    add(K::BeginsWith, "ab_cp", QStringLiteral("1"));
    add(K::BeginsWith, "ab_obec", QStringLiteral("Brno"));
    add(K::Equals, "kat", {}, 1);
    add(K::Logical, "bytnizkval", {}, 0, false);
    return r;
}

void BM_FilterThePickList(benchmark::State& state)
{
    auto* pick = formbase::openForm(new selection::frmvyber_cosp(selection::tf_obj()));
    pick->show();
    pick->vybratVse();
    const selection::FilterResult where = fivePanels(false);
    for (auto _ : state) {
        pick->applyFilter(where);
        paint(pick);
    }
    pick->storno();
    settle();
}
BENCHMARK(BM_FilterThePickList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveByFilterFromTheSelectionList(benchmark::State& state)
{
    Program& p = *g_program;
    QStringList keys;
    const selection::YearFlats flats = selection::yearFlatsOf(p.host->session());
    for (const auto& f : flats.flats())
        keys << f.idc;
    const selection::FilterResult where = fivePanels(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = formbase::openForm(new selection::frmtiskvyber(selection::tv_obj(), p.host->session()));
        list->show();
        list->pridejvybrane(keys, false);
        paint(list);
        state.ResumeTiming();
        list->zrusit(where);
        paint(list);
        state.PauseTiming();
        list->storno();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveByFilterFromTheSelectionList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_program = std::make_unique<Program>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program.reset();
    return 0;
}
