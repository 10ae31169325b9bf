// Random writes through cursors, inside and outside transactions, against a model of the rows:
// afterwards every tag equals a full recompute of its keys and every row equals the model.
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

#include <gtest/gtest.h>

#include <random>

using namespace xb;
using namespace testutil;

TEST(CursorRandom, TagsAndRowsStayTrueUnderRandomWritesTransactionsAndPacks)
{
    // Declared before the sessions, so the folder outlives them.
    QTemporaryDir dir;
    const QString path = makeTable(
        dir.filePath(QStringLiteral("nahodne.dbf")),
        {FieldDef::make(QStringLiteral("JMENO"), 'C', 8), FieldDef::make(QStringLiteral("CISLO"), 'N', 6, 1),
         FieldDef::make(QStringLiteral("DATUM"), 'D'), FieldDef::make(QStringLiteral("KOD"), 'C', 6)},
        {},
        {tag(QStringLiteral("JMENO"), QStringLiteral("jmeno"), QStringLiteral("CZECH")),
         tag(QStringLiteral("CISLO"), QStringLiteral("cislo")), tag(QStringLiteral("DATUM"), QStringLiteral("datum")),
         tag(QStringLiteral("SLOZENY"), QStringLiteral("kod + DTOS(datum)")),
         // Short texts are padded in the record: the key must see them so.
         tag(QStringLiteral("JMENOKOD"), QStringLiteral("jmeno + kod"), QStringLiteral("CZECH")),
         tag(QStringLiteral("KOD"), QStringLiteral("kod"), QStringLiteral("MACHINE"), true,
             QStringLiteral("NOT DELETED()")),
         tag(QStringLiteral("VELKE"), QStringLiteral("cislo"), QStringLiteral("MACHINE"), false,
             QStringLiteral("cislo > 50"))});
    // The fixed seed repeats the same run each time, so a failure can be reproduced. Adding or
    // dropping a call to pick changes all that follows.
    std::mt19937 rng(20080101);
    // Gives 0 to n - 1, so n must not be zero; this is why an empty model forces an append below.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // The names mix accents, "ch", both letter cases and an empty text, and they repeat often, so
    // equal keys in JMENO are common.
    const QStringList names{QStringLiteral("Čáp"),    QStringLiteral("Cach"), QStringLiteral("chata"),
                            QStringLiteral("Hora"),   QStringLiteral("Žába"), QStringLiteral("áda"),
                            QStringLiteral("Zuzana"), QStringLiteral("")};
    std::vector<Row> model; // what every record must hold
    std::vector<Row> committed;
    // Grows over all rounds, so a generated code is new each time and cannot clash in the
    // candidate tag KOD.
    int kod = 0;
    auto randomRow = [&](Table& t) {
        Row r = t.blankRow();
        r.values[0] = Value(names[pick(names.size())]);
        // Gives -50.0 to 149.9, so rows fall on both sides of the "cislo > 50" filter of VELKE.
        r.values[1] = Value(Decimal::fromMantissa(pick(2000) - 500, 1));
        // About one date in five is empty, so the date keys cover blanks as well.
        r.values[2] = pick(5) == 0 ? Value::date(QDate()) : Value::date(QDate(2007, 1, 1).addDays(pick(800)));
        r.values[3] = Value(QStringLiteral("K%1").arg(++kod, 5, 10, QLatin1Char('0')));
        return r;
    };
    auto normal = [](const Table& t, Row r) {
        // What reading back gives: texts padded to the width.
        for (int i : {0, 3})
            r.values[size_t(i)] =
                Value(r.values[size_t(i)].toString().leftJustified(t.field(i).width, QLatin1Char(' '), true));
        return r;
    };

    // The model and the file carry over from round to round, but each round opens the table in a
    // new session.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        {
            DataSession s;
            Cursor& c = s.use(path);
            Table& t = c.table();
            bool inTxn = false;
            for (int op = 0; op < 1000; ++op) {
                // Of 20 values, 0 to 4 append, 5 to 9 replace one field and 10 to 13 flip the
                // deletion mark. Outside a transaction 14 and 15 begin one and higher values do
                // nothing; inside one, 14 to 17 commit and 18 and 19 roll back.
                const int what = pick(20);
                if (what < 5 || model.empty()) {
                    const Row r = randomRow(t);
                    c.appendRow(r);
                    // Model index i stands for record i + 1, which holds only while both grow and
                    // shrink together.
                    model.push_back(normal(t, r));
                } else if (what < 10) {
                    const int recno = 1 + pick(int(model.size()));
                    c.go(recno);
                    // A copy, so the model stays as it was when the write is refused.
                    Row r = model[size_t(recno - 1)];
                    const int f = pick(4);
                    if (f == 3) {
                        // A code another live row has must be refused with nothing changed.
                        const int other = pick(int(model.size()));
                        r.values[3] = model[size_t(other)].values[3];
                        bool clash = false;
                        for (size_t k = 0; k < model.size(); ++k)
                            clash = clash ||
                                    (int(k) != recno - 1 && !model[k].deleted && model[k].values[3] == r.values[3]);
                        // KOD covers live rows only, so a deleted row may take a code already in
                        // use. Recalling it later may then clash.
                        clash = clash && !r.deleted;
                        // The result is 0 when nothing was raised, so a write that wrongly
                        // succeeds fails the test as well.
                        EXPECT_EQ(errorOf([&] { c.replace(3, r.values[3]); }), clash ? err::UniquenessViolated : 0);
                        if (!clash)
                            model[size_t(recno - 1)] = r;
                        continue;
                    }
                    r.values[size_t(f)] = randomRow(t).values[size_t(f)];
                    c.replace(f, r.values[size_t(f)]);
                    model[size_t(recno - 1)] = normal(t, r);
                } else if (what < 14) {
                    const int recno = 1 + pick(int(model.size()));
                    c.go(recno);
                    Row& m = model[size_t(recno - 1)];
                    // Only a recall can clash, because removing a row takes its key out of KOD.
                    bool clash = false;
                    if (m.deleted)
                        for (size_t k = 0; k < model.size(); ++k)
                            clash = clash ||
                                    (int(k) != recno - 1 && !model[k].deleted && model[k].values[3] == m.values[3]);
                    const int e = errorOf([&] { m.deleted ? c.recall() : c.remove(); });
                    EXPECT_EQ(e, clash ? err::UniquenessViolated : 0);
                    if (!clash)
                        m.deleted = !m.deleted;
                } else if (what < 16 && !inTxn) {
                    s.transaction().begin();
                    // The rows as they stood at the start, to be put back on a rollback.
                    committed = model;
                    inTxn = true;
                } else if (what < 18 && inTxn) {
                    s.transaction().end();
                    inTxn = false;
                } else if (inTxn) {
                    s.transaction().rollback();
                    // Rows appended since the start vanish from the model too, so the file must
                    // drop them for the counts to agree.
                    model = committed;
                    inTxn = false;
                }
            }
            if (inTxn)
                s.transaction().end();
            // The tags are compared after the last transaction has ended, and then the rows one by
            // one, deletion marks included.
            ASSERT_EQ(tagsMismatch(t), QString());
            ASSERT_EQ(t.recordCount(), qint64(model.size()));
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(t.read(qint64(i + 1)), model[i]) << "record " << i + 1;
        }
        // Rounds 1, 3 and 5 pack, so rounds 2 and 4 go on writing to a packed and renumbered
        // table.
        if (round % 2 == 1) {
            // Packing drops the deleted rows and renumbers; the tags follow.
            DataSession s;
            Cursor& c = s.use(path, {}, OpenMode::Exclusive);
            c.table().pack();
            // The kept rows stay in their old sequence, which gives them the numbers the pack gave
            // the records.
            std::vector<Row> kept;
            for (const Row& r : model)
                if (!r.deleted)
                    kept.push_back(r);
            model = kept;
            ASSERT_EQ(c.table().recordCount(), qint64(model.size()));
            ASSERT_EQ(tagsMismatch(c.table()), QString());
        }
    }
}
