// The writer the crash test kills: writes to two tables with tags and memos in a loop until it is
// killed, printing "READY" once its tables are open and a dot after each commit.
//   crashhelper FOLDER save SEED   single saves: appends and rewrites of rows of A.DBF (row n
//                                  has ID n - 1)
//   crashhelper FOLDER txn SEED    transactions over A.DBF and B.DBF: each one raises the GEN of
//                                  the first row of both, appends row GEN to both and touches
//                                  the same older row of both
//   crashhelper FOLDER pack|reindex  packs or reindexes A.DBF opened exclusively, printing "DONE"
//                                  (MORVADEL_KILL_AT_STEP kills it at a step of the work)
#include "crashrows.h"

#include "xbase/dbf/decimal.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"
#include "xbase/session/transaction.h"

#include <cstdio>
#include <iostream>
#include <random>
#include <string>

using namespace xb;

namespace {

Value number(qint64 v) { return Value(Decimal(v)); }

// A row of the shape every checker expects.
Row shaped(Table& t, qint64 id, qint64 touch, qint64 gen)
{
    Row r = t.newRow();
    r.values[size_t(t.fieldIndex(QStringLiteral("ID")))] = number(id);
    r.values[size_t(t.fieldIndex(QStringLiteral("TOUCH")))] = number(touch);
    r.values[size_t(t.fieldIndex(QStringLiteral("GEN")))] = number(gen);
    r.values[size_t(t.fieldIndex(QStringLiteral("NAME")))] = Value(crashrows::name(id, touch));
    r.values[size_t(t.fieldIndex(QStringLiteral("NOTE")))] = Value(crashrows::note(id, touch));
    return r;
}

qint64 field(Table& t, qint64 recno, const char* name)
{
    return t.readField(recno, t.fieldIndex(QString::fromLatin1(name))).toDecimal().toInt64();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: crashhelper FOLDER save|txn SEED\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    if (mode == "pack" || mode == "reindex") {
        try {
            auto t = Table::open(folder + QStringLiteral("/a.dbf"), OpenMode::Exclusive, 0);
            mode == "pack" ? t->pack() : t->reindex();
            std::cout << "DONE" << std::endl;
            return 0;
        } catch (const Error& e) {
            std::cout << "ERR " << e.number() << ' ' << e.message().toStdString() << std::endl;
            return 1;
        }
    }
    std::mt19937 rng(unsigned(std::stoul(argv[3])));
    try {
        DataSession session;
        Table& a = session.use(folder + QStringLiteral("/a.dbf"), QStringLiteral("A")).table();
        Table& b = session.use(folder + QStringLiteral("/b.dbf"), QStringLiteral("B")).table();
        std::cout << "READY" << std::endl;
        for (qint64 step = 1;; ++step) {
            if (mode == "save") {
                const qint64 count = a.recordCount();
                if (count < 3 || rng() % 3 == 0) {
                    a.append(shaped(a, count, 0, 0)); // row n has ID n - 1
                } else {
                    const qint64 recno = 2 + qint64(rng() % quint64(count - 1));
                    a.write(recno, shaped(a, field(a, recno, "ID"), step, 0));
                }
            } else {
                session.transaction().begin();
                const qint64 gen = field(a, 1, "GEN") + 1;
                a.write(1, shaped(a, 0, 0, gen));
                b.write(1, shaped(b, 0, 0, gen));
                a.append(shaped(a, gen, 0, 0));
                b.append(shaped(b, gen, 0, 0));
                const qint64 recno = 2 + qint64(rng() % quint64(a.recordCount() - 1));
                a.write(recno, shaped(a, field(a, recno, "ID"), gen, 0));
                b.write(recno, shaped(b, field(b, recno, "ID"), gen, 0));
                session.transaction().end();
            }
            std::cout << '.' << std::flush; // one commit more
        }
    } catch (const Error& e) {
        std::cout << "ERR " << e.number() << ' ' << e.message().toStdString() << std::endl;
        return 1;
    }
}
