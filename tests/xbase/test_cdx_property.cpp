// Key maintenance under thousands of random appends, changes, deletes, recalls and packs on a
// table with several tags (character under CZECH and MACHINE, numeric, date, descending,
// candidate, FOR): afterwards, and at checkpoints in between, every tag holds exactly the keys a
// full recompute from the records gives, also after the files are closed and opened again.
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/codepage.h"
#include "xbase/cdx/collation.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/dbf/field.h"
#include "xbase/session/table.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace xb;

namespace {

// Random row operations go through Table, which has to keep the tags current, while expected()
// rebuilds the keys from the rows read back and expectTrue() compares the two. The reference comes
// from the table itself, so no separate model has to follow the renumbering that a pack causes.
// The enumerators index row.values, so their order must match the field list given to
// DbfTable::create. The tag names in expected() must likewise match those added in the test, since
// the key rules are written out there a second time.
enum Col
{
    Id,
    Name,
    Amount,
    Born
};

// The keys each tag must hold, computed here from the values alone.
std::vector<CdxEntry> expected(Table& t, const QString& tag)
{
    const CodePage* cp = CodePage::forNumber(1250);
    KeySpec s;
    s.encodeText = [cp](const QString& x) { return cp->encode(x); };
    std::vector<CdxEntry> out;
    for (qint64 r = 1; r <= t.recordCount(); ++r) {
        const Row row = t.read(r);
        QByteArray key;
        if (tag == "ID") {
            s.type = KeyType::Integer, s.length = 4;
            key = encodeKey(row.values[Id], s);
        } else if (tag == "NAME") {
            // The CZECH key is twice as long as the 20-character field, while RICH indexes the
            // same field under MACHINE with a length of 20.
            s.type = KeyType::Character, s.length = 40, s.collation = Collation::find("CZECH", 1250);
            key = encodeKey(row.values[Name], s);
        } else if (tag == "RICH") {
            // The comparison is strict, as in the tag's FOR clause: 500.00 stays out and 500.01
            // gets a key. The deletion mark plays no part here, so a deleted row above 500 keeps
            // its key.
            if (!(row.values[Amount].toDecimal() > Decimal(500)))
                continue;
            s.type = KeyType::Character, s.length = 20, s.collation = nullptr;
            key = encodeKey(row.values[Name], s);
        } else if (tag == "AMOUNT" || tag == "AMOUNTD") {
            // AMOUNTD expects the same ascending entries as AMOUNT: the descending flag must not
            // change the stored keys or their order.
            s.type = KeyType::Numeric, s.length = 8, s.collation = nullptr;
            key = encodeKey(row.values[Amount], s);
        } else if (tag == "BORN") {
            // An empty date still gets a key; no row is left out of this tag.
            s.type = KeyType::Date, s.length = 8, s.collation = nullptr;
            key = encodeKey(row.values[Born], s);
        } else if (tag == "LIVE") {
            if (row.deleted)
                continue;
            s.type = KeyType::Integer, s.length = 4, s.collation = nullptr;
            key = encodeKey(row.values[Id], s);
        }
        out.push_back({key, quint32(r)});
    }
    // Equal keys are ordered by record number, which makes the expected order unique even with
    // many repeated names.
    std::sort(out.begin(), out.end(),
              [](const CdxEntry& a, const CdxEntry& b) { return a.key != b.key ? a.key < b.key : a.recno < b.recno; });
    return out;
}

// The ASSERT macros only leave this helper, not the test that calls it, so the caller has to look
// at HasFatalFailure() itself.
void expectTrue(Table& t, const char* when)
{
    SCOPED_TRACE(when);
    for (const QString& name : t.tagNames()) {
        CdxTag* tag = t.tag(name);
        const auto want = expected(t, name);
        ASSERT_EQ(tag->verifyStructure(), QStringList()) << name.toStdString();
        ASSERT_EQ(tag->entries(), want) << name.toStdString();
        ASSERT_EQ(tag->keyCount(), qint64(want.size())) << name.toStdString();
        if (!want.empty()) {
            // position() and at() must be inverses on zero-based places: with 51 entries the one
            // at index 25 is checked both ways.
            const size_t mid = want.size() / 2;
            ASSERT_EQ(tag->position(want[mid]), qint64(mid));
            ASSERT_EQ(tag->at(qint64(mid)), want[mid]);
        }
    }
}

// Czech order and byte order disagree on these names: Chalupa sorts after Hájek in Czech, but
// before it by bytes.
const char* names[] = {"Čermák",   "Cibulka", "Hájek",  "Chalupa", "Ivanov", "Řezníček", "Růžička", "Šťastný",
                       "Sedláček", "Žák",     "Zelený", "Adámek",  "ádám",   "Dvořák",   "Ďurica"};

} // namespace

TEST(CdxProperty, RandomWorkloadKeepsEveryTagEqualToARecompute)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("najemci.dbf");
    DbfCreateOptions opt;
    DbfTable::create(path,
                     {FieldDef::make("ID", 'I'), FieldDef::make("NAME", 'C', 20), FieldDef::make("AMOUNT", 'N', 10, 2),
                      FieldDef::make("BORN", 'D')},
                     opt);
    auto t = Table::open(path, OpenMode::Exclusive);
    t->addTag({"ID", "id", "", false, false, true});
    t->addTag({"NAME", "name", "", false, false, false, QStringLiteral("CZECH")});
    t->addTag({"RICH", "name", "amount > 500"});
    t->addTag({"AMOUNT", "amount", ""});
    t->addTag({"AMOUNTD", "amount", "", true});
    t->addTag({"BORN", "born", ""});
    t->addTag({"LIVE", "id", "!DELETED()"});
    // The tag definitions above are filled by position, so these checks prove that the flags
    // landed in the intended members.
    ASSERT_TRUE(t->tag("AMOUNTD")->def().descending);
    ASSERT_TRUE(t->tag("ID")->def().candidate);
    ASSERT_EQ(t->tag("NAME")->def().collation, "CZECH");

    // A fixed seed lets a failing run be repeated.
    std::mt19937 rng(424242);
    std::set<qint32> ids;
    qint32 nextId = 1;
    // Replaces only name, amount and birth date; the ID and the deletion mark of the row passed in
    // are kept.
    auto randomRow = [&](Row row) {
        row.values[Name] = Value(QString::fromUtf8(names[rng() % std::size(names)]) + QString::number(rng() % 50));
        // The mantissa runs from -50000 to 149999, giving -500.00 to 1499.99, so about half of the
        // rows fall under RICH and changes move rows in and out of it.
        row.values[Amount] = Value(Decimal::fromMantissa(qint64(rng() % 200000) - 50000, 2));
        row.values[Born] =
            rng() % 20 ? Value::date(QDate(1930, 1, 1).addDays(int(rng() % 30000))) : Value::date(QDate());
        return row;
    };
    int refused = 0;
    for (int op = 0; op < 6000; ++op) {
        const qint64 n = t->recordCount();
        // Below 50 records only appends happen, which also keeps the later rng() % n from dividing
        // by zero.
        const int kind = n < 50 ? 0 : int(rng() % 100);
        if (kind < 40) { // append
            Row row = randomRow(t->blankRow());
            row.values[Id] = Value::integer(nextId);
            t->append(row);
            ids.insert(nextId++);
        } else if (kind < 70) { // change, sometimes the candidate key
            const qint64 r = 1 + qint64(rng() % n);
            Row row = randomRow(t->read(r));
            const bool clash = rng() % 10 == 0;
            if (clash) {
                const qint32 other = t->read(1 + qint64(rng() % n)).values[Id].toInt();
                // Writing a record's own ID back is legal, so it can't serve as a clash.
                if (other == row.values[Id].toInt())
                    continue;
                row.values[Id] = Value::integer(other);
                const Row before = t->read(r);
                try {
                    t->write(r, row);
                    FAIL() << "a repeated candidate key was written";
                } catch (const Error& e) {
                    // The other ID may belong to a record marked deleted; the write must be
                    // refused all the same, because the ID tag has no FOR clause.
                    ASSERT_EQ(e.number(), err::UniquenessViolated);
                }
                // A refused write must leave the record as it was, and the next checkpoint would
                // show a tag that had taken part of the new row.
                ASSERT_EQ(t->read(r), before);
                ++refused;
            } else {
                t->write(r, row);
            }
        } else if (kind < 85) {
            // The record may already be marked, and below already recalled; LIVE must then neither
            // lose nor gain a key.
            t->setDeleted(1 + qint64(rng() % n), true);
        } else if (kind < 97) {
            t->setDeleted(1 + qint64(rng() % n), false);
        } else {
            t->pack();
        }
        if (op % 1500 == 1499)
            expectTrue(*t, "checkpoint");
        if (HasFatalFailure())
            return;
    }
    // Guards against a run in which the clash branch hardly ever executed and so proved nothing.
    EXPECT_GT(refused, 10);
    expectTrue(*t, "end");
    // The exclusive table is released first; assigning directly would open the file while the old
    // object still held it.
    t.reset();
    t = Table::open(path, OpenMode::Exclusive);
    expectTrue(*t, "reopened");
}
