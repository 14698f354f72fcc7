#pragma once

#include "ExtendedAttributes.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

// Copies small files from one open folder into another on a few threads besides the
// caller's: with many small files one thread mostly waits on the file system. The caller
// gathers a batch of copies, then runs it, taking part itself, and gets every copy back with
// its outcome. Each copy is all or nothing: an unnamed file (O_TMPFILE) that gets its name,
// never replacing, only once it is complete, so a cancel, a kill or a failure leaves nothing
// behind. Whatever is out of the ordinary (any error, a name taken meanwhile, a file system
// without unnamed files) comes back undone, for the caller to do again the ordinary way,
// with its questions.
//
// One caller thread (the job's worker); the folders' descriptors must stay open until the
// batch that names them has run.
class ParallelCopies {
public:
    struct Task {
        int sourceDir = -1;
        QByteArray name;
        int targetDir = -1;
        QByteArray targetName;
        struct stat st {};     // as the source was listed
        struct stat copied {}; // as it was once copied
        int tag = 0;           // the caller's
        // The outcome: 0 when copied; ECANCELED after a cancel; any other errno: not copied,
        // nothing left at the target.
        int error = 0;
    };

    // What the targets refuse of the files' extended attributes is noted in refusals.
    ParallelCopies(const std::atomic<bool>& cancel, AttributeRefusals& refusals, int helperThreads);
    ~ParallelCopies();
    ParallelCopies(const ParallelCopies&) = delete;
    ParallelCopies& operator=(const ParallelCopies&) = delete;

    void add(Task task) { gathered_.push_back(std::move(task)); }
    bool isEmpty() const { return gathered_.empty(); }
    // Whether the batch is big enough to run (a batch's progress shows when it has run).
    bool isFull() const { return gathered_.size() >= 64; }
    // Runs the gathered copies and returns them, each with its outcome.
    std::vector<Task> run();

    // Whether a file is worth a side thread: big files are copied by the kernel at full speed
    // from one thread, and show their progress as they go.
    static bool suits(const struct stat& st);

private:
    void work();
    // Copies from the batch until none is left; returns how many this thread did.
    size_t drain(std::vector<Task>& batch);

    const std::atomic<bool>& cancel_;
    AttributeRefusals& refusals_;
    std::vector<Task> gathered_;

    std::mutex mutex_;
    std::condition_variable started_;  // a new batch, or stopping
    std::condition_variable finished_; // the last copy of the batch is done
    std::vector<Task>* batch_ = nullptr;
    std::atomic<size_t> next_{0};
    size_t done_ = 0;         // copies of the batch finished; under the mutex
    int active_ = 0;          // helpers inside the batch; it ends only when none is
    unsigned generation_ = 0; // counts batches, so a helper joins each once
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
