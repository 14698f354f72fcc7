#pragma once

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// Hands every event queued on an inotify descriptor opened with IN_NONBLOCK to onEvent, in
// order, and returns once the queue is drained. Reads only memory of the kernel's: no
// file-system I/O.
template <class OnEvent> void ReadInotifyEvents(int fd, OnEvent&& onEvent) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: the queue is drained
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            onEvent(*event);
        }
    }
}
