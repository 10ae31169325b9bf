// The free-page list of a CDX: pages the trees give up are kept in the file and taken again in
// later sessions, so an index edited for a long time does not grow; a rolled-back or failed
// transaction leaves the list as it was; two users of one file share one list; runtime-made files
// keep working; and xbtool check follows the chain and names where it is broken.
#include "cdxtestutil.h"
#include "test_session_util.h"

#include "xbase/session/datasession.h"
#include "xbase/session/tablecheck.h"
#include "xbase/session/transaction.h"

#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

constexpr qint64 CdxPageSize = 512;

const char* const surnames[] = {"Novák",  "Svoboda", "Dvořák", "Černý",  "Procházka",
                                "Kučera", "Veselý",  "Horák",  "Šťastný"};
const char* const givens[] = {"Jan", "Marie", "Petr", "Jana", "Tomáš", "Eva", "Řehoř"};

QString nameOf(int id)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromUtf8(surnames[id % 9]), QString::fromUtf8(givens[id % 7]))
        .arg(id);
}

// Tags over the live rows only (ID a candidate key): a deleted row gives its keys up, so deletes
// free pages.
QString makeTenants(const QString& path, int rows)
{
    std::vector<std::vector<Value>> values;
    for (int id = 1; id <= rows; ++id)
        values.push_back({Value(Decimal(id)), Value(nameOf(id))});
    const QString live = QStringLiteral("!DELETED()");
    return makeTable(
        path, {FieldDef::make(QStringLiteral("ID"), 'N', 8), FieldDef::make(QStringLiteral("NAME"), 'C', 40)}, values,
        {tag(QStringLiteral("ID"), QStringLiteral("id"), QStringLiteral("MACHINE"), true, live),
         tag(QStringLiteral("NAME"), QStringLiteral("name"), QStringLiteral("CZECH"), false, live)});
}

QString cdxOf(const QString& dbf) { return dbf.left(dbf.size() - 3) + QStringLiteral("cdx"); }

CdxIndex::PageUse pagesOf(const QString& dbf)
{
    return CdxIndex::open(cdxOf(dbf), 1250, CdxIndex::Mode::ReadOnly)->pageUse();
}

qint64 id(Table& t, qint64 recno) { return t.readField(recno, 0).toDecimal().toInt64(); }

// The IDs of the live rows as the engine reads them, in record order.
QString liveIds(Table& t)
{
    QStringList out;
    for (qint64 r = 1; r <= t.recordCount(); ++r)
        if (!t.isDeleted(r))
            out << QString::number(id(t, r));
    return out.join(u',');
}

// The same as python3-dbf and python3-dbfread read them, one line each.
QString pythonLiveIds(const QString& dbf)
{
    return pythonOutput(QStringLiteral("import dbf, dbfread, sys\n"
                                       "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
                                       "print(','.join(str(int(r.id)) for r in t if not dbf.is_deleted(r)))\n"
                                       "t.close()\n"
                                       "print(','.join(str(int(r['ID'])) for r in dbfread.DBF(sys.argv[1])))\n"),
                        dbf);
}

QString xbtoolCheck(const QString& dbf)
{
    QProcess p;
    p.start(QStringLiteral(MORVADEL_PROGRAM_DIR "/xbtool"), {QStringLiteral("check"), dbf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Deletes the `count` oldest live rows: each its own save, or all in one transaction.
void deleteOldest(DataSession& s, Table& t, int count, bool inTransaction)
{
    if (inTransaction)
        s.transaction().begin();
    for (qint64 r = 1; r <= t.recordCount() && count > 0; ++r)
        if (!t.isDeleted(r)) {
            t.setDeleted(r, true);
            --count;
        }
    if (inTransaction)
        s.transaction().end();
}

void appendNew(DataSession& s, Table& t, int count, int& nextId, bool inTransaction)
{
    if (inTransaction)
        s.transaction().begin();
    for (int i = 0; i < count; ++i) {
        Row row = t.newRow();
        row.values[0] = Value(Decimal(nextId));
        row.values[1] = Value(nameOf(nextId));
        ++nextId;
        t.append(row);
    }
    if (inTransaction)
        s.transaction().end();
}

} // namespace

// The issue's own case: rows deleted and appended in rounds, the table closed and opened again
// between them. The pages freed in one session are taken in the next, so the index keeps its size.
TEST(CdxFreeList, AnIndexEditedInRoundsAcrossSessionsKeepsItsSize)
{
    QTemporaryDir dir;
    const QString path = makeTenants(dir.filePath(QStringLiteral("najem.dbf")), 1000);
    int nextId = 1001;
    std::vector<qint64> sizes;
    for (int round = 0; round < 10; ++round) {
        // The deletes free pages in one session, the appends of the next take them.
        const bool inTransaction = round % 2 == 1;
        {
            DataSession s;
            deleteOldest(s, s.use(path).table(), 250, inTransaction);
        }
        {
            DataSession s;
            appendNew(s, s.use(path).table(), 250, nextId, inTransaction);
        }
        sizes.push_back(QFileInfo(cdxOf(path)).size());
        const CdxIndex::PageUse use = pagesOf(path);
        EXPECT_EQ(use.faults, QStringList()) << "round " << round;
        EXPECT_EQ(use.lost, 0) << "round " << round;
    }
    // The first changes loosen the tightly built tree a little; the second half adds nothing.
    for (int round = 5; round < 10; ++round)
        EXPECT_LE(sizes[size_t(round)], sizes[4]) << "round " << round;
    EXPECT_EQ(xbtoolCheck(path), QStringLiteral("OK"));
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(tagsMismatch(*t), QString());
    const QString ids = liveIds(*t);
    EXPECT_EQ(pythonLiveIds(path), ids + u'\n' + ids);
}

// A transaction's changes to the index live in memory until its end: pages its deletes free
// there are not on the file's list when it is rolled back or its end fails, and the saves after
// it take only pages that are free in the file.
TEST(CdxFreeList, ARolledBackOrFailedTransactionLeavesTheListAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString& path, int appendedId)> meanwhile; // another user's save
        std::function<void(Transaction&)> end;
    };
    const Case cases[] = {
        {"rollback", {}, [](Transaction& tx) { tx.rollback(); }},
        {"a write failing halfway through the end",
         {},
         [](Transaction& tx) {
             tx.injectFailureAfter(150);
             EXPECT_EQ(errorOf([&] { tx.end(); }), err::WriteFailed);
         }},
        {"a key another user took meanwhile (after the end freed pages)",
         [](const QString& path, int appendedId) {
             DataSession other;
             Table& t = other.use(path).table();
             t.writeFields(t.recordCount(), {{0, Value(Decimal(appendedId))}});
         },
         [](Transaction& tx) { EXPECT_EQ(errorOf([&] { tx.end(); }), err::UniquenessViolated); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = makeTenants(dir.filePath(QStringLiteral("najem.dbf")), 1000);
        int nextId = 1001;
        {
            DataSession s;
            deleteOldest(s, s.use(path).table(), 300, false);
        }
        ASSERT_GT(pagesOf(path).free, 0);
        DataSession s;
        Table& t = s.use(path).table();
        s.transaction().begin();
        deleteOldest(s, t, 300, false);
        const int appendedId = nextId;
        appendNew(s, t, 200, nextId, false);
        if (c.meanwhile)
            c.meanwhile(path, appendedId);
        const auto before = folderBytes(dir.path());
        c.end(s.transaction());
        EXPECT_EQ(folderBytes(dir.path()), before);
        appendNew(s, t, 200, nextId, false);
        deleteOldest(s, t, 100, false);
        EXPECT_EQ(tagsMismatch(t), QString());
        const CdxIndex::PageUse use = pagesOf(path);
        EXPECT_EQ(use.faults, QStringList());
        EXPECT_EQ(use.lost, 0);
        EXPECT_EQ(checkTable(path), QStringList());
    }
}

// Two users of one file, each with the file open: what one frees, the other takes at his next
// save, and neither takes a page the other holds.
TEST(CdxFreeList, TwoUsersOfOneFileShareOneList)
{
    QTemporaryDir dir;
    const QString path = makeTenants(dir.filePath(QStringLiteral("najem.dbf")), 600);
    int nextId = 601;
    DataSession a, b;
    Table& ta = a.use(path).table();
    Table& tb = b.use(path).table();
    qint64 settled = 0;
    for (int round = 0; round < 8; ++round) {
        const bool aDeletes = round % 2 == 0;
        for (int step = 0; step < 6; ++step) {
            deleteOldest(aDeletes ? a : b, aDeletes ? ta : tb, 25, false);
            appendNew(aDeletes ? b : a, aDeletes ? tb : ta, 25, nextId, false);
        }
        const CdxIndex::PageUse use = pagesOf(path);
        EXPECT_EQ(use.faults, QStringList()) << "round " << round;
        EXPECT_EQ(use.lost, 0) << "round " << round;
        if (round == 3)
            settled = QFileInfo(cdxOf(path)).size();
    }
    EXPECT_LE(QFileInfo(cdxOf(path)).size(), settled);
    EXPECT_EQ(tagsMismatch(ta), QString());
    EXPECT_EQ(tagsMismatch(tb), QString());
    EXPECT_EQ(liveIds(ta), liveIds(tb));
}

// The runtime writes 0 in the free-list field, the published layout says -1: both are an empty
// list. Keys taken out of every tag of a runtime-made index free its pages; put back in a later
// session they take those pages again.
TEST(CdxFreeList, RuntimeMadeIndexesReadTheFieldAsWrittenAndTakeTheList)
{
    for (const quint32 field : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(field);
        QTemporaryDir dir;
        for (const char* f : {"orders.dbf", "orders.cdx"}) {
            ASSERT_TRUE(QFile::copy(cdxtest::fixture(QString::fromLatin1(f)), dir.filePath(QString::fromLatin1(f))));
            QFile::setPermissions(dir.filePath(QString::fromLatin1(f)), QFile::ReadOwner | QFile::WriteOwner);
        }
        const QString path = dir.filePath(QStringLiteral("orders.dbf"));
        {
            QFile f(cdxOf(path));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            char le[4];
            qToLittleEndian(field, le);
            f.seek(4);
            f.write(le, 4);
        }
        const qint64 size = QFileInfo(cdxOf(path)).size();
        const CdxIndex::PageUse made = pagesOf(path);
        EXPECT_EQ(made.faults, QStringList());
        EXPECT_EQ(made.free, 0);

        std::map<QString, std::vector<CdxEntry>> keys;
        {
            auto t = Table::open(path, OpenMode::Exclusive);
            for (const auto& tg : t->index()->tags()) {
                keys[tg->name()] = tg->entries();
                for (const CdxEntry& e : keys[tg->name()])
                    ASSERT_TRUE(tg->remove(e));
            }
            t->index()->flush();
        }
        const CdxIndex::PageUse emptied = pagesOf(path);
        EXPECT_EQ(emptied.faults, QStringList());
        EXPECT_GT(emptied.free, 10);
        EXPECT_EQ(emptied.lost, made.lost);
        {
            auto t = Table::open(path, OpenMode::Exclusive);
            for (const auto& tg : t->index()->tags())
                for (const CdxEntry& e : keys[tg->name()])
                    tg->insert(e);
            t->index()->flush();
        }
        EXPECT_LE(QFileInfo(cdxOf(path)).size(), size);
        EXPECT_EQ(checkTable(path), QStringList());
    }
}

// A tag removed gives its header and tree to the list; a tag made next takes them (its header
// needs two pages in a row, which come from the end of the file).
TEST(CdxFreeList, ARemovedTagGivesItsPagesToTheNextTag)
{
    QTemporaryDir dir;
    const QString path = makeTenants(dir.filePath(QStringLiteral("najem.dbf")), 1000);
    EXPECT_EQ(pagesOf(path).lost, 0);
    const qint64 size = QFileInfo(cdxOf(path)).size();
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        t->removeTag(QStringLiteral("NAME"));
    }
    const CdxIndex::PageUse removed = pagesOf(path);
    EXPECT_EQ(removed.lost, 0);
    EXPECT_GT(removed.free, 10);
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        t->addTag(tag(QStringLiteral("JMENO"), QStringLiteral("name"), QStringLiteral("CZECH")));
    }
    const CdxIndex::PageUse added = pagesOf(path);
    EXPECT_EQ(added.faults, QStringList());
    EXPECT_EQ(added.lost, 0);
    EXPECT_LE(QFileInfo(cdxOf(path)).size(), size + 2 * CdxPageSize);
    EXPECT_EQ(checkTable(path), QStringList());
}

// A damaged chain: check names it, and the engine never follows it into a page in use (it gives
// the rest of the chain up and grows the file instead).
TEST(CdxFreeList, CheckNamesABrokenChainAndWritesDoNotFollowIt)
{
    QTemporaryDir made;
    const QString source = makeTenants(made.filePath(QStringLiteral("najem.dbf")), 600);
    {
        DataSession s;
        deleteOldest(s, s.use(source).table(), 300, false);
    }
    const QByteArray index = bytesOf(cdxOf(source));
    auto u32 = [](const QByteArray& b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    const quint32 first = u32(index, 4);
    const quint32 second = u32(index, first + 4);
    ASSERT_NE(first, 0u);
    ASSERT_LT(qint64(second) + CdxPageSize, index.size()) << "two free pages at least";
    auto put32 = [](QByteArray& b, qint64 at, quint32 v) { qToLittleEndian(v, b.data() + at); };

    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* fault;
    };
    const Case cases[] = {
        {"head past the end", [&](QByteArray& b) { put32(b, 4, quint32(b.size()) + 512); }, "mimo soubor"},
        {"head off a page boundary", [&](QByteArray& b) { put32(b, 4, first + 100); }, "mimo soubor"},
        {"a link into the tag directory", [&](QByteArray& b) { put32(b, first + 4, 1024); },
         "stránka 1024 patří adresáři tagů"},
        {"a link back to the head", [&](QByteArray& b) { put32(b, second + 4, first); }, "je v něm dvakrát"},
        {"a page without the free mark", [&](QByteArray& b) { b[second] = 2, b[second + 1] = 0; },
         "není označena jako volná"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("najem.dbf"));
        ASSERT_TRUE(QFile::copy(source, path));
        QByteArray damaged = index;
        c.damage(damaged);
        QFile f(cdxOf(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        const QStringList faults = checkTable(path);
        ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
        EXPECT_TRUE(faults[0].startsWith(QStringLiteral("Seznam volných stránek indexu je přerušen")))
            << faults[0].toStdString();
        EXPECT_TRUE(faults[0].contains(QString::fromUtf8(c.fault))) << faults[0].toStdString();

        int nextId = 601;
        {
            DataSession s;
            Table& t = s.use(path).table();
            appendNew(s, t, 300, nextId, false);
            deleteOldest(s, t, 50, false);
            EXPECT_EQ(tagsMismatch(t), QString());
        }
        for (const QString& fault : checkTable(path))
            EXPECT_TRUE(fault.startsWith(QStringLiteral("Seznam volných"))) << fault.toStdString();
    }
}
