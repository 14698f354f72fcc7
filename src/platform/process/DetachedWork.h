#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Work that may wait in the kernel for good runs on threads that nobody joins. A call into a
// file system whose server stopped answering cannot be interrupted, not even by SIGKILL, so
// its owner drops such a thread instead of waiting for it, and closing the program never waits.
//
// Results come back to the GUI thread through PostToGuiThread, which any thread may call at
// any time, also while the receiver or the application object goes away.

// Starts work on a thread of its own, called name (at most 15 bytes), that is never joined.
// The termination signals are blocked there: they are the GUI thread's, which must see them
// while this thread waits. Any thread.
void StartDetached(const char* name, std::function<void()> work);

// How many detached threads have not returned yet. Any thread.
int DetachedWorkRunning();

// Runs done on the GUI thread soon, unless the application object is gone by then. Any thread.
void PostToGuiThread(std::function<void()> done);

// How long the GUI thread may wait for a call that is quick unless its file system is dead.
constexpr int kBriefWaitMs = 50;

// Runs call on a detached thread and waits for it at most waitMs: its result when it came in
// time. Otherwise nullopt, and late gets the result on the GUI thread once it comes (never, if
// the call never returns). For calls that are quick unless their file system is dead, whose
// callers want the answer at once: the wait is the deadline. Any thread; late may be empty.
template <typename T>
std::optional<T> CallBriefly(std::function<T()> call, int waitMs, std::function<void(T)> late) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> value;
        bool abandoned = false;
        std::function<void(T)> late;
    };
    auto shared = std::make_shared<Shared>();
    shared->late = std::move(late);
    StartDetached("brief call", [call = std::move(call), shared] {
        T value = call();
        std::unique_lock lock(shared->mutex);
        if (!shared->abandoned) {
            shared->value = std::move(value);
            shared->done.notify_one();
        } else if (shared->late) {
            PostToGuiThread(
                [late = std::move(shared->late), value = std::move(value)] { late(value); });
        }
    });
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                          [&] { return shared->value.has_value(); });
    if (!shared->value)
        shared->abandoned = true;
    return shared->value;
}

// Runs call on a detached thread and hands its result to done: within this call when it
// comes within kBriefWaitMs (a file system that answers: the caller goes on as if it had made
// the call itself), else on the GUI thread once it comes, or nullopt once deadlineMs have
// passed (a result that comes later is dropped). done is never called once context is gone.
// GUI thread.
template <typename T>
void CallWithDeadline(std::function<T()> call, int deadlineMs, QObject* context,
                      std::function<void(std::optional<T>)> done) {
    auto settled = std::make_shared<bool>(false); // GUI thread only
    const QPointer<QObject> guard(context);
    const std::optional<T> value =
        CallBriefly<T>(std::move(call), kBriefWaitMs, [settled, guard, done](T late) {
            if (guard && !std::exchange(*settled, true))
                done(std::move(late));
        });
    if (value) {
        *settled = true;
        done(*value);
        return;
    }
    QTimer::singleShot(qMax(0, deadlineMs - kBriefWaitMs), context, [settled, done] {
        if (!std::exchange(*settled, true))
            done(std::nullopt);
    });
}
