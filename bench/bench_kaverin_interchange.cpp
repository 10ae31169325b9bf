// The import from Kaverin and the export back over a generated Kaverin folder of 10,000 flats
// (10,500 tenancies, 50,000 rooms, 42,000 prescriptions; MORVADEL_BENCH_FLATS for another size), end to end from the
// chosen keys to the committed files. Each iteration starts from fresh copies of both folders (not timed).
// Beside the export's total, how long Kaverin's users could not append to the tables it writes: a
// watcher thread sees the header lock bytes from a descriptor of its own.
#include "frame/kaverin.h"
#include "interchange/kaverinexport.h"
#include "interchange/kaverinimport.h"
#include "kaverin_dataset.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/field.h"
#include "xbase/os/os.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"
#include "xbase/utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

// MORVADEL_BENCH_FLATS sets another size (tenancies 5 % more).
const int kFlats =
    qEnvironmentVariableIsSet("MORVADEL_BENCH_FLATS") ? qEnvironmentVariableIntValue("MORVADEL_BENCH_FLATS") : 10000;
const int kTenancies = kFlats + kFlats / 20;

using ::xb::u;

// The fixture's folder with every table the import and export read generated.
QString makeFolder(const QString& folder)
{
    using benchkvr::digits;
    const QString fixture = QStringLiteral(MORVADEL_SOURCE_DIR "/tests/fixtures/kaverin");
    QTemporaryDir rows;
    for (const QString& name : QDir(fixture).entryList({QStringLiteral("*.csv"), QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(fixture + QLatin1Char('/') + name, rows.filePath(name));
    // The generated tables start empty; their rows go in afterwards, one transaction a table (the
    // builder's row by row commits would take minutes).
    std::vector<std::pair<QString, QString>> generated; // table, text of its rows
    const auto write = [&](const char* name, const char* header, const std::function<void(QTextStream&)>& body) {
        QFile f(rows.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream(&f) << header << "\n";
        QString text;
        QTextStream out(&text);
        out << header << "\n";
        body(out);
        out.flush();
        generated.push_back({QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0).toUpper(), text});
    };
    const auto house = [](int i) {
        const int u = i / 10;
        return QStringLiteral("%1,%2,%3")
            .arg(digits(1 + u / 900, 2), digits(1 + (u / 30) % 30, 2), digits(u % 30 + 1, 4));
    };
    // Tenancy t lives in flat flatOf(t); the first 500 flats of every tenth have a second one.
    const auto flatOf = [](int t) { return t < kFlats ? t : (t - kFlats) * 10 % kFlats; };
    const auto flat = [&](int i) { return house(i) + QLatin1Char(',') + digits(i % 10 + 1, 3); };
    const auto cx = [](int t) { return digits(t < kFlats ? 1 : 2, 2); };
    write("celky.csv", "ko,kc,cp,ulice,cispopisne,co,typ_celku", [&](QTextStream& out) {
        for (int i = 0; i < kFlats; i += 10)
            out << house(i) << u(",Čechova,") << (100 + i / 10) << u(",,Obytný dům\n");
    });
    write("k_obce.csv", "ko,kc,obec", [&](QTextStream& out) {
        for (int ko = 1; ko <= 2; ++ko)
            for (int kc = 1; kc <= 30; ++kc)
                out << digits(ko, 2) << "," << digits(kc, 2) << u(",Kuřim\n");
    });
    write("objekty.csv", "ko,kc,cp,cb,kat,no_predpis,podlazi,typ_objekt,datvympred,jed21,jed22,jed23",
          [&](QTextStream& out) {
              for (int i = 0; i < kFlats; ++i)
                  out << flat(i) << "," << (i % 5) << ",F," << (i % 9) << ",Byt 2+1,2010-01-01,60.00,60.00,58.00\n";
          });
    write("uzivatel.csv", "ko,kc,cp,cb,cx,id,idc,od_dne,do_dne,neurc_urc,sml_do", [&](QTextStream& out) {
        for (int t = 0; t < kTenancies; ++t)
            out << flat(flatOf(t)) << "," << cx(t) << "," << (t + 1) << ",UZ" << digits(t + 1, 8)
                << ",2001-01-01,,1,\n";
    });
    write("kontakt.csv", "id,p_adresat1,p_adresat2,p_ulice,p_cp,p_co,p_obec,p_psc,zaradit_ja", [&](QTextStream& out) {
        for (int t = 0; t < kTenancies; ++t)
            out << (t + 1) << u(",Dvořák Jiří ") << t << u(",,Čechova,") << t % 900 << u(",,Kuřim,66434,Dvořák Jiří ")
                << t << "\n";
    });
    write("osoby.csv", "ko,kc,cp,cb,cx,typ_subj,odhlasen,vztah,jmeno,prijmeni", [&](QTextStream& out) {
        for (int t = 0; t < kTenancies; t += 3)
            out << flat(flatOf(t)) << "," << cx(t) << u(",D,,manželka,Marie,Dvořáková\n");
    });
    write("predpisy.csv", "ko,kc,cp,cb,cx_d,typ,predobd,mesicne,slozka,doplnek", [&](QTextStream& out) {
        for (int t = 0; t < kTenancies; ++t) {
            const QString k = flat(flatOf(t)) + QLatin1Char(',') + cx(t);
            out << k << ",ND,201001," << (2000 + t % 1000) << ".00,1,\n";
            out << k << ",ND,201001,150.00,21,\n";
            out << k << ",ND,200912," << (2000 + t % 1000) << ".00,1,\n";
            out << k << ",NZ,201001,1200.00,30,\n";
        }
    });
    write("plochy.csv",
          "ko,kc,cp,cb,cm,nazev,char_rozm,vyska,plocha,k_par3,plocha_naj,sazba,rocnisazba,kc_plocha,otapena,k_otop,"
          "k_strop,otap_sten,k_sten,plocha_tr,k_trub,plocha_vyt,nepocitat",
          [&](QTextStream& out) {
              static const char* const names[] = {"Pokoj", "Ložnice", "Kuchyně", "Předsíň", "Koupelna"};
              static const int areas[] = {20, 15, 10, 8, 7};
              for (int i = 0; i < kFlats; ++i)
                  for (int r = 0; r < 5; ++r)
                      out << flat(i) << "," << digits(r + 1, 2) << "," << u(names[r]) << ",,2.60," << areas[r]
                          << ".0000,1.00," << areas[r] << ".0000,30.00,F," << areas[r] * 30
                          << ".00,T,1.0,1.00,1.0,1.00,0.00,0.00," << areas[r] << ".0000,F\n";
          });
    write("slozky.csv", "idc,ko,kc,cp,cb,typ,slozka,vypind,prvni_jed,operace,druha_jed,sazba_jedn,indzal",
          [&](QTextStream& out) {
              for (int i = 0; i < kFlats; ++i)
                  out << "SL" << digits(i + 1, 8) << "," << flat(i) << ",ND,1,1,22,*,25,30.00,0.00\n";
          });
    write("sloz_uhr.csv", "idc,idc_sloz,idc_subj,slozka", [&](QTextStream& out) {
        for (int i = 0; i < kFlats; ++i)
            out << "SU" << digits(i + 1, 8) << ",SL" << digits(i + 1, 8) << ",UZ" << digits(i + 1, 8) << ",1\n";
    });
    dataset::buildFromSchema(rows.filePath(QStringLiteral("schema.txt")), folder);
    const QString out = QDir(folder).absolutePath() + QLatin1Char('/');
    for (const auto& [table, text] : generated) {
        xb::DataSession s;
        xb::Cursor& c = s.use(frame::kaverinTableFile(out, table.toLower()), table, xb::OpenMode::Exclusive);
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList header = lines.takeFirst().split(QLatin1Char(','));
        std::vector<int> fields;
        for (const QString& h : header)
            fields.push_back(c.requireField(h));
        s.transaction().begin();
        for (const QString& line : lines) {
            const QStringList v = line.split(QLatin1Char(','));
            xb::Row r = c.table().newRow();
            for (int i = 0; i < int(fields.size()) && i < v.size(); ++i) {
                const xb::FieldDef& f = c.field(fields[size_t(i)]);
                const QString& t = v[i];
                xb::Value& to = r.values[size_t(fields[size_t(i)])];
                if (f.type == 'C')
                    to = xb::Value(t);
                else if (f.type == 'N')
                    to = t.isEmpty() ? xb::Value(xb::Decimal()) : xb::Value(*xb::Decimal::parse(t));
                else if (f.type == 'D')
                    to = xb::Value::date(QDate::fromString(t, Qt::ISODate));
                else if (f.type == 'L')
                    to = xb::Value::logical(t == u"T");
            }
            c.appendRow(r);
        }
        s.transaction().end();
    }
    return out;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& n : QDir(from).entryList(QDir::Files))
        QFile::copy(from + n, to + n);
}

struct Folders
{
    QTemporaryDir dir;
    QString kvr, data, exportData; // exportData: DATA after an import, rows ready for the export
    QStringList flatKeys, exportIdcs;
};

Folders& folders()
{
    static Folders* f = [] {
        auto* f = new Folders;
        f->kvr = makeFolder(f->dir.filePath(QStringLiteral("kvr")));
        f->data = f->dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
        dataset::buildFromSchema(QStringLiteral(MORVADEL_SOURCE_DIR "/tablenew/schema.txt"), f->data);
        xb::DataSession s;
        frame::openKaverinTables(s, f->kvr, {QStringLiteral("objekty")});
        xb::Cursor& o = s.at(QStringLiteral("OBJEKTY"));
        for (o.goTop(); !o.eof(); o.skip())
            f->flatKeys << o.value(QStringLiteral("ko")).toString() + o.value(QStringLiteral("kc")).toString() +
                               o.value(QStringLiteral("cp")).toString() + o.value(QStringLiteral("cb")).toString();
        return f;
    }();
    return *f;
}

struct Run
{
    QTemporaryDir dir;
    QString kvr, data;
    std::unique_ptr<xb::DataSession> s;
    Run(const QString& kvrFrom, const QString& dataFrom, const QStringList& tables)
    {
        kvr = dir.filePath(QStringLiteral("kvr")) + QLatin1Char('/');
        data = dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
        copyFolder(kvrFrom, kvr);
        copyFolder(dataFrom, data);
        s = std::make_unique<xb::DataSession>();
        s->setDatabase(xb::Database::open(data + QStringLiteral("MORVADEL.DBC")));
        s->useTable(QStringLiteral("DATA"));
        s->useTable(QStringLiteral("R_PLOCHY"));
        const QString problem = frame::openKaverinTables(*s, kvr, tables);
        if (!problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
    }
};

// Watches the header lock byte of the tables the export writes, every millisecond, from the
// moment it is made until it is stopped: from the first moment any of them was seen locked to the
// last.
class HeaderLockWatch
{
public:
    explicit HeaderLockWatch(const QString& folder)
    {
        for (const char* t : {"plochy", "objekty", "slozky", "sloz_uhr"}) {
            auto f = std::make_unique<QFile>(frame::kaverinTableFile(folder, QString::fromLatin1(t)));
            if (!f->open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot open " + f->fileName().toStdString());
            m_files.push_back(std::move(f));
        }
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                bool locked = false;
                for (const auto& f : m_files)
                    locked = locked || xb::os::isRangeLockedByOther(f->handle(), kHeaderByte, 1);
                if (locked) {
                    const auto now = Clock::now();
                    if (!m_seen)
                        m_first = now;
                    m_last = now;
                    m_seen = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~HeaderLockWatch() { stop(); }
    // Seconds from the first sight of a lock to the last.
    double stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_seen ? std::chrono::duration<double>(m_last - m_first).count() : 0.0;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr qint64 kHeaderByte = 0x7FFFFFFE; // the header's lock byte, "record 0"
    std::vector<std::unique_ptr<QFile>> m_files;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_seen = false;
    Clock::time_point m_first, m_last;
};

interchange::KaverinImportOptions importOptions()
{
    interchange::KaverinImportOptions o;
    o.year = 2010;
    o.flatKeys = folders().flatKeys;
    o.components = {1, 3, 5};
    return o;
}

void BM_ImportFromKaverin(benchmark::State& state)
{
    Folders& f = folders();
    for (auto _ : state) {
        state.PauseTiming();
        Run run(f.kvr, f.data, frame::kaverinImportTables());
        state.ResumeTiming();
        const QString reason = interchange::importFromKaverin(*run.s, importOptions(), {});
        if (!reason.isEmpty())
            state.SkipWithError(reason.toStdString().c_str());
        state.counters["rows"] = double(run.s->at(QStringLiteral("DATA")).recordCount());
    }
}

void BM_ExportToKaverin(benchmark::State& state)
{
    Folders& f = folders();
    if (f.exportData.isEmpty()) {
        // One import, then each flat's first tenancy assigned and dated as the year's work leaves it.
        Run run(f.kvr, f.data, frame::kaverinImportTables());
        interchange::importFromKaverin(*run.s, importOptions(), {});
        xb::Cursor& d = run.s->at(QStringLiteral("DATA"));
        run.s->transaction().begin();
        for (d.goTop(); !d.eof(); d.skip()) {
            if (d.value(QStringLiteral("cx")).toString() != u"01")
                continue;
            d.replace({{QStringLiteral("kraj"), xb::Value(u("Jihomoravský"))},
                       {QStringLiteral("zvysnaj"), xb::Value::date(QDate(2010, 7, 1))},
                       {QStringLiteral("nsazba"), xb::Value(xb::Decimal(50))},
                       {QStringLiteral("nnajem"), xb::Value(xb::Decimal(3000))}});
            f.exportIdcs << d.value(QStringLiteral("idc")).toString();
        }
        run.s->transaction().end();
        run.s.reset();
        f.exportData = f.dir.filePath(QStringLiteral("export")) + QLatin1Char('/');
        copyFolder(run.data, f.exportData);
    }
    double lockSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Run run(f.kvr, f.exportData, frame::kaverinExportTables());
        int flatErrors = 0;
        interchange::KaverinExportHooks hooks;
        hooks.log = [&](const QString&, const QString&) { ++flatErrors; };
        HeaderLockWatch watch(run.kvr);
        state.ResumeTiming();
        const QString reason = interchange::exportToKaverin(*run.s, f.exportIdcs, hooks);
        state.PauseTiming();
        lockSeconds += watch.stop();
        state.ResumeTiming();
        if (!reason.isEmpty() || flatErrors)
            state.SkipWithError((reason + QStringLiteral(" / flat errors %1").arg(flatErrors)).toStdString().c_str());
        state.counters["flats"] = double(f.exportIdcs.size());
    }
    state.counters["header_locks_s"] = benchmark::Counter(lockSeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ImportFromKaverin)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportToKaverin)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
