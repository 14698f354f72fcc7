/*
 * Asks mount points for their status and capacity, so that a file system that hangs holds up the
 * caller for a limited time only. Each probe runs as detached work, while AskMounts waits until
 * all it asked for are done or the time is up. A table under one mutex holds the probes still out,
 * so a repeated question joins the running probe instead of starting another.
 */
#include "MountProbes.h"

#include "platform/process/DetachedWork.h"
#include "platform/process/Heartbeat.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/statvfs.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    Clock::time_point started;
    bool done = false;
    MountAnswer answer;
};

// Never destroyed: probes that never return keep using it while the process ends.
struct Probes {
    // Guards the table and the fields of its probes. The system calls in probeNow run without it,
    // so a hanging one does not block other askers.
    std::mutex mutex;
    std::condition_variable answered;
    QHash<QByteArray, std::shared_ptr<Probe>> out;
};

Probes& probes() {
    static Probes* const instance = new Probes;
    return *instance;
}

MountAnswer probeNow(const QByteArray& mountPoint) {
    MountAnswer answer;
    if (::stat(mountPoint.constData(), &answer.st) != 0) {
        answer.state = MountAnswer::State::Failed;
        answer.error = errno;
        return answer;
    }
    answer.state = MountAnswer::State::Answered;
    struct statvfs fs;
    // If this call fails, the state stays Answered and the two sizes keep their defaults.
    if (::statvfs(mountPoint.constData(), &fs) == 0) {
        answer.capacity = qint64(fs.f_blocks) * qint64(fs.f_frsize);
        answer.available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }
    return answer;
}

// The probe of mountPoint that is out, or a new one. Called with the mutex held.
std::shared_ptr<Probe> probeOf(Probes& all, const QByteArray& mountPoint) {
    if (const auto found = all.out.constFind(mountPoint); found != all.out.constEnd())
        return *found;
    auto probe = std::make_shared<Probe>();
    probe->started = Clock::now();
    all.out.insert(mountPoint, probe);
    // The work shares ownership of probe, so it can finish after its askers have gone.
    StartDetached("MountProbe", [mountPoint, probe] {
        MountAnswer answer = probeNow(mountPoint);
        Probes& all = probes();
        const std::lock_guard lock(all.mutex);
        probe->answer = answer;
        probe->done = true;
        if (all.out.value(mountPoint) == probe)
            all.out.remove(mountPoint);
        all.answered.notify_all();
    });
    return probe;
}

} // namespace

QList<MountAnswer> AskMounts(const QList<QByteArray>& mountPoints, int waitMs) {
    Probes& all = probes();
    std::unique_lock lock(all.mutex);
    std::vector<std::shared_ptr<Probe>> asked;
    asked.reserve(mountPoints.size());
    Clock::time_point until = Clock::now();
    for (const QByteArray& mountPoint : mountPoints) {
        asked.push_back(probeOf(all, mountPoint));
        // Time counts from the start of the probe, not from this call: with waitMs 500, a probe
        // begun two seconds ago adds no wait.
        until = std::max(until, asked.back()->started + std::chrono::milliseconds(waitMs));
    }
    const auto allDone = [&] {
        return std::all_of(asked.begin(), asked.end(), [](const auto& p) { return p->done; });
    };
    // In slices, beating: this wait always ends.
    while (!allDone() && Clock::now() < until) {
        // Waiting releases the mutex, which the probes need to store their answers.
        all.answered.wait_until(lock,
                                std::min(until, Clock::now() + std::chrono::milliseconds(100)));
        Beat();
    }
    QList<MountAnswer> answers;
    answers.reserve(mountPoints.size());
    const Clock::time_point now = Clock::now();
    for (const auto& probe : asked) {
        MountAnswer answer = probe->answer;
        // waitMs plays no part here: an unfinished probe is Pending until its age reaches
        // kMountDeadlineMs.
        if (!probe->done)
            answer.state = now - probe->started >= std::chrono::milliseconds(kMountDeadlineMs)
                               ? MountAnswer::State::NotResponding
                               : MountAnswer::State::Pending;
        answers << answer;
    }
    return answers;
}

MountAnswer AskMount(const QByteArray& mountPoint, int waitMs) {
    return AskMounts({mountPoint}, waitMs).constFirst();
}
