#pragma once

#include <QtGlobal>
#include <atomic>

// A count that a worker raises as its calls into the file system return, so that its owner can
// tell a slow worker, which beats on, from one stuck in the kernel, which does not.
class Heartbeat {
public:
    quint64 beats() const { return beats_.load(std::memory_order_relaxed); }
    void beat() { beats_.fetch_add(1, std::memory_order_relaxed); }

    // Makes heartbeat the calling thread's for the scope's life: Beat() raises it.
    class Scope {
    public:
        explicit Scope(Heartbeat& heartbeat);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Heartbeat* previous_;
    };

private:
    std::atomic<quint64> beats_{0};
};

// Raises the calling thread's heartbeat, if it has one. One relaxed increment: call it after
// every call that may wait on a file system.
void Beat();
