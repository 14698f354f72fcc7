#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// What a file operation is asked to do, how far it got, and what it did. Plain values that
// cross from the worker thread to the GUI thread by copy. Paths are raw bytes: Linux names
// need not be valid UTF-8, so they are never decoded on the way to the file system.

enum class FileOperationKind {
    Copy,    // into the target folder; each source keeps its name
    Move,    // the same, removing each source once its copy is safe
    Delete,  // for good, recursively, never following links
    Trash,   // to the freedesktop trash
    Restore, // from the trash back to where each item was
};

// One item of the trash, as the trash listing gives it.
struct TrashedItem {
    QByteArray trashedPath;  // <trash>/files/<name>
    QByteArray infoPath;     // <trash>/info/<name>.trashinfo
    QByteArray originalPath; // absolute path it came from; empty when its record is not trusted
    // For a mount's trash, the volume's top folder: the item goes back only below it, and
    // never through a symbolic link. Empty for the home trash.
    QByteArray topDir;
    QByteArray recordedPath; // the Path its info file gives, for messages
};

struct FileOperationRequest {
    FileOperationKind kind = FileOperationKind::Copy;
    QList<QByteArray> sources;  // absolute paths (Copy, Move, Delete, Trash)
    QByteArray targetFolder;    // absolute path (Copy, Move)
    QList<TrashedItem> trashed; // Restore only
};

struct FileOperationProgress {
    FileOperationKind kind = FileOperationKind::Copy;
    bool counting = true;   // still scanning what there is to do
    QByteArray currentItem; // the source being worked on
    qint64 bytesDone = 0;   // file contents copied (or moved by rename)
    qint64 bytesTotal = 0;
    qint64 itemsDone = 0; // files, links and folders
    qint64 itemsTotal = 0;
    qint64 elapsedMs = 0; // since the job started

    // 0..1. Each item weighs as much as a few KiB of data, so that a tree of many small
    // files advances by files and one large file by its bytes.
    double fraction() const;
    int percent() const { return int(fraction() * 100.0); }
    // Seconds left at the rate so far; -1 while the rate cannot be told yet.
    qint64 secondsLeft() const;
};

// Something that could not be done, with the text the user was shown.
struct FailedItem {
    QByteArray path;
    QString message;
};

struct FileOperationResult {
    FileOperationKind kind = FileOperationKind::Copy;
    QList<QByteArray> done;       // sources that were fully done
    QList<QByteArray> skipped;    // sources the user chose to skip, whole or in part
    QList<FailedItem> failed;     // errors, refusals included
    QList<FailedItem> passedOver; // items the user chose to skip at a question, with why
    QList<QByteArray> created;    // top-level targets made (the names "keep both" chose)
    // Top-level items the job stopped in or could do only in part, kept as they are: the
    // target folder of a copy or move, the source folder of a delete.
    QList<QByteArray> partial;
    // What the user should know of a job that still did what it was asked, each said once:
    // "the extended attributes of some items could not be kept".
    QStringList notes;
    bool cancelled = false;
    // Cancelled, and its worker did not stop in time (stuck in a file system that does not
    // answer): the lists are empty and the counts those of its last progress, as nobody
    // waited for what it did last.
    bool abandoned = false;

    // Items (files, links, folders; a folder counts with all it holds) as counted before the
    // work, done in full, and passed over by a skip, an error or a refusal. The rest was not
    // reached and is as it was.
    qint64 itemsTotal = 0;
    qint64 itemsDone = 0;
    qint64 itemsPassedOver = 0;
    qint64 itemsNotDone() const {
        return qMax<qint64>(0, itemsTotal - itemsDone - itemsPassedOver);
    }

    bool succeeded() const { return !cancelled && failed.isEmpty() && skipped.isEmpty(); }
    // Whether the user should be told what was and was not done: after a cancel, a skip, an
    // error, an item done in part, or with a note. Never after a job that simply did
    // everything.
    bool needsSummary() const {
        return cancelled || !failed.isEmpty() || !passedOver.isEmpty() || !partial.isEmpty() ||
               !notes.isEmpty();
    }
};

Q_DECLARE_METATYPE(FileOperationProgress)
Q_DECLARE_METATYPE(FileOperationResult)
