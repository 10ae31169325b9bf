// Copying the 6 rooms of one flat to 1,000 flats that hold 6 linked rooms each, over 10,000 flats
// with 60,000 rooms: one transaction per target, the old rooms deleted, the copies appended, the
// area and increase written; commits included.
#include "../tests/register/flatfixture.h"

#include "frame/errormessager.h"
#include "frame/messages.h"
#include "register/bulkrun.h"
#include "register/kopploch.h"
#include "xbase/dbc/database.h"
#include "xbase/session/journal.h"
#include "xbase/session/table.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFlats = 10000;
constexpr int kRooms = 6;
constexpr int kTargets = 1000;

QString idOf(int i) { return QStringLiteral("K") + QString::number(i).rightJustified(9, QLatin1Char('0')); }

struct DataSet
{
    QTemporaryDir dir;
    QString data = dir.path() + QStringLiteral("/DATA/");

    DataSet()
    {
        flattest::copyTableNew(data);
        flattest::setConfig(data, 2008);
        auto flats = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
        auto rooms = xb::Table::open(data + QStringLiteral("R_PLOCHY.DBF"), xb::OpenMode::Exclusive);
        auto f = [&](const char* n) { return size_t(flats->fieldIndex(QString::fromLatin1(n))); };
        auto r = [&](const char* n) { return size_t(rooms->fieldIndex(QString::fromLatin1(n))); };
        // Appends wait in one transaction per table, committed through the journal at the end.
        flats->transactionBegin();
        rooms->transactionBegin();
        for (int i = 0; i < kFlats; ++i) {
            const QString cp = QString::number(i / 10).rightJustified(5, QLatin1Char('0'));
            const QString cb = QString::number(i % 10 + 1).rightJustified(3, QLatin1Char('0'));
            xb::Row row = flats->blankRow();
            row.values[f("idc")] = xb::Value(idOf(i));
            row.values[f("rok")] = xb::Value(xb::Decimal(2008));
            row.values[f("ko")] = xb::Value(QStringLiteral("01"));
            row.values[f("kc")] = xb::Value(QStringLiteral("02"));
            row.values[f("cp")] = xb::Value(cp);
            row.values[f("cb")] = xb::Value(cb);
            row.values[f("ab_ulice")] = xb::Value(flattest::streets()[i % flattest::streets().size()]);
            row.values[f("ab_cp")] = xb::Value(QString::number(1 + i / 10));
            row.values[f("ab_obec")] = xb::Value(QStringLiteral("Brno"));
            row.values[f("mesnajem")] = flattest::dec("3500.00");
            row.values[f("podlplocha")] = flattest::dec("60.00");
            row.values[f("cn")] = flattest::dec("60.00");
            for (const char* l : {"plochy", "realvkvr", "bytnizkval"})
                row.values[f(l)] = xb::Value::logical(std::string_view(l) == "plochy");
            flats->append(row);
            for (int m = 0; m < kRooms; ++m) {
                xb::Row room = rooms->blankRow();
                room.values[r("ko")] = xb::Value(QStringLiteral("01"));
                room.values[r("kc")] = xb::Value(QStringLiteral("02"));
                room.values[r("cp")] = xb::Value(cp);
                room.values[r("cb")] = xb::Value(cb);
                room.values[r("cm")] = xb::Value(QString::number(m + 1).rightJustified(2, QLatin1Char('0')));
                room.values[r("nazev")] = xb::Value(QStringLiteral("Pokoj"));
                room.values[r("plocha")] = flattest::dec("10.1234");
                room.values[r("k_par3")] = flattest::dec("1.00");
                room.values[r("plocha_naj")] = flattest::dec("10.1234");
                room.values[r("sazba")] = flattest::dec("50.00");
                room.values[r("kc_plocha")] = flattest::dec("506.17");
                for (const char* l : {"rocnisazba", "otapena", "nepocitat"})
                    room.values[r(l)] = xb::Value::logical(false);
                room.values[r("idc_data")] = xb::Value(idOf(i));
                rooms->append(room);
            }
        }
        for (auto* t : {flats.get(), rooms.get()}) {
            xb::Journal journal(QFileInfo(t->path()).absolutePath());
            t->transactionApply(journal);
            journal.commit();
            t->transactionFinish();
        }
    }
};

void BM_CopySixRoomsToAThousandFlats(benchmark::State& state)
{
    DataSet set;
    frame::ScriptedResponder quiet;
    std::vector<reg::BulkRow> targets;
    for (int i = 1; i <= kTargets; ++i)
        targets.push_back(reg::BulkRow{idOf(i), QStringLiteral("byt %1").arg(i)});
    for (auto _ : state) {
        xb::DataSession session;
        session.setDatabase(xb::Database::open(set.data + QStringLiteral("MORVADEL.DBC")));
        xb::Cursor& data = session.useTable(QStringLiteral("DATA"));
        xb::Cursor& plochy = session.useTable(QStringLiteral("R_PLOCHY"));
        frame::ErrorMessager mess;
        reg::BulkContext ctx{session, reg::plainGuard(), &mess, mess.Start(QStringLiteral("Kopie ploch"))};
        reg::KopiePloch kopie(idOf(0), reg::plochyRadku(plochy, idOf(0)), false, 2008, 0);
        kopie.run(ctx, data, plochy, targets);
        if (!mess.messages(ctx.handle).isEmpty()) {
            state.SkipWithError(mess.messages(ctx.handle).front().text.toStdString().c_str());
            return;
        }
    }
    state.counters["targets"] = kTargets;
}
BENCHMARK(BM_CopySixRoomsToAThousandFlats)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
