// xbtool: looks into tables from the shell, for developers and support.
//   xbtool info FILE    the header, fields, memo and index files
//   xbtool dump FILE    one JSON object per record
// Add a subcommand: a cmd_<name>.cpp with its run function, declared in commands.h, and a line
// in kCommands below.
#include "commands.h"

#include "xbase/error.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

struct Command
{
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args, QTextStream& out);
};

const Command kCommands[] = {
    {"info", "info FILE      header, code page, record count, fields, memo and index files", xbtool::runInfo},
    {"dump", "dump FILE      every record as one JSON object per line", xbtool::runDump},
    {"check", "check FILE     header, record count, memo pointers, every tag against a recompute", xbtool::runCheck},
    {"reindex", "reindex FILE   rebuilds every tag of the structural index from its definition", xbtool::runReindex},
};

void printUsage(QTextStream& err)
{
    err << "usage: xbtool COMMAND ARGS\n";
    for (const Command& c : kCommands)
        err << "  xbtool " << c.usage << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
        printUsage(err);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            const int rc = c.run(args, out);
            out.flush();
            return rc;
        } catch (const xbtool::UsageError& e) {
            out.flush();
            err << "xbtool " << c.name << ": " << e.message << "\nusage: xbtool " << c.usage << "\n";
            return 2;
        } catch (const xb::Error& e) {
            out.flush();
            err << "xbtool " << c.name << ": " << e.message().simplified() << " (" << e.number() << ")\n";
            return 1;
        }
    }
    err << "xbtool: unknown command " << name << "\n";
    printUsage(err);
    return 2;
}
