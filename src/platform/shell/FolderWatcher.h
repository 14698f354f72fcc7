#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>

class ContentWatch;
class QSocketNotifier;
class QTimer;

// What changed in one watched folder since the last report.
struct FolderChange {
    QByteArray folder;
    // Raw names of entries created, deleted or renamed (either name), each once.
    QList<QByteArray> names;
    // Raw names of entries only written to or whose attributes changed, not among names.
    QList<QByteArray> touched;
    // Events were lost (the kernel's queue overflowed, or too many names piled up), or the
    // folder itself changed: only reading it again tells what it holds.
    bool everything = false;
};
Q_DECLARE_METATYPE(FolderChange)

// Watches folders through inotify, on the thread that owns it, and says which entries of
// each folder changed: created, deleted or renamed, and with Contents also written to or
// given new attributes (size, date, mode) once watchContents asks for it. Reading inotify
// events is cheap; nothing here grows with a folder. Coalesces bursts: the first event after a
// quiet spell is reported at once (after the events already queued), later ones at most once per
// pause, and entries only written to at most once every half second, so that a file being written
// does not keep the list busy.
//
// Every call runs on the owning thread; removing a folder is one system call. Adding one runs
// its system call on a thread of its own and waits at most 50 ms for it: a folder whose file
// system does not answer is watched once its lookup returns, if it is still wanted then.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    enum class Watch { Entries, Contents };

    explicit FolderWatcher(Watch watch = Watch::Entries, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Raw path bytes; a trailing "/" is ignored. Watching twice is harmless; a folder that
    // cannot be watched (missing, no permission, out of watches) stays in folders() and is
    // tried again by the next addFolder or setFolders.
    void addFolder(const QByteArray& path);
    void removeFolder(const QByteArray& path);
    void setFolders(const QList<QByteArray>& paths); // replaces the watched set
    QList<QByteArray> folders() const;
    // With Contents: watches writes and new attributes inside a watched folder too, from a
    // moment later on (contentsWatched), on a thread of its own (ContentWatch). Adding such a
    // watch makes the kernel pass over the folder's entries in memory, holding up lookups in
    // it meanwhile (0.1 s for a million): a list asks once it has read its first rows.
    void watchContents(const QByteArray& path);
    // Whether the kernel watches the folder now (false after it was deleted or moved away).
    bool isWatching(const QByteArray& path) const;
    void setPause(int milliseconds); // default 40
    int pause() const { return pause_; }
    // Past this many names a folder is reported as everything. Default 65,536.
    void setMostNames(int names) { mostNames_ = qMax(1, names); }

signals:
    // The watched folders that changed since the last report, in the order asked for. When
    // the kernel's event queue overflowed, every watched folder comes as everything.
    void changed(const QList<FolderChange>& changes);
    // With Contents: writes and new attributes inside folder are seen from now on, a moment
    // after its entries are.
    void contentsWatched(const QByteArray& folder);

private:
    struct Pending {
        QSet<QByteArray> names;
        QSet<QByteArray> touched;
        bool everything = false;
    };
    void readEvents();
    void note(const QByteArray& path, const QByteArray& name, bool contentOnly);
    void schedule(bool contentOnly);
    void report();
    bool watch(const QByteArray& path);
    bool addWatch(const QByteArray& path, int wd);
    void startContents(const QByteArray& path);
    void watchedLate(const QByteArray& path, int wd);
    void unwatch(const QByteArray& path);
    void forgetWatch(int wd);

    ContentWatch* contents_ = nullptr; // with Watch::Contents
    QSet<QByteArray> contentsWanted_;  // folders whose contents watchContents asked for
    QSet<QByteArray> contentsOn_;      // among them, those whose contents are watched
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    QElapsedTimer sinceReport_;  // since the last report (invalid before the first)
    QElapsedTimer sinceTouched_; // since the first unreported content change
    int pause_ = 40;
    int mostNames_ = 65536;
    QList<QByteArray> requested_;             // in the order asked for
    QSet<QByteArray> requestedSet_;           // the same, for lookups
    QHash<QByteArray, int> wdOfPath_;         // folders the kernel watches now
    QHash<int, QList<QByteArray>> pathsOfWd_; // one inode can be reached by several paths
    QHash<QByteArray, Pending> pending_;
    QSet<QByteArray> adding_; // folders whose watch is still being added
};
