#include "TreeNavigation.h"

#include "FolderTreeModel.h"

TreeNavigation::TreeNavigation(FolderTreeModel* model, QObject* parent)
    : QObject(parent)
    , model_(model) {
    connect(model_, &FolderTreeModel::childrenRead, this, [this](const QModelIndex& node) {
        if (active_ && waiting_ && node == current_) {
            waiting_ = false;
            step();
        }
    });
    // A level that does not answer ends the walk there: the pane shows that folder, and says
    // it does not answer, instead of waiting for good.
    connect(model_, &FolderTreeModel::childrenStalled, this, [this](const QModelIndex& node) {
        if (active_ && waiting_ && node == current_) {
            active_ = false;
            waiting_ = false;
            emit arrived(current_, false);
        }
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (active_)
            restart();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        // The node being waited on went away (its folder was deleted or renamed).
        if (active_ && !current_.isValid())
            restart();
    });
}

void TreeNavigation::start(const QList<ShellLocation>& route) {
    route_ = route;
    active_ = !route_.isEmpty() && route_.front() == ShellLocation::desktop();
    if (active_)
        restart();
}

void TreeNavigation::cancel() {
    active_ = false;
    waiting_ = false;
    current_ = QPersistentModelIndex();
}

void TreeNavigation::restart() {
    current_ = model_->topIndex();
    depth_ = 0;
    waiting_ = false;
    reread_ = false;
    step();
}

void TreeNavigation::step() {
    while (active_) {
        if (depth_ + 1 >= route_.size()) {
            active_ = false;
            emit arrived(current_, true);
            return;
        }
        if (!model_->childrenKnown(current_)) {
            waiting_ = true;
            reread_ = true;
            model_->ensureChildren(current_); // nothing when a read is already under way
            return;
        }
        const QModelIndex next = model_->findChild(current_, route_[depth_ + 1]);
        if (next.isValid()) {
            current_ = next;
            ++depth_;
            reread_ = false;
            continue;
        }
        if (!reread_) {
            waiting_ = true;
            reread_ = true;
            model_->readChildren(current_);
            return;
        }
        active_ = false;
        emit arrived(current_, false);
        return;
    }
}
