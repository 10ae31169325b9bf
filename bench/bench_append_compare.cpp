// Appends beside their peers, measured in the same run: 100,000 rows of 13 fields with 8 tags in
// one transaction beside SQLite's 100,000 inserts with an index in one transaction, and appends
// outside a transaction (each one its own journalled, synced commit) beside python3-dbf without an
// index, which never syncs, and beside SQLite's inserts each in a transaction of its own (synced,
// as SQLite does by default); then a walk of a shared table and appends to a session cursor (a
// report's prepared rows), alone.
//   bench_append_compare [ROWS [PLAIN_ROWS [REPEAT]]]   (100000 and 2000)
// With REPEAT, only the appends in one transaction run, REPEAT times, each printed.
#include "xbase/dbf/dbftable.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"
#include "xbase/session/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace xb;

namespace {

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

QString text(int column, int i)
{
    switch (column) {
    case 0: return QStringLiteral("%1").arg(i, 10, 36, QLatin1Char('0')).toUpper();
    case 1: return QStringLiteral("Ulice %1").arg(i % 997);
    case 2: return QString::number(i % 250);
    case 3: return QStringLiteral("Obec %1").arg(i % 37);
    case 4: return QStringLiteral("%1").arg(i % 90, 2, 10, QLatin1Char('0'));
    case 5: return QStringLiteral("%1").arg(i % 70, 2, 10, QLatin1Char('0'));
    case 6: return QString::number(i % 9999);
    case 7: return QString::number(i % 999);
    case 10: return QStringLiteral("Nájemce číslo %1").arg(i);
    case 11: return QStringLiteral("Spolunájemce %1").arg(i % 5000);
    }
    return {};
}

Row dataRow(Table& t, int i)
{
    Row r = t.blankRow();
    for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11})
        r.values[size_t(c)] = Value(text(c, i));
    r.values[8] = Value(Decimal(2007 + i % 4));
    r.values[9] = Value(Decimal::fromMantissa(100000 + i, 2));
    r.values[12] = Value::date(QDate(2008, 1, 1).addDays(i % 365));
    return r;
}

QString makeTable(const QTemporaryDir& dir, bool tags)
{
    const QString path = dir.filePath(QStringLiteral("data.dbf"));
    DbfTable::create(path, dataFields());
    if (tags) {
        auto t = Table::open(path, OpenMode::Exclusive);
        auto tag = [&](const char* n, const char* k, bool cand = false) {
            TagDefinition d;
            d.name = QString::fromLatin1(n);
            d.keyExpression = QString::fromLatin1(k);
            d.collation = QStringLiteral("CZECH");
            d.candidate = cand;
            t->addTag(d);
        };
        tag("IDC", "idc", true);
        tag("ULCPCBOB", "ab_ulice+ab_cp+cb+ab_obec");
        tag("AB_CP", "ab_cp");
        tag("OBULCP", "ab_obec+ab_ulice+ab_cp");
        tag("KLICCB", "ko+kc+cp+cb");
        tag("P1_ADR1", "p1_adr1");
        tag("P2_ADR1", "p2_adr1");
        tag("ROK", "rok");
    }
    return path;
}

// The whole run; `commit` gets the time of the transaction's end alone.
double oursInTransaction(int rows, double& commit)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir, true);
    QElapsedTimer timer;
    timer.start();
    DataSession s;
    Table& t = s.use(path).table();
    s.transaction().begin();
    for (int i = 1; i <= rows; ++i)
        t.append(dataRow(t, i));
    const qint64 before = timer.nsecsElapsed();
    s.transaction().end();
    commit = (timer.nsecsElapsed() - before) / 1e9;
    return timer.nsecsElapsed() / 1e9;
}

double oursPlain(int rows)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir, true);
    QElapsedTimer timer;
    timer.start();
    DataSession s;
    Table& t = s.use(path).table();
    for (int i = 1; i <= rows; ++i)
        t.append(dataRow(t, i));
    return timer.nsecsElapsed() / 1e9;
}

// SQLite's inserts with an index: in one transaction, or each in a transaction of its own with
// SQLite's default journal and syncs.
double sqliteInserts(int rows, bool oneTransaction)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("data.sqlite")).toUtf8().constData(), &db);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db,
                 "CREATE TABLE data(idc TEXT, ab_ulice TEXT, ab_cp TEXT, ab_obec TEXT, ko TEXT, kc TEXT, cp TEXT, "
                 "cb TEXT, rok INTEGER, najem NUMERIC, p1_adr1 TEXT, p2_adr1 TEXT, datum TEXT);"
                 "CREATE INDEX data_idc ON data(idc);",
                 nullptr, nullptr, nullptr);
    if (oneTransaction)
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 1; i <= rows; ++i) {
        for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11}) {
            const QByteArray b = text(c, i).toUtf8();
            sqlite3_bind_text(st, c + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(st, 9, 2007 + i % 4);
        sqlite3_bind_double(st, 10, (100000 + i) / 100.0);
        const QByteArray d = QDate(2008, 1, 1).addDays(i % 365).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 13, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (oneTransaction)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

// A report's prepared rows: appends to a session cursor's temporary table, each its own save,
// without a tag and with one.
double oursCursor(int rows, bool tagged)
{
    DataSession s;
    std::vector<ColumnDef> columns;
    for (const FieldDef& f : dataFields())
        columns.push_back({f.name, f.type, f.width, f.decimals});
    Cursor& c = s.createCursor(QStringLiteral("SEZNAM"), columns);
    if (tagged) {
        TagDefinition d;
        d.name = QStringLiteral("KLICCB");
        d.keyExpression = QStringLiteral("ko+kc+cp+cb");
        d.collation = QStringLiteral("CZECH");
        c.table().addTag(d);
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= rows; ++i)
        c.appendRow(dataRow(c.table(), i));
    return timer.nsecsElapsed() / 1e9;
}

// A walk of a shared table in its tag's order, each row read whole: what a report over a table
// does. The rows are appended in one transaction first, outside the time.
double oursWalk(int rows)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir, true);
    DataSession s;
    Cursor& c = s.use(path);
    Table& t = c.table();
    s.transaction().begin();
    for (int i = 1; i <= rows; ++i)
        t.append(dataRow(t, i));
    s.transaction().end();
    c.setOrder(QStringLiteral("KLICCB"));
    QElapsedTimer timer;
    timer.start();
    qint64 seen = 0;
    for (c.goTop(); !c.eof(); c.skip())
        seen += c.row().values.size() > 0 ? 1 : 0;
    const double secs = timer.nsecsElapsed() / 1e9;
    if (seen != rows)
        std::fprintf(stderr, "the walk saw %lld rows of %d\n", seen, rows);
    return secs;
}

// python3-dbf appending without an index, timed inside the script (the interpreter's start left out).
double pythonDbfPlain(int rows)
{
    QTemporaryDir dir;
    const QString script = QStringLiteral(
        "import dbf, datetime, sys, time\n"
        "t = dbf.Table(sys.argv[1], 'idc C(10); ab_ulice C(25); ab_cp C(8); ab_obec C(20); ko C(2); kc C(2); "
        "cp C(5); cb C(3); rok N(4,0); najem N(10,2); p1_adr1 C(40); p2_adr1 C(40); datum D', "
        "dbf_type='vfp', codepage='cp1250')\n"
        "t.open(dbf.READ_WRITE)\n"
        "start = time.perf_counter()\n"
        "for i in range(1, int(sys.argv[2]) + 1):\n"
        "    t.append(('%010d' % i, 'Ulice %d' % (i % 997), str(i % 250), 'Obec %d' % (i % 37), '%02d' % (i % 90),\n"
        "              '%02d' % (i % 70), str(i % 9999), str(i % 999), 2007 + i % 4, (100000 + i) / 100.0,\n"
        "              'Najemce cislo %d' % i, 'Spolunajemce %d' % (i % 5000),\n"
        "              datetime.date(2008, 1, 1) + datetime.timedelta(days=i % 365)))\n"
        "t.close()\n"
        "print(time.perf_counter() - start)\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("data.dbf")), QString::number(rows)});
    p.waitForFinished(-1);
    bool ok = false;
    const double s = p.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok)
        std::fprintf(stderr, "python3-dbf: %s\n", p.readAllStandardError().constData());
    return ok ? s : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int plainRows = argc > 2 ? std::atoi(argv[2]) : 2000;
    double commit = 0;
    if (argc > 3) {
        for (int k = 0; k < std::atoi(argv[3]); ++k) {
            const double o = oursInTransaction(rows, commit);
            std::printf("ours %.3f end %.3f\n", o, commit);
        }
        return 0;
    }
    const double ours = oursInTransaction(rows, commit);
    const double sqlite = sqliteInserts(rows, true);
    std::printf("%d appends, 8 tags, one transaction: %.2f s (its end %.2f s); SQLite %d inserts, one index, one "
                "transaction: %.2f s; ratio %.2f\n",
                rows, ours, commit, rows, sqlite, ours / sqlite);
    const double plain = oursPlain(plainRows);
    const double py = pythonDbfPlain(plainRows);
    std::printf("%d appends, 8 tags, each its own commit: %.2f s (%.0f us each); python3-dbf %d appends, no index: "
                "%.2f s; ratio %.2f\n",
                plainRows, plain, plain / plainRows * 1e6, plainRows, py, py > 0 ? plain / py : 0.0);
    const double synced = sqliteInserts(plainRows, false);
    std::printf("  the same beside SQLite %d inserts, one index, each its own transaction: %.2f s (%.0f us each); "
                "ratio %.2f\n",
                plainRows, synced, synced / plainRows * 1e6, plain / synced);
    const double walk = oursWalk(rows);
    std::printf("%d rows of a shared table walked in a tag's order, each read whole: %.2f s (%.1f us each)\n", rows,
                walk, walk / rows * 1e6);
    for (bool tagged : {false, true}) {
        const double cursor = oursCursor(rows, tagged);
        std::printf("%d appends to a cursor, %s: %.2f s (%.1f us each)\n", rows, tagged ? "one tag" : "no tag", cursor,
                    cursor / rows * 1e6);
    }
    return 0;
}
