#pragma once

#include "ShellLocation.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class Heartbeat;
class QTimer;

// One folder that a tree shows below another.
struct TreeChild {
    ShellLocation location;
    QString name;     // shown name
    QString iconName; // freedesktop icon name
    bool mayHaveChildren = true;
    bool notResponding = false; // a volume or mount point whose file system did not answer
};

// Reads the subfolders a tree shows below a node, on worker threads of its own: a folder of
// the file system gives its folders (hidden ones and links to folders included, raw names),
// sorted by shown name without regard to case; a virtual folder gives its VirtualSubfolders
// in their own order. Each read runs on a thread of its own that is never joined
// (DetachedWork), so one folder that waits in the kernel for good (a mount that stopped
// answering) holds up neither the others nor the program's end. A read that has made no
// progress for kStallMs is reported once as readStalled; its result may still come.
//
// Lives on the GUI thread. Results come back there, posted, as childrenRead.
class TreeReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kStallMs = 1000;

    explicit TreeReader(QObject* parent = nullptr);
    // Asks running reads to stop at their next entry and does not wait for them.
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
    void readStalled(quint64 request);

private:
    struct Running {
        std::shared_ptr<Heartbeat> heartbeat;
        quint64 beats = 0;
        QElapsedTimer sinceBeat;
        bool stalled = false;
    };
    quint64 post(std::function<QList<TreeChild>(int& error, const std::atomic<bool>* stop)> work);
    void checkProgress();

    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 lastRequest_ = 0;
    QHash<quint64, Running> running_;
    QTimer* progressTimer_;
};
