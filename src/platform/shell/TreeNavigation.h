#pragma once

#include "ShellLocation.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

class FolderTreeModel;

// Walks a route (NamespaceRoute) down a FolderTreeModel, reading each level whose children
// are not known yet and waiting for it, and reports the node it reached. A level read
// earlier that lacks the next folder is read once more (the folder may be new). One walk at
// a time: start() replaces the walk under way. A level whose read stalls (its file system does
// not answer) ends the walk on that level.
//
// GUI thread only; each step is O(children of one node).
class TreeNavigation : public QObject {
    Q_OBJECT
public:
    explicit TreeNavigation(FolderTreeModel* model, QObject* parent = nullptr);

    void start(const QList<ShellLocation>& route);
    void cancel();
    bool isActive() const { return active_; }
    const QList<ShellLocation>& route() const { return route_; }

signals:
    // The walk ended at node: the route's last folder (complete), or the deepest one of it
    // that exists. Can be emitted from within start() when no read is needed.
    void arrived(const QModelIndex& node, bool complete);

private:
    void step();
    void restart();

    FolderTreeModel* model_;
    QList<ShellLocation> route_;
    QPersistentModelIndex current_; // the node of route_[depth_]
    int depth_ = 0;
    bool waiting_ = false; // for a read of current_'s children
    bool reread_ = false;  // current_'s children were read for this walk
    bool active_ = false;
};
