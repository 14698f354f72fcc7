/*
 * Forks and executes Xvfb, then waits for the display number on a pipe before it sets the
 * environment. Failure at any step leaves server_ at 0 and a reason in failure_.
 */
#include "XvfbDisplay.h"

#include <QByteArray>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbDisplay::XvfbDisplay() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        failure_ = QStringLiteral("no pipe for Xvfb");
        return;
    }
    // Taken before the fork: if the parent dies before prctl takes effect, no signal comes, and
    // the child sees it by its changed parent id.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Xvfb picks a free display and writes its number to the pipe once it serves.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        // dup2 clears close-on-exec on its copy, but does nothing when both numbers are equal, so
        // the flag is then cleared by hand.
        if (pipe[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(pipe[1], 3);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
                 "1024x768x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    QByteArray number;
    pollfd wait{pipe[0], POLLIN, 0};
    char buffer[16];
    // The number may come in pieces, hence the wait for its newline. With the parent's write end
    // closed, a child that exits ends the read at once instead of after 20 seconds.
    while (!number.endsWith('\n') && ::poll(&wait, 1, 20000) > 0) {
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(pipe[0]);
    if (child < 0 || number.trimmed().isEmpty()) {
        if (child > 0) {
            ::kill(child, SIGTERM);
            int status = 0;
            ::waitpid(child, &status, 0);
            failure_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                           ? QStringLiteral("Xvfb is not installed (scripts/install-deps)")
                           : QStringLiteral("Xvfb did not start");
        } else {
            failure_ = QStringLiteral("no process for Xvfb");
        }
        return;
    }
    server_ = child;
    qputenv("DISPLAY", ':' + number.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

XvfbDisplay::~XvfbDisplay() {
    if (server_ <= 0)
        return;
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
}
