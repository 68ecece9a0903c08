#pragma once
// The process's peak resident memory, for jobs whose memory must stay flat
// as their input grows.

#include <QByteArray>
#include <QFile>

// In MB (VmHWM); -1 when the system does not say.
inline long PeakMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}
