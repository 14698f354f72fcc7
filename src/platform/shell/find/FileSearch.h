#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// What the find window looks for.
struct FindCriteria {
    QByteArray folder;      // raw absolute path of the folder searched
    QString masks;          // FileNameMask text: ";"-separated shell wildcards, any case
    bool subfolders = true; // search the folders below too
    QByteArray text;        // contained text (UTF-8); empty: any content
    bool matchCase = false; // for text
};

struct FoundItem {
    QByteArray folder;   // raw path of the folder holding it
    QByteArray name;     // raw name
    qint64 size = 0;     // bytes; 0 for folders
    qint64 modified = 0; // milliseconds since the epoch
    quint32 mode = 0;    // st_mode from lstat
    bool isFolder = false;
    bool isSymlink = false;
    QByteArray path() const;
};
Q_DECLARE_METATYPE(QList<FoundItem>)

struct SearchProgress {
    qint64 foldersSearched = 0;
    qint64 foldersUnreadable = 0; // skipped: could not be opened or read to the end
    qint64 found = 0;
};
Q_DECLARE_METATYPE(SearchProgress)

// Searches criteria.folder: every entry whose name matches the masks, and when a text is
// given only regular files that contain it (folders then never match). Symbolic links are
// listed as found items when their names match but never followed into folders. report gets
// batches of results in the order found, now and then, with the progress so far (an empty
// batch when only the progress moved). Blocking I/O that grows with
// the tree: worker threads only. Returns false when stop was set before the end.
bool SearchFiles(const FindCriteria& criteria, const std::atomic<bool>& stop,
                 const std::function<void(QList<FoundItem>&&, const SearchProgress&)>& report,
                 SearchProgress& progress);

// Runs one search at a time on a worker thread and reports on the GUI thread, which made it.
// Stopping (or destroying the searcher) ends the worker at its next entry, or within one
// chunk of a file being read; no signal of a stopped search comes after stop(). The worker is
// never joined (DetachedWork): a search may wait in a mount that stopped answering.
class FileSearcher : public QObject {
    Q_OBJECT
public:
    explicit FileSearcher(QObject* parent = nullptr);
    ~FileSearcher() override; // stops the worker, without waiting for it

    // Starts a search, stopping any running one first.
    void start(const FindCriteria& criteria);
    // Stops the running search; finished(progress, false) follows at once.
    void stop();
    bool isRunning() const { return running_; }
    // Waits until the worker of the last search has ended (after stop(), at its next entry),
    // for good if it waits on a file system that does not answer: for tests.
    void wait();

signals:
    void found(const QList<FoundItem>& items, const SearchProgress& progress);
    void progressed(const SearchProgress& progress);
    // completed is false for a search stopped before its end.
    void finished(const SearchProgress& progress, bool completed);

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 generation_ = 0;
    SearchProgress last_;
    bool running_ = false;
};
