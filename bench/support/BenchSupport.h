#pragma once

// What the list benchmarks share: a big folder of mixed names, a clock of the process's CPU
// time, medians, and a probe of the event loop's longest stall.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU seconds of every thread of the process.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Makes count entries in folder, names of mixed case, length and extension as in a folder of
// photos and documents; every thousandth one is a folder. The names start with prefix, so
// that several batches can go into one folder. Returns 0, or 1 after saying what failed.
inline int MakeBigFolder(const QByteArray& folder, long count, const char* prefix = "") {
    static const char* const extensions[] = {".txt", ".jpg",    ".png", ".cpp", ".h",
                                             ".pdf", ".tar.gz", "",     ".JPG", ".html"};
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::perror(folder.constData());
        return 1;
    }
    char name[96];
    for (long i = 0; i < count; ++i) {
        const bool isFolder = i % 1000 == 999;
        if (isFolder)
            std::snprintf(name, sizeof name, "%sFolder %07ld", prefix, i);
        else
            std::snprintf(name, sizeof name, "%s%s_%07ld%s", prefix,
                          (i % 3) ? "IMG" : "report-final", i * 7919 % count, extensions[i % 10]);
        const int fd = isFolder ? ::mkdirat(dirFd, name, 0755)
                                : ::openat(dirFd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name);
            ::close(dirFd);
            return 1;
        }
        if (!isFolder)
            ::close(fd);
    }
    ::close(dirFd);
    return 0;
}

// The longest gap between two ticks of a 5 ms timer: how long the event loop was kept from
// running, rounded up to the tick.
class StallProbe : public QObject {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed() / 1e9);
            clock_.restart();
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    // Seconds of the longest gap since start.
    double stop() {
        timer_.stop();
        return std::max(longest_, clock_.nsecsElapsed() / 1e9);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};
