// Kaverin's flat selection over a generated folder of 10,000 flats and 12,000 tenancies:
// "Výběr objektů" opened and painted; 10,000 keys added to "Vybrané objekty..." with its requery.
#include "kaverin_dataset.h"

#include "formbase/baseform.h"
#include "formbase/grid/b_seekgrid.h"
#include "frame/application.h"
#include "frame/kaverin.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "selection/chosenkeys.h"
#include "selection/kaverinflats.h"
#include "selection/kaverinlists.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFlats = 10000;
constexpr int kTenancies = 12000;

class Host : public formbase::baseform
{
public:
    explicit Host(QString folder) : m_folder(std::move(folder)) { setName(QStringLiteral("kvrbenchhost")); }

protected:
    bool Init() override
    {
        if (!baseform::Init() ||
            !frame::openKaverinTables(session(), m_folder, {"objekty", "celky", "uzivatel"}).isEmpty())
            return false;
        selection::writeKeys(session(), QStringLiteral("S_VYBRANO"), selection::KaverinFlatKey, {});
        return true;
    }

private:
    QString m_folder;
};

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    std::unique_ptr<frame::ScriptedResponder> quiet;
    Host* host = nullptr;
    QStringList keys;

    Program()
    {
        window = std::make_unique<frame::MainWindow>();
        window->resize(1280, 900);
        window->show();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        const QString folder = benchkvr::makeKaverinFolder(dir.filePath("kvr"), kFlats, kTenancies);
        app->settings.kaverin.cdatapathkvr = folder;
        quiet = std::make_unique<frame::ScriptedResponder>();
        host = formbase::openForm(new Host(folder));
        const auto kvr = selection::KaverinData::read(host->session(), true, false, false);
        for (const auto& f : kvr.flats())
            keys << f.key;
    }
};

std::unique_ptr<Program> g_program;

void paint(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_OpenVyberObjektu(benchmark::State& state)
{
    for (auto _ : state) {
        auto* pick = formbase::openForm(new selection::frmvyber_cosp(selection::vybobjek()));
        if (!pick) {
            state.SkipWithError("the pick list did not open");
            break;
        }
        pick->show();
        paint(pick);
        state.PauseTiming();
        if (pick->lstCelky->model()->rowCount() != kFlats) {
            state.SkipWithError("the pick list does not offer every flat with a tenancy");
            break;
        }
        pick->storno();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenVyberObjektu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddAllToVybraneObjekty(benchmark::State& state)
{
    Program& p = *g_program;
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = formbase::openForm(new selection::frmtiskvyber(selection::tv_objs(), p.host->session()));
        if (!list) {
            state.SkipWithError("the list did not open");
            break;
        }
        list->show();
        paint(list);
        state.ResumeTiming();
        list->pridejvybrane(p.keys, true);
        paint(list);
        state.PauseTiming();
        if (list->grid->model()->rowCount() != kFlats) {
            state.SkipWithError("the list does not show every key");
            break;
        }
        list->storno();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddAllToVybraneObjekty)->Unit(benchmark::kMillisecond)->UseRealTime();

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
