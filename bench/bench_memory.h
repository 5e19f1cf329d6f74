// The memory figures of the benches that print: the process's peak
// resident memory, the peak of its own (anonymous) memory and the peak of
// the pages of files it maps (its program and libraries, and the table files
// the engine maps and reads, which the system takes back at will). The
// anonymous memory is what the work itself takes.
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

// The peaks of the anonymous memory and of the mapped files' pages, sampled
// as the work goes (at most every 20 ms, however often it is asked), and
// once more when read.
struct ResidentPeaks {
    double anon = statusMegabytes("RssAnon");
    double file = statusMegabytes("RssFile");
    QElapsedTimer since;
    void sample(bool now = false)
    {
        if (!now && since.isValid() && since.elapsed() < 20)
            return;
        since.start();
        anon = std::max(anon, statusMegabytes("RssAnon"));
        file = std::max(file, statusMegabytes("RssFile"));
    }
};

} // namespace benchmemory
