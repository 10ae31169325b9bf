#include "commands.h"
#include "jsondump.h"

#include "xbase/dbf/dbftable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace xbtool {

namespace {

constexpr size_t kBlock = 1 << 20; // written once this much is gathered

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw xb::Error(
                xb::err::WriteFailed,
                QStringLiteral("Výstup nelze zapsat: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        data += n;
        size -= size_t(n);
    }
}

} // namespace

int runDump(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1)
        throw UsageError{QStringLiteral("one file expected")};
    auto t = xb::DbfTable::open(args.first(), xb::DbfTable::Mode::ReadOnly);
    // The lines go to the standard output in large blocks, past the text stream.
    out.flush();
    std::fflush(stdout);
    const JsonDump dump(*t);
    OutputBuffer buffer(kBlock + (kBlock >> 2));
    xb::DbfTable::Scanner scan(*t);
    try {
        while (const char* r = scan.next()) {
            dump.appendRecord(r, buffer);
            if (buffer.size() >= kBlock) {
                writeAll(STDOUT_FILENO, buffer.data(), buffer.size());
                buffer.clear();
            }
        }
    } catch (const xb::Error&) {
        // What was read before the failure still reaches the output, as the lines did before.
        writeAll(STDOUT_FILENO, buffer.data(), buffer.size());
        throw;
    }
    writeAll(STDOUT_FILENO, buffer.data(), buffer.size());
    return 0;
}

} // namespace xbtool
