// xbtool check FILE: the table's header against its size, every memo pointer, and every tag of
// its structural index against a full recompute from the records; for a database container also
// its objects and properties as the engine opens them, and each member table (xb::checkTable).
// Prints each fault and exits 1, or prints "OK".
#include "commands.h"

#include "xbase/session/tablecheck.h"

namespace xbtool {

int runCheck(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1)
        throw UsageError{QStringLiteral("čekám jeden soubor")};
    const QStringList faults = xb::checkTable(args[0]);
    for (const QString& f : faults)
        out << f << "\n";
    if (faults.isEmpty())
        out << "OK\n";
    return faults.isEmpty() ? 0 : 1;
}

} // namespace xbtool
