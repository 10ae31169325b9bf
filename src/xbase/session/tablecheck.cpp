#include "tablecheck.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/memofile.h"
#include "xbase/error.h"
#include "xbase/session/table.h"

#include <QFileInfo>
#include <algorithm>

namespace xb {

namespace {

bool entryLess(const CdxEntry& a, const CdxEntry& b) { return a.key != b.key ? a.key < b.key : a.recno < b.recno; }

void checkHeader(const DbfTable& t, QStringList& faults)
{
    const qint64 expected = qint64(t.headerLength()) + qint64(t.recordCount()) * t.recordLength();
    const qint64 size = QFileInfo(t.path()).size();
    if (size < expected)
        faults << QStringLiteral("Záhlaví uvádí %1 záznamů, soubor jich obsahuje jen %2.")
                      .arg(t.recordCount())
                      .arg((size - t.headerLength()) / std::max(1, t.recordLength()));
}

void checkMemo(const DbfTable& t, QStringList& faults)
{
    std::vector<int> memoFields;
    for (int f = 0; f < t.fieldCount(); ++f)
        if (t.field(f).isMemo())
            memoFields.push_back(f);
    if (memoFields.empty())
        return;
    int shown = 0;
    DbfTable::Scanner scan(t);
    while (const char* rec = scan.next()) {
        for (int f : memoFields) {
            const quint32 block = t.memoPointer(rec, f);
            if (block == 0)
                continue;
            QString fault;
            if (!t.memo())
                fault = QStringLiteral("memo soubor chybí");
            else {
                try {
                    t.memo()->read(block);
                } catch (const Error& e) {
                    fault = e.message();
                }
            }
            if (!fault.isEmpty() && shown++ < 20)
                faults << QStringLiteral("Záznam %1, pole %2: odkaz na blok %3 je chybný (%4).")
                              .arg(scan.recno())
                              .arg(t.field(f).name)
                              .arg(block)
                              .arg(fault);
        }
    }
}

void checkTag(Table& table, CdxTag& tag, QStringList& faults)
{
    const QString name = tag.name();
    std::vector<CdxEntry> want;
    const qint64 n = table.recordCount();
    for (qint64 r = 1; r <= n; ++r) {
        const Row row = table.read(r);
        if (table.inTag(tag, row, r))
            want.push_back({table.keyFor(tag, row, r), quint32(r)});
    }
    std::sort(want.begin(), want.end(), entryLess);
    if (tag.def().unique) // the first record of each key
        want.erase(std::unique(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
                   want.end());
    faults << tag.verifyStructure();
    std::vector<CdxEntry> have;
    try {
        have = tag.entries();
    } catch (const Error& e) {
        faults << QStringLiteral("Tag %1: %2").arg(name, e.message());
        return;
    }
    for (size_t i = 1; i < have.size(); ++i)
        if (!entryLess(have[i - 1], have[i])) {
            faults << QStringLiteral("Tag %1: klíče nejsou v pořadí (pozice %2, záznam %3).")
                          .arg(name)
                          .arg(i)
                          .arg(have[i].recno);
            break;
        }
    if (have.size() != want.size())
        faults << QStringLiteral("Tag %1: obsahuje %2 klíčů, tabulka jich dává %3.")
                      .arg(name)
                      .arg(have.size())
                      .arg(want.size());
    std::sort(have.begin(), have.end(), entryLess);
    const KeySpec spec = table.keySpec(tag);
    int shown = 0;
    size_t a = 0, b = 0;
    while ((a < have.size() || b < want.size()) && shown < 10) {
        if (a < have.size() && b < want.size() && have[a] == want[b]) {
            ++a, ++b;
        } else if (b >= want.size() || (a < have.size() && entryLess(have[a], want[b]))) {
            faults << QStringLiteral("Tag %1: klíč %2 záznamu %3 neodpovídá tabulce.")
                          .arg(name, describeKey(have[a].key, spec))
                          .arg(have[a].recno);
            ++a, ++shown;
        } else {
            faults << QStringLiteral("Tag %1: chybí klíč %2 záznamu %3.")
                          .arg(name, describeKey(want[b].key, spec))
                          .arg(want[b].recno);
            ++b, ++shown;
        }
    }
}

// A container: what the engine needs to open it (its objects and their properties), and each
// member table where its path says, inside the container's folder, with a backlink to it.
void checkContainer(const QString& file, QStringList& faults)
{
    std::unique_ptr<Database> db;
    try {
        db = Database::open(file, Database::Mode::ReadOnly);
    } catch (const Error& e) {
        faults << QStringLiteral("Databázi nelze otevřít: %1 %2").arg(e.number()).arg(e.message());
        return;
    }
    const QString dbcName = QFileInfo(db->fileName()).fileName();
    for (const DbcTable& t : db->tables()) {
        try {
            const QString member = db->tableFile(t.name);
            auto dbf = DbfTable::open(member, DbfTable::Mode::ReadOnly);
            QString backlink = dbf->backlink();
            backlink.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (QFileInfo(backlink).fileName().compare(dbcName, Qt::CaseInsensitive) != 0)
                faults << QStringLiteral("Tabulka %1: odkaz na databázi \"%2\" neodpovídá %3.")
                              .arg(t.name, dbf->backlink(), dbcName);
        } catch (const Error& e) {
            faults << QStringLiteral("Tabulka %1: %2 %3").arg(t.name).arg(e.number()).arg(e.message());
        }
    }
}

} // namespace

QStringList checkTable(const QString& path)
{
    QStringList faults;
    bool container = false;
    {
        auto dbf = DbfTable::open(path, DbfTable::Mode::ReadOnly);
        checkHeader(*dbf, faults);
        checkMemo(*dbf, faults);
        container = dbf->isDatabaseContainer() ||
                    QFileInfo(path).suffix().compare(QLatin1String("dbc"), Qt::CaseInsensitive) == 0;
    }
    if (container)
        checkContainer(path, faults);
    auto table = Table::open(path, OpenMode::NoUpdate);
    if (CdxIndex* ix = table->index()) {
        for (const auto& tag : ix->tags()) {
            if (!tag->isMaintainable()) {
                faults
                    << QStringLiteral("Tag %1: řazení %2 neumíme přepočítat.").arg(tag->name(), tag->def().collation);
                continue;
            }
            try {
                checkTag(*table, *tag, faults);
            } catch (const Error& e) {
                faults << QStringLiteral("Tag %1: %2").arg(tag->name(), e.message());
            }
        }
        // Pages on the free list belong to no tag; lost pages (left by writers without a free
        // list) waste room but harm nothing, so only a broken list or a page owned twice is a fault.
        faults << ix->pageUse().faults;
    }
    return faults;
}

} // namespace xb
