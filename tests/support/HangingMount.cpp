/*
 * Runs a helper process that serves a FUSE mount and talks to it in text lines over its standard
 * input and output. The constructor waits for "ready"; block and release each send a line and wait
 * for "done", while the "blocked" lines met on the way are kept for blockedCalls. The ids of
 * mounted helpers are also held in a set under a mutex, so AbortHangingMounts can kill them
 * without touching a QProcess from a foreign thread.
 */
#include "HangingMount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = 10000;

// The file system processes running, for AbortHangingMounts.
std::mutex g_daemonsMutex;
QSet<qint64> g_daemons;

} // namespace

void AbortHangingMounts() {
    const std::lock_guard lock(g_daemonsMutex);
    for (qint64 pid : std::as_const(g_daemons))
        ::kill(pid_t(pid), SIGKILL);
}

QString EnterPrivateMountNamespace() {
    static const QString problem = [] {
        if (::geteuid() != 0)
            return QStringLiteral("not root: needs root to mount");
        // The new namespace starts with copies of the mounts that may still share events with the
        // originals. Making everything from the root down private keeps later mounts from
        // spreading back.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no mount namespace of our own: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    return problem;
}

HangingMount::HangingMount(const QByteArray& folder)
    : folder_(folder) {
    ::mkdir(folder.constData(), 0755); // or there already
    daemon_.setProgram(QStringLiteral(DYRAFOLD_HANGFS_PATH));
    daemon_.setArguments({QFile::decodeName(folder)});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(kStartMs)) {
        problem_ =
            QStringLiteral("cannot start %1: %2").arg(daemon_.program(), daemon_.errorString());
        return;
    }
    // Output may come in pieces, such as "rea" and then "dy\n", so it gathers in pending_ until
    // the whole marker is there.
    while (!pending_.contains("ready\n")) {
        if (!daemon_.waitForReadyRead(kStartMs)) {
            problem_ = QStringLiteral("the FUSE file system did not mount on %1")
                           .arg(QFile::decodeName(folder));
            detach();
            return;
        }
        pending_ += daemon_.readAllStandardOutput();
    }
    // Drops the text up to and including the six-byte marker; what follows is left for readOutput.
    pending_.remove(0, pending_.indexOf("ready\n") + 6);
    mounted_ = true;
    const std::lock_guard lock(g_daemonsMutex);
    g_daemons.insert(daemon_.processId());
}

HangingMount::~HangingMount() {
    detach();
}

void HangingMount::block(const QByteArray& calls) {
    command("block " + calls);
}

void HangingMount::release() {
    command("release");
}

void HangingMount::command(const QByteArray& line) {
    const int doneBefore = done_;
    daemon_.write(line + '\n');
    daemon_.waitForBytesWritten();
    // The file system reads its commands on a thread of its own: wait until it holds.
    QDeadlineTimer deadline(10000);
    // A count above doneBefore means the command was answered. The end of the process or the
    // deadline also stops the wait.
    while (done_ == doneBefore && daemon_.state() == QProcess::Running && !deadline.hasExpired()) {
        daemon_.waitForReadyRead(100);
        readOutput();
    }
}

void HangingMount::readOutput() {
    // QProcess takes in output only while events are processed or a wait runs; a zero wait fetches
    // what is there without blocking.
    if (daemon_.state() == QProcess::Running && daemon_.bytesAvailable() == 0)
        daemon_.waitForReadyRead(0);
    pending_ += daemon_.readAllStandardOutput();
    // Takes whole lines only, leaving an unfinished tail for the next call. "blocked getattr /" is
    // stored as "getattr /".
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("blocked "))
            blocked_ << line.mid(8);
        else if (line == "done")
            ++done_;
    }
}

QList<QByteArray> HangingMount::blockedCalls() {
    readOutput();
    return blocked_;
}

void HangingMount::detach() {
    {
        const std::lock_guard lock(g_daemonsMutex);
        // The id leaves the set before the process is reaped below, as the system may then give
        // the number to another process.
        g_daemons.remove(daemon_.processId());
    }
    if (daemon_.state() != QProcess::NotRunning) {
        // Its end aborts the connection: whatever waits in the kernel fails at once.
        daemon_.kill();
        daemon_.waitForFinished(kStartMs);
    }
    if (mounted_)
        ::umount2(folder_.constData(), MNT_DETACH);
    mounted_ = false;
}
