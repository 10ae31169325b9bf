// Opening the flat list over 100,000 DATA rows (25,000 in the working year) from its menu bar,
// and opening the detail of its current flat: from the user's choice to the painted window,
// driving the real forms on the offscreen platform. MORVADEL_FLATLIST_DATA names a data folder
// made by `make_dataset FOLDER 1000000` to measure the list over a million rows (250,000 in the
// working year) instead. Each benchmark reports the memory the process holds with the list open.
#include "../tests/register/flatfixture.h"

#include "formbase/bnavigationform.h"
#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "register/frmdata_det.h"
#include "register/frmdata_nav.h"
#include "register/registerforms.h"
#include "xbase/session/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRok = 2009;
constexpr int kPerYear = 25000;

// The process's resident memory now, in MB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;
    std::unique_ptr<frame::ScriptedResponder> quiet;
    qint64 perYear = kPerYear;

    Program()
    {
        window = std::make_unique<frame::MainWindow>();
        window->resize(1280, 900);
        window->show();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        const QString given = qEnvironmentVariable("MORVADEL_FLATLIST_DATA");
        if (!given.isEmpty()) {
            app->settings.paths.cdatapath = QDir(given).absolutePath() + QLatin1Char('/');
            const QString data = app->settings.paths.cdatapath;
            flattest::setConfig(data, kRok);
            // The rows of the working year, counted once to check what the list shows.
            auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
            const int rok = t->fieldIndex(QStringLiteral("rok"));
            perYear = 0;
            for (qint64 r = 1; r <= t->recordCount(); ++r)
                if (t->readField(r, rok).toDecimal() == xb::Decimal(kRok))
                    ++perYear;
        } else {
            const QString data = app->settings.paths.cdatapath;
            flattest::copyTableNew(data);
            flattest::setConfig(data, kRok);
            flattest::setMmr(data, kRok, 4, "60.00", "50.00");
            // Four years, the working year third: its rows lie among the others.
            for (int y = 0; y < 4; ++y)
                flattest::addFlats(data, 2007 + y, 1 + y * kPerYear, kPerYear);
        }
        flattest::copyTaskTable(dir.path());
        reg::registerForms(*app);
        quiet = std::make_unique<frame::ScriptedResponder>();
    }

    reg::frmData_Nav* list() const
    {
        for (QMdiSubWindow* s : window->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<reg::frmData_Nav*>(s->widget()))
                return f;
        return nullptr;
    }
};

// Made once, after the application object and before the benchmarks.
std::unique_ptr<Program> g_program;
Program& program() { return *g_program; }

void paint(QWidget* w)
{
    QWidget* top = w->parentWidget() ? w->parentWidget() : w;
    top->repaint();
    QCoreApplication::processEvents();
}

// What the windows posted to each other (a detail's request to its list), then the releases.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenFlatList(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        p.app->mainMenu()->trigger(frame::MenuBar::PrehledBytu);
        reg::frmData_Nav* list = p.list();
        if (!list) {
            state.SkipWithError("the flat list did not open");
            break;
        }
        paint(list);
        state.PauseTiming();
        if (list->grdNavigace->cursorModel()->rowCount() != p.perYear) {
            state.SkipWithError("the list does not show the working year");
            break;
        }
        state.counters["rss_MB"] = residentMb();
        state.counters["rows"] = double(p.perYear);
        list->zrusitform();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFlatList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFlatDetail(benchmark::State& state)
{
    Program& p = program();
    p.app->mainMenu()->trigger(frame::MenuBar::PrehledBytu);
    reg::frmData_Nav* list = p.list();
    if (!list) {
        state.SkipWithError("the flat list did not open");
        return;
    }
    paint(list);
    for (auto _ : state) {
        list->cmdDetail->click();
        QWidget* detail = list->oarrayformdetail().front().window;
        if (!detail) {
            state.SkipWithError("the detail did not open");
            break;
        }
        paint(detail);
        state.PauseTiming();
        qobject_cast<reg::frmDetail_Det*>(detail)->zpet();
        settle();
        state.ResumeTiming();
    }
    list->zrusitform();
    settle();
}
BENCHMARK(BM_OpenFlatDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

// The detail window alone, as another list would open it: what of the detail's opening is not the
// list's refresh.
void BM_FlatDetailWindow(benchmark::State& state)
{
    program(); // the data set and the program around it
    for (auto _ : state) {
        formbase::DetailRequest request;
        request.recno = qint64(kPerYear * 2 + 17);
        request.suffix = QStringLiteral("_B");
        frame::TaskForm* f = reg::frmDetail_Det::create(request);
        if (!f) {
            state.SkipWithError("the detail did not open");
            break;
        }
        f->showModeless();
        paint(f->formWidget());
        state.PauseTiming();
        qobject_cast<reg::frmDetail_Det*>(f->formWidget())->zpet();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatDetailWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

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
