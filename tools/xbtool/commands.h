// The subcommands of xbtool: each one lives in its own cmd_*.cpp and gets the arguments after
// its name. They return the exit code and throw xb::Error for a file they cannot read.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace xbtool {

int runInfo(const QStringList& args, QTextStream& out);
int runDump(const QStringList& args, QTextStream& out);
int runCheck(const QStringList& args, QTextStream& out);
int runReindex(const QStringList& args, QTextStream& out);

// Thrown for wrong arguments; main prints the usage line of the command.
struct UsageError
{
    QString message;
};

} // namespace xbtool
