#pragma once

#include "FileSystemCalls.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <sys/types.h>

// A journal of the folders where copies write files under temporary names, so that what a
// copy killed or crashed midway leaves there is removed at the next start, not only when a
// later copy happens to write into the same folder. It is the file
// $XDG_STATE_HOME/dyrafold/temporaries ($HOME/.local/state when that is unset), one line per
// folder a job writes temporary names into: "<seconds since 1970> <path>", the path's raw
// bytes percent-encoded. Every change is made under an exclusive lock of a file beside it, so
// any number of jobs and processes share it. Small file I/O: callers are worker threads.

struct TemporaryJournalEntry {
    QByteArray line;   // as written, without the line end
    QByteArray folder; // empty for a line that cannot be read
    qint64 written = 0;
};

// The journal's file; empty when neither XDG_STATE_HOME nor HOME gives a folder.
QByteArray TemporaryJournalPath();
// Appends an entry for folder, a path, and returns its line; empty when it could not be
// written (the copy goes on: a later copy into the folder still cleans it). A last line a
// kill cut short is cut off first.
QByteArray AppendToTemporaryJournal(const QByteArray& folder);
// The complete lines of the journal (a line a kill cut short comes back unreadable).
QList<TemporaryJournalEntry> ReadTemporaryJournal();
// Drops one line for each of lines; identical lines of other jobs stay. The journal is
// rewritten under a new name and renamed over the old, so a kill loses no entry.
bool DropFromTemporaryJournal(const QList<QByteArray>& lines);

// One job's part: notes each folder in the journal before the job's first temporary name
// there, and when the job ends drops the entries of the folders it left clean (it looks
// through each once more, as a later copy would). Not thread-safe: the job's thread only.
class TemporaryJournalScope : public NamedTemporaryObserver {
public:
    TemporaryJournalScope() = default;
    TemporaryJournalScope(const TemporaryJournalScope&) = delete;
    TemporaryJournalScope& operator=(const TemporaryJournalScope&) = delete;
    ~TemporaryJournalScope() { close(); }

    void beforeNamedTemporary(int dirFd) override;
    // Ends the job's part now; lists each noted folder.
    void close();

private:
    struct Noted {
        dev_t device = 0;
        ino_t inode = 0;
        QByteArray folder;
        QByteArray line; // empty when it could not be written
    };
    QList<Noted> noted_;
    QSet<QPair<dev_t, ino_t>> seen_;
};

struct TemporarySweepResult {
    int folders = 0;    // entries looked at
    int removed = 0;    // temporary names removed
    int kept = 0;       // entries kept for a later start
    int unreadable = 0; // lines dropped as unreadable
};

// Looks through every folder in the journal: removes the temporary names killed copies left
// there (SweepStaleTemporaries: only ours, only where no running copy holds the folder) and
// drops the entry. An entry stays while a running copy holds its folder, and while its folder
// cannot be opened or cleared, for 30 days from its writing (a removable disk not plugged in,
// a share not mounted). Blocking, listing each folder: worker threads.
TemporarySweepResult SweepTemporaryJournal();
// Runs SweepTemporaryJournal once per process on a thread of its own; returns at once.
void StartTemporarySweep();
