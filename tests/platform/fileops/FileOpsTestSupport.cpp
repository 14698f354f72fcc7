/*
 * Builds, inspects and drives the file trees that the engine tests work on, with paths kept as raw
 * bytes. One recursive walk feeds both the full listing and the search for leftovers. A job runs
 * through a fresh engine, which puts its questions to the scripted object the caller passes in;
 * that object outlives the job, so a test can read afterwards what was asked. The folder on
 * another file system exists only where /dev/shm qualifies, so callers must check for an empty
 * path.
 */
#include "FileOpsTestSupport.h"

#include "platform/fileops/FileSystemCalls.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/mount.h>
#include <unistd.h>

QByteArray Raw(const QString& path) {
    return QFile::encodeName(path);
}

bool Exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

struct stat LStat(const QByteArray& path) {
    // Zeroed first, so a failed lstat yields a mode of 0, which matches no file type.
    struct stat st {};
    ::lstat(path.constData(), &st);
    return st;
}

bool SetTimes(const QByteArray& path, qint64 seconds, long nanoseconds) {
    const struct timespec times[2] = {{time_t(seconds), nanoseconds},
                                      {time_t(seconds), nanoseconds}};
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {
void listInto(const QByteArray& folder, const QByteArray& prefix, QList<QByteArray>& out) {
    DIR* dir = ::opendir(folder.constData());
    // A folder that cannot be opened adds nothing below it, just like an empty one.
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        // With prefix "inherits" and name "child.txt" this gives "inherits/child.txt"; at the top
        // level the name stands alone.
        const QByteArray relative = prefix.isEmpty() ? name : prefix + '/' + name;
        out.append(relative);
        struct stat st;
        const QByteArray full = folder + '/' + name;
        if (::lstat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            listInto(full, relative, out);
    }
    ::closedir(dir);
}
} // namespace

QList<QByteArray> TreeListing(const QByteArray& folder) {
    QList<QByteArray> out;
    listInto(folder, {}, out);
    // Byte order puts a folder before its own entries, as its path is their prefix; reversing the
    // list therefore visits entries before their folder.
    std::sort(out.begin(), out.end());
    return out;
}

QList<QByteArray> TemporaryLeftovers(const QByteArray& folder) {
    QList<QByteArray> leftovers;
    for (const QByteArray& path : TreeListing(folder))
        if (IsTemporaryName(BaseName(path)))
            leftovers.append(path);
    return leftovers;
}

QByteArray Noise(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator());
    return bytes;
}

ConflictAnswer ScriptedQuestions::askConflict(const ConflictQuestion& question) {
    // Recorded before answering, so questions met by the fallback count too: one queued answer and
    // three questions leave three records.
    conflicts.append(question);
    return conflictAnswers.isEmpty() ? conflictFallback : conflictAnswers.takeFirst();
}

ErrorAnswer ScriptedQuestions::askError(const ErrorQuestion& question) {
    errors.append(question);
    return errorAnswers.isEmpty() ? errorFallback : errorAnswers.takeFirst();
}

CannotTrashAnswer ScriptedQuestions::askCannotTrash(const CannotTrashQuestion& question) {
    cannotTrash.append(question);
    return cannotTrashAnswers.isEmpty() ? cannotTrashFallback : cannotTrashAnswers.takeFirst();
}

FileOperationResult RunOperation(
    const FileOperationRequest& request, ScriptedQuestions& questions,
    const std::function<void(FileOperationEngine&, const FileOperationProgress&)>& onProgress) {
    FileOperationEngine engine(questions);
    // An empty std::function would throw when called, so no handler is set for it.
    if (onProgress)
        engine.setProgressHandler(
            [&](const FileOperationProgress& progress) { onProgress(engine, progress); });
    return engine.run(request);
}

FileOperationResult RunOperation(FileOperationKind kind, const QList<QByteArray>& sources,
                                 const QByteArray& target, ScriptedQuestions& questions) {
    FileOperationRequest request;
    request.kind = kind;
    request.sources = sources;
    request.targetFolder = target;
    return RunOperation(request, questions);
}

QByteArray OtherFileSystemFolder(const QByteArray& than) {
    struct stat here, shm;
    if (::stat(than.constData(), &here) != 0 || ::stat("/dev/shm", &shm) != 0)
        return {};
    // Equal device numbers mean the same file system, which would not exercise a move across two.
    if (here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        return {};
    return QByteArrayLiteral("/dev/shm");
}

OtherFileSystemDir::OtherFileSystemDir(const QByteArray& than) {
    const QByteArray base = OtherFileSystemFolder(than);
    if (base.isEmpty())
        return;
    QByteArray pattern = base + "/dyrafold-test-XXXXXX";
    // mkdtemp overwrites the six X in place, so pattern holds the real name only after success; on
    // failure path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

OtherFileSystemDir::~OtherFileSystemDir() {
    if (!path_.isEmpty())
        RemoveTree(path_);
}
