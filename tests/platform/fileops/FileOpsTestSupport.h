#pragma once

#include "FaultFixtures.h"
#include "RawFiles.h"
#include "ScratchDir.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/FileOperationQuestions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

// Raw-byte file helpers and a scripted stand-in for the user, shared by the engine tests.

QByteArray Raw(const QString& path);

bool Exists(const QByteArray& path); // lstat: a dangling link exists
struct stat LStat(const QByteArray& path);
// Sets the access and modification times (seconds, nanoseconds) without following links.
bool SetTimes(const QByteArray& path, qint64 seconds, long nanoseconds);
// Every path below folder (relative, sorted), links not followed.
QList<QByteArray> TreeListing(const QByteArray& folder);
// Every temporary name of the engine left anywhere below folder.
QList<QByteArray> TemporaryLeftovers(const QByteArray& folder);
// A buffer of pseudo-random bytes (same seed, same bytes).
QByteArray Noise(qsizetype size, quint32 seed = 1);

// Answers the engine's questions from queues, recording every question asked. When a queue
// runs dry, the fallback answer is given.
class ScriptedQuestions : public FileOperationQuestions {
public:
    QList<ConflictAnswer> conflictAnswers;
    ConflictAnswer conflictFallback{ConflictAnswer::Cancel, false};
    QList<ErrorAnswer> errorAnswers;
    ErrorAnswer errorFallback = ErrorAnswer::Cancel;
    QList<CannotTrashAnswer> cannotTrashAnswers;
    CannotTrashAnswer cannotTrashFallback{CannotTrashAnswer::Cancel, false};

    QList<ConflictQuestion> conflicts;
    QList<ErrorQuestion> errors;
    QList<CannotTrashQuestion> cannotTrash;

    ConflictAnswer askConflict(const ConflictQuestion& question) override;
    ErrorAnswer askError(const ErrorQuestion& question) override;
    CannotTrashAnswer askCannotTrash(const CannotTrashQuestion& question) override;
};

// Runs a job on the calling thread. onProgress sees every report and may cancel.
FileOperationResult RunOperation(
    const FileOperationRequest& request, ScriptedQuestions& questions,
    const std::function<void(FileOperationEngine&, const FileOperationProgress&)>& onProgress = {});
FileOperationResult RunOperation(FileOperationKind kind, const QList<QByteArray>& sources,
                                 const QByteArray& target, ScriptedQuestions& questions);

// A folder on a file system other than the one of /tmp, or empty when there is none to use
// (/dev/shm is usually one).
QByteArray OtherFileSystemFolder(const QByteArray& than);

// A fresh folder there, removed when it goes; its path is empty when there is none.
class OtherFileSystemDir {
public:
    explicit OtherFileSystemDir(const QByteArray& than);
    ~OtherFileSystemDir();
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
    const QByteArray& path() const { return path_; }

private:
    QByteArray path_;
};
