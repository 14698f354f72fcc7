#pragma once

#include "ShellLocation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

// One folder that a tree shows below another.
struct TreeChild {
    ShellLocation location;
    QString name;     // shown name
    QString iconName; // freedesktop icon name
    bool mayHaveChildren = true;
};

// Reads the subfolders a tree shows below a node, on worker threads of its own: a folder of
// the file system gives its folders (hidden ones and links to folders included, raw names),
// sorted by shown name without regard to case; a virtual folder gives its VirtualSubfolders
// in their own order. Several reads run at once, so one slow folder (a dead network mount)
// does not hold up the others.
//
// Lives on the GUI thread. Results come back there, queued, as childrenRead.
class TreeReader : public QObject {
    Q_OBJECT
public:
    explicit TreeReader(QObject* parent = nullptr);
    // Asks running reads to stop and waits for them: a read blocked in the kernel on a hung
    // mount delays this until the kernel gives up.
    ~TreeReader() override;

    // Starts reading folder's subfolders and returns the request's number (never 0). Cheap.
    quint64 read(const ShellLocation& folder);
    // Starts looking at the named entries (raw names) of a file-system folder one by one:
    // childrenRead gives those that are folders now. Returns the request's number. Cheap.
    quint64 readNames(const ShellLocation& folder, const QList<QByteArray>& names);

    // The subfolders, sorted as described above. Blocking I/O that grows with the folder:
    // worker threads only. Sets error to the errno of a folder that cannot be read.
    static QList<TreeChild> readNow(const ShellLocation& folder, int& error,
                                    const std::atomic<bool>* stop = nullptr);
    // The order of the subfolders: by shown name without regard to case, then by raw path.
    static bool childLess(const TreeChild& a, const TreeChild& b);

signals:
    void childrenRead(quint64 request, const QList<TreeChild>& children, int error);

private:
    quint64 post(std::function<QList<TreeChild>(int& error, const std::atomic<bool>* stop)> work);

    QThreadPool pool_;
    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 lastRequest_ = 0;
};
