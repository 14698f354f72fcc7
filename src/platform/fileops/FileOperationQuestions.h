#pragma once

#include "FileOperationTypes.h"

#include <QByteArray>
#include <QString>

// The questions a running file operation asks the user. The engine calls them on its worker
// thread and blocks until they are answered; an implementation that shows dialogs opens them
// on the GUI thread without a nested event loop and hands the answer back.

// One side of a conflict, as lstat saw it.
struct ConflictSide {
    QByteArray path;
    qint64 size = 0;     // bytes; 0 for folders
    qint64 modified = 0; // milliseconds since the epoch
    bool isFolder = false;
    bool isSymlink = false;
};

struct ConflictQuestion {
    FileOperationKind kind = FileOperationKind::Copy;
    ConflictSide source;
    ConflictSide existing;
    // Replace is offered only when both are files (or links), or both folders, where it
    // means merging into the existing folder. A folder is never replaced by a file nor the
    // other way round.
    bool canReplace = true;
    bool isMerge = false;
    // Asked again after a Rename answer whose name cannot be used: that name and why not.
    QByteArray triedName;
    QString nameProblem;
};

struct ConflictAnswer {
    // ReplaceOlder replaces only an existing item older than the new one and skips the rest;
    // Rename gives the new item the name typed (one name, not a path).
    enum Action { Replace, Skip, KeepBoth, Cancel, ReplaceOlder, Rename };
    ConflictAnswer(Action action = Cancel, bool forAll = false, const QByteArray& name = {})
        : action(action)
        , forAll(forAll)
        , name(name) {}
    Action action;
    // The same for every later conflict of this job of the same kind: a folder's answer for
    // folders, a file's for files (links and other items count as files). Never for Rename.
    bool forAll;
    QByteArray name; // Rename: the new name
};

struct ErrorQuestion {
    FileOperationKind kind = FileOperationKind::Copy;
    QByteArray path;
    QString action;       // what failed: "Could not copy", "Could not remove", ...
    QString systemText;   // strerror or the library's message
    bool canRetry = true; // false for refusals that trying again cannot change
};

enum class ErrorAnswer { Retry, Skip, SkipAll, Cancel };

struct CannotTrashQuestion {
    QByteArray path;
    QString systemText;
};

struct CannotTrashAnswer {
    enum Action { DeleteForGood, Skip, Cancel };
    Action action = Cancel;
    bool forAll = false;
};

class FileOperationQuestions {
public:
    virtual ~FileOperationQuestions() = default;

    // Each blocks the calling worker thread until answered. Never call them on the thread
    // that would show the dialogs.
    virtual ConflictAnswer askConflict(const ConflictQuestion& question) = 0;
    virtual ErrorAnswer askError(const ErrorQuestion& question) = 0;
    // An implementation that shows dialogs confirms "delete for good" a second time before
    // it answers DeleteForGood.
    virtual CannotTrashAnswer askCannotTrash(const CannotTrashQuestion& question) = 0;

    // The job was cancelled (called on the thread that cancelled it): a question still
    // waiting is answered Cancel at once, its dialog closed, and later ones need not be shown.
    virtual void abandon() {}
};
