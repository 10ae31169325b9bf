// The resident memory of this process for benchmarks that must stay flat: the peak can be set
// back to what is resident now (Linux's clear_refs), so each run reports its own peak.
#pragma once

#include <QByteArray>
#include <QFile>
#include <sys/resource.h>

namespace benchmem {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline double statusMb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

inline double residentMb() { return statusMb("VmRSS"); }

// Starts a new peak at what is resident now; false when the kernel does not let us (the peak is
// then the process's own since its start).
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

inline double peakMb()
{
    const double hwm = statusMb("VmHWM");
    if (hwm >= 0)
        return hwm;
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024.0;
}

} // namespace benchmem
