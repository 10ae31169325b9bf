// A buffered edit of one field and its save under a record lock (the record-edit protocol), and
// appending rows to a table with eight tags.
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/session/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace xb;

namespace {

// The order matters: dataRow fills the values by position, and BM_BufferedEditSave changes field
// 9, NAJEM, by its number.
std::vector<FieldDef> dataFields()
{
    return {FieldDef::make(QStringLiteral("IDC"), 'C', 10),     FieldDef::make(QStringLiteral("AB_ULICE"), 'C', 25),
            FieldDef::make(QStringLiteral("AB_CP"), 'C', 8),    FieldDef::make(QStringLiteral("AB_OBEC"), 'C', 20),
            FieldDef::make(QStringLiteral("KO"), 'C', 2),       FieldDef::make(QStringLiteral("KC"), 'C', 2),
            FieldDef::make(QStringLiteral("CP"), 'C', 5),       FieldDef::make(QStringLiteral("CB"), 'C', 3),
            FieldDef::make(QStringLiteral("ROK"), 'N', 4),      FieldDef::make(QStringLiteral("NAJEM"), 'N', 10, 2),
            FieldDef::make(QStringLiteral("P1_ADR1"), 'C', 40), FieldDef::make(QStringLiteral("P2_ADR1"), 'C', 40),
            FieldDef::make(QStringLiteral("DATUM"), 'D')};
}

// IDC alone is a candidate, which relies on dataRow giving each row a different IDC.
std::vector<TagDefinition> dataTags()
{
    auto t = [](const char* n, const char* k, bool cand = false) {
        TagDefinition d;
        d.name = QString::fromLatin1(n);
        d.keyExpression = QString::fromLatin1(k);
        d.collation = QStringLiteral("CZECH");
        d.candidate = cand;
        return d;
    };
    return {t("IDC", "idc", true),      t("ULCPCBOB", "ab_ulice+ab_cp+cb+ab_obec"),
            t("AB_CP", "ab_cp"),        t("OBULCP", "ab_obec+ab_ulice+ab_cp"),
            t("KLICCB", "ko+kc+cp+cb"), t("P1_ADR1", "p1_adr1"),
            t("P2_ADR1", "p2_adr1"),    t("ROK", "rok")};
}

// The row's content depends on i alone, so the same i gives the same row in every run. The
// remainders set how often a column repeats: ROK has at most four values, CP at most 9999.
Row dataRow(Table& t, int i)
{
    Row r = t.blankRow();
    // Base 36, padded with zeros to the field's ten characters: 36 becomes 0000000010 and 100000
    // becomes 000000255S.
    r.values[0] = Value(QStringLiteral("%1").arg(i, 10, 36, QLatin1Char('0')).toUpper());
    r.values[1] = Value(QStringLiteral("Ulice %1").arg(i % 997));
    r.values[2] = Value(QString::number(i % 250));
    r.values[3] = Value(QStringLiteral("Obec %1").arg(i % 37));
    r.values[4] = Value(QStringLiteral("%1").arg(i % 90, 2, 10, QLatin1Char('0')));
    r.values[5] = Value(QStringLiteral("%1").arg(i % 70, 2, 10, QLatin1Char('0')));
    r.values[6] = Value(QString::number(i % 9999));
    r.values[7] = Value(QString::number(i % 999));
    r.values[8] = Value(Decimal(2007 + i % 4));
    // For i = 500 the mantissa is 100500 and the value 1005.00.
    r.values[9] = Value(Decimal::fromMantissa(100000 + i, 2));
    r.values[10] = Value(QStringLiteral("Nájemce číslo %1").arg(i));
    r.values[11] = Value(QStringLiteral("Spolunájemce %1").arg(i % 5000));
    // The remainder is at most 364 and 2008 is a leap year, so the dates run from 1 January to 30
    // December 2008.
    r.values[12] = Value::date(QDate(2008, 1, 1).addDays(i % 365));
    return r;
}

// The tags are added while the table is empty, so each append has to maintain them too; with rows
// 0 the result is an empty table with its tags. The path is usable only while dir lives, as its
// destructor removes the folder.
QString makeData(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("data.dbf"));
    // The object that create returns is dropped at once, before the next line opens the same file
    // exclusively.
    DbfTable::create(path, dataFields());
    auto t = Table::open(path, OpenMode::Exclusive);
    for (const auto& tag : dataTags())
        t->addTag(tag);
    for (int i = 1; i <= rows; ++i)
        t->append(dataRow(*t, i));
    return path;
}

} // namespace

static void BM_BufferedEditSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeData(dir, 1000);
    DataSession s;
    Cursor& c = s.use(path);
    c.setBuffering(Buffering::Row);
    // The cursor stays on record 500 of the 1000, so each iteration edits and saves the same row.
    c.go(500);
    int i = 0;
    for (auto _ : state) {
        // The values run from 2000.00 to 2009.99 and start again, so each edit differs from the
        // one before. No tag's expression uses NAJEM, so the keys stay as they are.
        c.replace(9, Value(Decimal::fromMantissa(200000 + (i++ % 1000), 2))); // locks, re-reads
        c.tableUpdate(false, true);                                           // forced write, unlock
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BufferedEditSave)->Unit(benchmark::kMicrosecond);

// Only the appends are timed: the table, the session and the 100,000 rows are made while the clock
// is stopped.
static void BM_Append100kRows8Tags(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = makeData(dir, 0);
        DataSession s;
        Cursor& c = s.use(path);
        Table& t = c.table();
        std::vector<Row> rows;
        rows.reserve(100000);
        for (int i = 1; i <= 100000; ++i)
            rows.push_back(dataRow(t, i));
        state.ResumeTiming();
        for (const Row& r : rows)
            t.append(r);
        state.PauseTiming();
        // Closes the session's tables while their folder still exists.
        s.closeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Append100kRows8Tags)->Unit(benchmark::kMillisecond)->Iterations(1);

// Table::reindex: the eight tags above (a candidate and CZECH composite keys) over 1,000,000 rows.
static void BM_Reindex8Tags1MRows(benchmark::State& state)
{
    const int rows = 1000000;
    QTemporaryDir dir;
    const QString path = makeData(dir, 0);
    auto t = Table::open(path, OpenMode::Exclusive);
    {
        // The rows are written through the DbfTable beneath the Table, not by t->append as in
        // makeData; the timed reindex then builds the tags over them.
        DbfTable& dbf = t->dbf();
        QByteArray rec = dbf.blankRecord();
        for (int i = 1; i <= rows; ++i) {
            const Row r = dataRow(*t, i);
            // A Row and a record number their fields alike. The loop sets every field, so the
            // reused buffer keeps nothing of the previous row.
            for (int f = 0; f < int(r.values.size()); ++f)
                dbf.setValue(rec.data(), f, r.values[size_t(f)]);
            dbf.appendRecord(rec.constData());
        }
    }
    for (auto _ : state)
        t->reindex();
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Reindex8Tags1MRows)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
