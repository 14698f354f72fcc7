#pragma once

#include <QByteArray>
#include <QList>
#include <sys/stat.h>

// Whether mounted file systems answer. Each mount point is asked (stat and statvfs) on a
// thread of its own that is never joined (DetachedWork), so a file system whose server stopped
// answering holds up nothing but that thread, and whoever asks waits at most a deadline.
//
// One probe per mount point is out at a time: askers wait for the one out, and once it has
// been out for kMountDeadlineMs they are told at once that the mount does not answer. The next
// ask after a probe returned probes afresh, so a mount that came back is seen as soon as it
// is asked again.

struct MountAnswer {
    enum class State {
        Answered,
        Failed,        // stat failed (the mount is gone, or its server refused)
        Pending,       // no answer yet, but out for less than kMountDeadlineMs
        NotResponding, // no answer for kMountDeadlineMs
    };
    State state = State::Pending;
    int error = 0;         // Failed: the errno of stat
    struct stat st = {};   // Answered: the mount point's stat data (links followed)
    qint64 capacity = -1;  // Answered: bytes the file system holds; -1 when statvfs failed
    qint64 available = -1; // Answered: bytes free for the user; -1 when statvfs failed
};

// How long a mount may take to answer before it counts as not responding.
constexpr int kMountDeadlineMs = 1000;

// Asks the file systems mounted at mountPoints, all at once, and returns their answers in the
// same order once each has answered or waitMs have passed since its probe started. Waits:
// worker threads only (waitMs 0 never waits, and is fine on any thread). Beats the calling
// thread's heartbeat while it waits, since the wait is bounded.
QList<MountAnswer> AskMounts(const QList<QByteArray>& mountPoints, int waitMs = kMountDeadlineMs);
MountAnswer AskMount(const QByteArray& mountPoint, int waitMs = kMountDeadlineMs);
