// xbtool reindex FILE: rebuilds every tag of the table's structural index from the tag's own
// definition (the table is opened exclusively).
#include "commands.h"

#include "xbase/cdx/cdxindex.h"
#include "xbase/session/table.h"

namespace xbtool {

int runReindex(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1)
        throw UsageError{QStringLiteral("čekám jeden soubor")};
    auto table = xb::Table::open(args[0], xb::OpenMode::Exclusive);
    if (!table->index()) {
        out << "Tabulka nemá strukturální index.\n";
        return 1;
    }
    table->reindex();
    out << "Přeindexováno: " << table->index()->tagNames().join(QStringLiteral(", ")) << "\n";
    return 0;
}

} // namespace xbtool
