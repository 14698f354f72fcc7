/*
 * Copies batches of small regular files on the calling thread and its helpers together. run()
 * publishes the gathered tasks under the mutex, then each thread claims indexes from next_ until
 * none are left. A task's error tells how its copy ended. run() returns only when the whole batch
 * is finished, so the folder descriptors in its tasks must stay open until then.
 */
#include "ParallelCopies.h"

#include "FileDataCopy.h"
#include "FileSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr off_t kLargestSuited = 1 << 20;

int copyOne(ParallelCopies::Task& task, const std::atomic<bool>& cancel,
            AttributeRefusals& refusals) {
    if (cancel.load(std::memory_order_relaxed))
        return ECANCELED;
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO; O_NOFOLLOW refuses a
    // symbolic link put in its place.
    UniqueFd in(::openat(task.sourceDir, task.name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        return errno;
    struct stat now;
    if (::fstat(in.get(), &now) != 0)
        return errno;
    if (!S_ISREG(now.st_mode))
        return EAGAIN; // changed since it was listed: the ordinary way says so
    // Without unnamed files (EOPNOTSUPP) the ordinary way copies it, under a journalled
    // temporary name.
    int error = 0;
    UniqueFd out = CreateUnnamedFile(task.targetDir, now.st_mode, error);
    if (!out.valid())
        return error;
    error = CopyFileData(in.get(), out.get(),
                         [&](qint64) { return !cancel.load(std::memory_order_relaxed); });
    if (error != 0)
        return error;
    // The source as copied: a move removes it only if it is still so.
    if (::fstat(in.get(), &task.copied) != 0)
        return errno;
    CopyMetadata(in.get(), out.get(), now, refusals);
    if (cancel.load(std::memory_order_relaxed))
        return ECANCELED;
    // Linking comes last, so the name appears only with data and metadata in place. On an earlier
    // return the unnamed file vanishes as out closes.
    return LinkUnnamedFile(out.get(), task.targetDir, task.targetName);
}

} // namespace

ParallelCopies::ParallelCopies(const std::atomic<bool>& cancel, AttributeRefusals& refusals,
                               int helperThreads)
    : cancel_(cancel)
    , refusals_(refusals) {
    for (int i = 0; i < helperThreads; ++i)
        threads_.emplace_back([this] { work(); });
}

ParallelCopies::~ParallelCopies() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool ParallelCopies::suits(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size <= kLargestSuited;
}

std::vector<ParallelCopies::Task> ParallelCopies::run() {
    std::vector<Task> batch;
    batch.swap(gathered_);
    if (batch.empty())
        return batch;
    {
        std::lock_guard lock(mutex_);
        batch_ = &batch;
        next_.store(0);
        done_ = 0;
        // Lets a helper that has done its share tell this batch from the next, instead of taking
        // it up again.
        ++generation_;
    }
    if (batch.size() > 1)
        started_.notify_all();
    const size_t mine = drain(batch);
    std::unique_lock lock(mutex_);
    done_ += mine;
    // No helper may still hold the batch when it goes, nor take from the next one.
    finished_.wait(lock, [&] { return done_ == batch.size() && active_ == 0; });
    // Cleared under the lock, so a helper that wakes late goes on waiting rather than using a
    // batch that is gone.
    batch_ = nullptr;
    return batch;
}

size_t ParallelCopies::drain(std::vector<Task>& batch) {
    size_t finished = 0;
    // Each index goes to one thread. With 3 tasks and 2 threads, 0 to 2 are copied and each thread
    // stops at its first number past 2, leaving next_ at 5.
    for (size_t i; (i = next_.fetch_add(1)) < batch.size(); ++finished)
        batch[i].error = copyOne(batch[i], cancel_, refusals_);
    return finished;
}

void ParallelCopies::work() {
    unsigned seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        started_.wait(lock, [&] { return stopping_ || (batch_ && generation_ != seen); });
        if (stopping_)
            return;
        seen = generation_;
        std::vector<Task>& batch = *batch_;
        // Counted before the lock is let go, so run() cannot return while this helper still uses
        // the batch.
        ++active_;
        lock.unlock();
        const size_t mine = drain(batch);
        lock.lock();
        done_ += mine;
        --active_;
        if (done_ == batch.size() && active_ == 0)
            finished_.notify_one();
    }
}
