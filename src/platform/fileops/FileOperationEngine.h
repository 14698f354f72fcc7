#pragma once

#include "FileOperationQuestions.h"
#include "FileOperationTypes.h"

#include <atomic>
#include <functional>

// Runs one file operation from start to end: counts what there is to do (lstat only), then
// copies, moves, deletes, trashes or restores, asking the questions through the interface it
// is given, and returns what it did.
//
// run() blocks for as long as the work takes: call it on a worker thread. cancel() may be
// called from any thread; the engine stops between items and between chunks of a file,
// removes the file it was writing, and keeps every source whole. abandon() is a cancel after
// which the job, whose caller has stopped waiting for it (stuck in the kernel, as on a mount
// that stopped answering), changes nothing more once its call returns: it names no copy,
// removes no source of a move, and only takes away its own unfinished file.
class FileOperationEngine {
public:
    using ProgressHandler = std::function<void(const FileOperationProgress&)>;

    explicit FileOperationEngine(FileOperationQuestions& questions);

    // Called on the worker thread after every item and every chunk of a file: keep it cheap.
    void setProgressHandler(ProgressHandler handler);
    void cancel() { cancel_.store(true); }
    bool isCancelled() const { return cancel_.load(); }
    void abandon() {
        abandoned_.store(true);
        cancel_.store(true);
    }

    FileOperationResult run(const FileOperationRequest& request);

private:
    FileOperationQuestions& questions_;
    ProgressHandler progress_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> abandoned_{false};
};
