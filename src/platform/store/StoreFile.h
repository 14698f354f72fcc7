#pragma once

#include "RegistryDocument.h"

#include <QString>
#include <functional>
#include <sys/types.h>

// The user's store: $XDG_CONFIG_HOME/korvane/dyrafold.reg, with $HOME/.config when
// XDG_CONFIG_HOME is unset, empty or not absolute. Reads the environment at each call.
QString UserStorePath();

// One store file on disk, shared safely by any number of objects and processes.
//
// Reading: document() stats the file and re-reads it only when it changed (another inode, size
// or time), so one object sees what others wrote. The object keeps the version it read open,
// so that its inode number cannot be reused by a later version and hide a change.
//
// Writing: update() takes an exclusive flock on "<file>.lock", re-reads the file, applies the
// edit, writes "<file>.tmp-XXXXXX" in the same folder, fsyncs it, renames it over the file and
// fsyncs the folder. Writers never undo each other's changes, and a crash or a full disk leaves
// either the old or the new file, never a mixture. A file that cannot be parsed is kept as
// "<file>.damaged-<yyyyMMdd-HHmmss>" before it is replaced; until then reads see an empty store.
// A symbolic link at the file's path stays a link: the file it points to is replaced. The
// file's folder is created 0700 when missing and the file is written 0600.
//
// Costs: document() is one stat, plus O(file size) when the file changed. update() is a
// complete rewrite with two fsyncs: milliseconds on a disk, longer while another writer holds
// the lock. Blocking; runs on the calling thread. An object is used by one thread at a time.
class StoreFile {
public:
    enum class Edit { Unchanged, Changed, Refused };
    using Editor = std::function<Edit(RegistryDocument&)>;

    explicit StoreFile(QString path);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    const QString& path() const { return path_; }

    // The store as the file holds it now. An unreadable or damaged file reads as empty.
    const RegistryDocument& document();

    // Why an update failed: what was being done, for the log, and the cause in the system's
    // own words for the user ("Read-only file system"). The cause is empty when the edit
    // itself refused.
    struct Problem {
        QString what;
        QString cause;
        QString text() const {
            return cause.isEmpty() ? what : what + QStringLiteral(": ") + cause;
        }
    };

    // Applies edit to the current contents and writes the result when it reports a change.
    // An edit that changes nothing in the contents as last read takes no lock and writes
    // nothing (so it may run twice: it must depend on the document only).
    // Returns false, with the reason in *problem, when the edit refused or the file could not
    // be read, written or flushed. The file is then unchanged, unless only the last step
    // failed: flushing the folder after the new file was renamed into place.
    bool update(const Editor& edit, Problem* problem = nullptr);

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const struct stat& st);
    void remember(RegistryDocument document, const Identity& identity, int anchor);

    QString path_;
    RegistryDocument document_;
    Identity identity_;
    bool loaded_ = false;
    int anchor_ = -1; // open descriptor of the version in document_
};
