// The memory figures of the benches that print: the process's peak
// resident memory and the peak of its own (anonymous) memory. The resident
// memory also counts the pages of the table files the engine maps and
// reads, which the system takes back at will; the anonymous memory is what
// the work itself takes.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <algorithm>

namespace benchmemory {

// A figure of /proc/self/status ("VmHWM", "RssAnon"...), in megabytes.
inline double statusMegabytes(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// The peak of the anonymous memory, sampled as the work goes (at most every
// 50 ms, however often it is asked).
struct AnonPeak {
    double peak = statusMegabytes("RssAnon");
    QElapsedTimer since;
    void sample()
    {
        if (since.isValid() && since.elapsed() < 50)
            return;
        since.start();
        peak = std::max(peak, statusMegabytes("RssAnon"));
    }
};

} // namespace benchmemory
