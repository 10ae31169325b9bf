#include "interchange/importdat.h"

#include "xbase/error.h"
#include "xbase/foreign/importlayout.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

namespace interchange {

using namespace xb;
using namespace xb::foreign;

ImportResult importFlats(DataSession& session, const QString& path, const ReadOptions& options, int year,
                         const ImportLog& log)
{
    ReadOptions o = options;
    o.sdfWidths = importSdfWidths();
    // Emptied first, so that a failed read leaves no rows of an earlier run.
    session.createCursor(QStringLiteral("IMPORT"), importCursorColumns());
    const SourceTable source = readForeign(path, o);

    ImportResult result;
    result.read = int(source.rows.size());
    if (result.read == 0)
        return result;
    Cursor& cursor = session.at(QStringLiteral("IMPORT"));
    Cursor& data = session.at(QStringLiteral("DATA"));
    const auto& columns = importColumns();
    for (const ImportColumn& c : columns)
        data.requireField(c.name);
    data.requireField(QStringLiteral("rok"));
    const int plochyField = data.fieldIndex(QStringLiteral("plochy"));

    Transaction& tx = session.transaction();
    tx.begin();
    try {
        result.loaded = result.read;
        for (size_t r = 0; r < source.rows.size(); ++r) {
            const int number = int(r + 1);
            const ImportedRow row = importRow(source, r, number);
            for (const QString& w : row.warnings)
                log(w, QStringLiteral("2"));
            if (!row.failure.isEmpty()) {
                log(row.failure, QStringLiteral("2"));
                --result.loaded;
                continue;
            }
            Row keep;
            keep.values = row.values;
            cursor.appendRow(keep);
            if (importRowEmpty(row.values)) {
                log(QStringLiteral("Záznam číslo: %1 je zřejmě prázdný!").arg(number), QStringLiteral("2"));
                --result.loaded;
                continue;
            }
            if (importRowIncomplete(row.values))
                log(QStringLiteral("Záznam číslo: %1 neobsahuje všechny doporučené údaje!").arg(number),
                    QStringLiteral("2"));
            // One write per row: the new row with the container's defaults (idc from newidcx()),
            // then every column at once.
            data.append();
            std::vector<std::pair<QString, Value>> values;
            values.reserve(columns.size() + 2);
            for (size_t i = 0; i < columns.size(); ++i)
                values.emplace_back(columns[i].name, row.values[i]);
            values.emplace_back(QStringLiteral("rok"), Value(Decimal(year)));
            if (plochyField >= 0)
                values.emplace_back(QStringLiteral("plochy"), Value::logical(false));
            data.replace(values);
        }
        tx.end();
    } catch (...) {
        if (tx.level() > 0)
            tx.rollbackAll();
        throw;
    }
    return result;
}

QString loadedMessage(const ImportResult& result)
{
    return QStringLiteral("Počet načtených zpráv: %1 z %2").arg(result.loaded).arg(result.read);
}

QString noDataMessage() { return QStringLiteral("Importovaný soubor zřejmě neobsahuje platná data."); }

QString notReadableMessage(const QString& caption)
{
    return QStringLiteral("%1: formát souboru není veřejně popsán, program jej neumí načíst.").arg(caption);
}

QString appendToYearQuestion(int year)
{
    return QStringLiteral("Databáze již pro rok %1 obsahuje záznamy.").arg(year, 4, 10, QLatin1Char('0')) + u'\r' +
           QStringLiteral("Skutečně k nim chcete importovaná data připojit?");
}

} // namespace interchange
