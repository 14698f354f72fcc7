#pragma once

#include "DirectoryEntry.h"

#include <QList>
#include <functional>
#include <optional>
#include <vector>

struct DirectoryReadOptions {
    bool foldersOnly = false; // leave files out (a tree needs only folders)
    int batchSize = 2048;     // entries per call of the sink
};

// Reads the entries of the folder at path (raw bytes), "." and ".." left out, each with its
// stat data (links followed; a broken link is kept with size -1). Names are kept as raw
// bytes, so names that are not valid UTF-8 are listed too. An entry with a file system
// mounted on it is asked through a probe (MountProbes) and waited for at most
// kMountDeadlineMs: one that does not answer is listed as a folder, flagged notResponding, so
// that a dead mount holds up the folder above it by one deadline at most. Beats the calling
// thread's heartbeat after each call.
//
// Blocking I/O that grows with the folder: call it on a worker thread, never on the GUI
// thread. Thread-safe. The sink gets batches in directory order and returns false to stop.
// Returns 0, or the errno of the failure to open or read the folder.
int ReadDirectory(const QByteArray& path, const DirectoryReadOptions& options,
                  const std::function<bool(QList<DirectoryEntry>&&)>& sink);

// The stat data of one path, as ReadDirectory gives it for an entry. Returns false when the
// path does not exist (a broken link still returns true, flagged).
bool StatEntry(const QByteArray& path, DirectoryEntry& entry);

// The stat data of the named entries of the folder at path, each looked up alone, as
// ReadDirectory gives them: entries[i] belongs to names[i], empty when it does not exist (or
// is no entry name: empty, ".", ".." or holding a "/"). Mount points are asked as
// ReadDirectory asks them. Blocking I/O that grows with the names, not with the folder:
// worker threads only. Returns 0, or the errno of the failure to
// open the folder (every entry empty then).
int StatEntriesIn(const QByteArray& path, const QList<QByteArray>& names,
                  std::vector<std::optional<DirectoryEntry>>& entries);
