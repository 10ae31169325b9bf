// CDX index speed: a seek by a character tag in an index of 1,000,000 keys, and rebuilding 8 tags
// of a 1,000,000-row table (reading every row, building every key, sorting and writing the trees).
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/codepage.h"
#include "xbase/cdx/collation.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace xb;

namespace {

constexpr int Rows = 1000000;

// Two draws make one name, from "Nov0" up to twelve characters as in "Procház99999", which fits
// the character fields below. Ten stems by 100,000 numbers give a million possible names, so a
// million draws bring many duplicates.
QString name(std::mt19937& rng)
{
    static const char* parts[] = {"Nov", "Dvoř", "Svob", "Čern", "Procház", "Kuč", "Vesel", "Horák", "Němec", "Pokorn"};
    return QString::fromUtf8(parts[rng() % 10]) + QString::number(rng() % 100000);
}

// dir is declared before ix, so on destruction the index is closed first and its folder removed
// after it.
struct SeekFixture
{
    QTemporaryDir dir;
    std::unique_ptr<CdxIndex> ix;
    std::vector<QByteArray> probes;
    SeekFixture()
    {
        std::mt19937 rng(7);
        const QString path = dir.filePath("seek.cdx");
        auto w = CdxIndex::create(path, 1250);
        // The key length 40 stands here, in the KeySpec and in the CdxKeyList; change all three
        // together. The key type is not part of the definition and goes to rewrite on its own.
        CdxTagDef d{"PRIJMENI", "prijmeni", "", false, false, false, false, "CZECH", 40};
        KeySpec spec;
        spec.type = KeyType::Character;
        spec.length = 40;
        spec.collation = Collation::find("CZECH", 1250);
        const CodePage* cp = CodePage::forNumber(1250);
        spec.encodeText = [cp](const QString& s) { return cp->encode(s); };
        CdxKeyList keys(40);
        for (int r = 1; r <= Rows; ++r) {
            const QByteArray k = encodeKey(Value(name(rng)), spec);
            keys.add(k, quint32(r));
            // Keeps the keys of records 997, 1994 and so on up to 999,991, which makes 1003
            // probes. Each is a key the index holds, so only seeks for present keys are measured.
            if (r % 997 == 0)
                probes.push_back(k);
        }
        w->rewrite({d}, {std::move(keys)}, {KeyType::Character});
        w.reset();
        ix = CdxIndex::open(path, 1250, CdxIndex::Mode::ReadOnly);
        // The type is set again on the tag of the reopened index, before the first seek.
        ix->tag("PRIJMENI")->setKeyType(KeyType::Character);
        for (const auto& p : probes) // pages in memory, as a session that works with the table has them
            ix->tag("PRIJMENI")->seek({p, false});
    }
};

// The static fixture is built on the first call, before the timed loop, and shared by the later
// calls, since the library runs this function several times for its trial runs and the five
// repetitions.
void BM_SeekCharacterTag1M(benchmark::State& state)
{
    static SeekFixture f;
    CdxTag* t = f.ix->tag("PRIJMENI");
    size_t i = 0;
    for (auto _ : state) {
        const CdxSeekResult r = t->seek({f.probes[i], false});
        benchmark::DoNotOptimize(r);
        if (++i == f.probes.size())
            i = 0;
    }
}
BENCHMARK(BM_SeekCharacterTag1M)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The table is made once, outside the timed loop. An iteration then creates an index, encodes the
// eight keys of each row into lists in memory and hands these to rewrite.
void BM_Rebuild8Tags1M(benchmark::State& state)
{
    QTemporaryDir dir;
    std::vector<FieldDef> fields = {
        FieldDef::make("ID", 'I'),        FieldDef::make("PRIJMENI", 'C', 30), FieldDef::make("ULICE", 'C', 40),
        FieldDef::make("CP", 'N', 6),     FieldDef::make("NAJEM", 'N', 12, 2), FieldDef::make("OD", 'D'),
        FieldDef::make("MESTO", 'C', 25), FieldDef::make("PLOCHA", 'N', 8, 2),
    };
    const QString tablePath = dir.filePath("data.dbf");
    {
        auto t = DbfTable::create(tablePath, fields, {});
        std::mt19937 rng(11);
        // One buffer serves all rows: each pass sets all eight fields, so nothing of the previous
        // row stays in it.
        QByteArray rec = t->blankRecord();
        for (int r = 1; r <= Rows; ++r) {
            t->setValue(rec.data(), 0, Value::integer(r));
            t->setValue(rec.data(), 1, Value(name(rng)));
            t->setValue(rec.data(), 2, Value(name(rng) + QStringLiteral(" ulice")));
            t->setValue(rec.data(), 3, Value(Decimal(int(rng() % 5000))));
            t->setValue(rec.data(), 4, Value(Decimal::fromMantissa(rng() % 10000000, 2)));
            t->setValue(rec.data(), 5, Value::date(QDate(2000, 1, 1).addDays(int(rng() % 8000))));
            t->setValue(rec.data(), 6, Value(name(rng)));
            t->setValue(rec.data(), 7, Value(Decimal::fromMantissa(rng() % 100000, 2)));
            t->appendRecord(rec.constData());
        }
    }
    auto table = DbfTable::open(tablePath, DbfTable::Mode::Exclusive);
    const CodePage* cp = &table->codePage();
    // Joins a tag's definition to its key type and to the position of its field in the table. Keys
    // are encoded from that field's value and the expression in def is not evaluated here, so both
    // have to name the same column.
    struct TagPlan
    {
        CdxTagDef def;
        KeyType type;
        int field;
    };
    // The key lengths follow the fields: the CZECH tags have twice the field's width (30 gives 60,
    // 40 gives 80), the MACHINE character tag just the width (25).
    const std::vector<TagPlan> plan = {
        {{"ID", "id", "", false, true, false, false, "MACHINE", 4}, KeyType::Integer, 0},
        {{"PRIJMENI", "prijmeni", "", false, false, false, false, "CZECH", 60}, KeyType::Character, 1},
        {{"ULICE", "ulice", "", false, false, false, false, "CZECH", 80}, KeyType::Character, 2},
        {{"CP", "cp", "", false, false, false, false, "MACHINE", 8}, KeyType::Numeric, 3},
        {{"NAJEM", "najem", "", false, false, true, false, "MACHINE", 8}, KeyType::Numeric, 4},
        {{"OD", "od", "", false, false, false, false, "MACHINE", 8}, KeyType::Date, 5},
        {{"MESTO", "mesto", "", false, false, false, false, "MACHINE", 25}, KeyType::Character, 6},
        {{"PLOCHA", "plocha", "", false, false, false, false, "MACHINE", 8}, KeyType::Numeric, 7},
    };
    const QString indexPath = dir.filePath("data.cdx");
    for (auto _ : state) {
        auto ix = CdxIndex::create(indexPath, 1250);
        // Entry i of each of these vectors belongs to plan[i]; the scan and rewrite rely on that
        // order.
        std::vector<CdxTagDef> defs;
        std::vector<CdxKeyList> lists;
        std::vector<KeyType> types;
        std::vector<KeySpec> specs;
        for (const auto& p : plan) {
            defs.push_back(p.def);
            lists.emplace_back(p.def.keyLength);
            // Room for all keys at once: the eight lengths add up to 201 bytes a row, about 201 MB
            // for the million rows.
            lists.back().keys.reserve(size_t(Rows) * p.def.keyLength);
            lists.back().recnos.reserve(Rows);
            types.push_back(p.type);
            KeySpec s;
            s.type = p.type;
            s.length = p.def.keyLength;
            s.collation = Collation::find(p.def.collation, 1250);
            s.encodeText = [cp](const QString& t) { return cp->encode(t); };
            specs.push_back(s);
        }
        // One scan fills all eight lists, so the table is read once and not once for each tag.
        DbfTable::Scanner scan(*table);
        while (const char* rec = scan.next())
            for (size_t i = 0; i < plan.size(); ++i)
                lists[i].add(encodeKey(table->value(rec, plan[i].field), specs[i]), scan.recno());
        ix->rewrite(defs, std::move(lists), types);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Rebuild8Tags1M)->Iterations(1)->Unit(benchmark::kSecond);

// The index side of appending rows one by one: 8 tags, each row's keys inserted and flushed.
void BM_AppendKeys100kRows8Tags(benchmark::State& state)
{
    const int rows = 100000;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto ix = CdxIndex::create(dir.filePath("append.cdx"), 1250);
        // These pointers are kept while further tags are added, so those addTag returned earlier
        // must stay valid after its later calls.
        std::vector<CdxTag*> tags;
        // A length of 8 also marks a numeric tag, both where the type is set and where the keys
        // are made. Tag 0 has length 4 and is first set to Character, then to Integer after the
        // loop.
        const int lengths[] = {4, 40, 60, 8, 8, 8, 25, 8};
        for (int i = 0; i < 8; ++i) {
            CdxTagDef d{QStringLiteral("T%1").arg(i), "x", "", false, false, false, false, "MACHINE", lengths[i]};
            tags.push_back(ix->addTag(d));
            tags.back()->setKeyType(lengths[i] == 8 ? KeyType::Numeric : KeyType::Character);
        }
        tags[0]->setKeyType(KeyType::Integer);
        std::mt19937 rng(5);
        for (int r = 1; r <= rows; ++r) {
            tags[0]->insert({encodeInt32(r), quint32(r)});
            for (int i = 1; i < 8; ++i) {
                // The last argument makes leftJustified cut as well as pad, so the key has exactly
                // the tag's length: "Nov123" gets 19 spaces in a tag of 25.
                QByteArray k = lengths[i] == 8 ? encodeDouble(double(rng() % 100000))
                                               : name(rng).toLatin1().leftJustified(lengths[i], ' ', true);
                tags[i]->insert({k, quint32(r)});
            }
            ix->flush();
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AppendKeys100kRows8Tags)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
