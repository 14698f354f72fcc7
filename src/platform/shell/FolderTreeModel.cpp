/*
 * Serves a folder tree to Qt views from nodes that asynchronous reads fill in. A read goes out
 * through startRead (a whole folder) or startNamesRead (some entries), under a number that
 * requests_ maps to the waiting node; applyRead takes the answer and mergeChildren turns it into
 * row insertions and removals that leave kept nodes in place. Reported changes enter through
 * applyChanges and end in the same two reads, while a rename acts on the disk first and then moves
 * the node. Model indexes and requests_ hold raw node pointers, so a node must leave requests_
 * before it is destroyed.
 */
#include "FolderTreeModel.h"

#include "RenameInFolder.h"
#include "platform/errors/Failure.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <algorithm>

// A node owns its children, and its own address stays fixed while the vector around it grows or
// shifts, which is what lets indexes and requests_ keep plain pointers to it. row must equal the
// node's position in parent->children, because indexOf builds indexes from it without searching.
struct FolderTreeModel::Node {
    // Reading covers the first read alone. A later read leaves the state at Read, with request not
    // 0, so the children already known stay in use until the answer is merged.
    enum class State { Unread, Reading, Read };

    Node* parent = nullptr;
    int row = 0;
    ShellLocation location;
    QString name;
    QString iconName;
    // While this is false, startRead refuses the node and childrenKnown counts it as done without
    // a read.
    bool mayHaveChildren = true;
    State state = State::Unread;
    bool readAgain = false;         // a change was reported while a read ran
    quint64 request = 0;            // the read running, 0 when none
    QList<QByteArray> requestNames; // the entries the running read looks at; all when empty
    QSet<QByteArray> namesAgain;    // entries reported changed while a read ran
    int error = 0;                  // errno of the last read
    bool probeStuck = false;        // its volume did not answer when its parent was read
    bool readStalled = false;       // the read running has made no progress for a while
    std::vector<std::unique_ptr<Node>> children;

    // The two causes end separately: any answer clears readStalled, while probeStuck goes with a
    // whole read that succeeds or with a fresh result from the parent's read.
    bool responding() const { return !probeStuck && !readStalled; }
};

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , reader_(new TreeReader(this))
    , invisibleRoot_(std::make_unique<Node>()) {
    auto desktop = std::make_unique<Node>();
    desktop->parent = invisibleRoot_.get();
    desktop->location = ShellLocation::desktop();
    desktop->name = QStringLiteral("Desktop");
    desktop->iconName = QStringLiteral("user-desktop");
    // The hidden root counts as read, and startRead refuses it, so no merge ever runs on its
    // children. Desktop therefore stays its one child at row 0, which topIndex and rebuild rely on
    // when they take front().
    invisibleRoot_->state = Node::State::Read;
    invisibleRoot_->children.push_back(std::move(desktop));
    connect(reader_, &TreeReader::childrenRead, this, &FolderTreeModel::applyRead);
    connect(reader_, &TreeReader::readStalled, this, &FolderTreeModel::markStalled);
}

FolderTreeModel::~FolderTreeModel() {
    // The reader goes first (it is a child object), so no result arrives for a dead node.
    delete reader_;
}

// An invalid index stands for the hidden root, as Qt's models have it, so the result is never null
// for an index of this model. An index of another model must be turned away before this, since its
// internal pointer is no Node.
FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : invisibleRoot_.get();
}

// The reverse of nodeOf: the hidden root gives an invalid index, which makes Desktop a top-level
// row for the views. The result is right only while node->row is, so rows are renumbered before a
// change of rows is announced as finished.
QModelIndex FolderTreeModel::indexOf(const Node* node) const {
    if (!node || node == invisibleRoot_.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return {};
    const Node* node = nodeOf(parent);
    if (row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return false;
    const Node* node = nodeOf(parent);
    if (!node->children.empty())
        return true;
    // A folder read and found empty falls through to false here. One not read yet, or in its first
    // read, answers true so that a view offers to open it, which is what starts the read.
    return node->mayHaveChildren && node->state != Node::State::Read;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->name;
    case Qt::ToolTipRole: {
        // A location outside the file system has its name shown instead of a path.
        const QString shown =
            node->location.isFileSystem() ? node->location.displayPath() : node->name;
        return node->responding() ? shown : tr("%1 is not responding").arg(shown);
    }
    case Qt::ForegroundRole:
        if (!node->responding())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::DecorationRole:
        return icon(node->iconName);
    case LocationRole:
        return QVariant::fromValue(node->location);
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A valid index never stands for the hidden root, so node->parent is not null here.
    const Node* node = nodeOf(index);
    // Only an ordinary folder inside another: not "/", Home or a volume's mount point.
    if (node->location.isFileSystem() && node->parent->location.isFileSystem())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QModelIndex FolderTreeModel::topIndex() const {
    return indexOf(invisibleRoot_->children.front().get());
}

ShellLocation FolderTreeModel::location(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->location : ShellLocation();
}

QModelIndex FolderTreeModel::findChild(const QModelIndex& parent,
                                       const ShellLocation& location) const {
    for (const auto& child : nodeOf(parent)->children) {
        if (child->location == location)
            return indexOf(child.get());
    }
    return {};
}

bool FolderTreeModel::childrenKnown(const QModelIndex& node) const {
    const Node* n = nodeOf(node);
    return n->state == Node::State::Read || !n->mayHaveChildren;
}

void FolderTreeModel::ensureChildren(const QModelIndex& node) {
    // The model is compared before nodeOf is used, since nodeOf casts the index's internal pointer
    // unchecked. Reading and Read nodes are passed over, so repeated calls start one read.
    if (node.isValid() && node.model() == this && nodeOf(node)->state == Node::State::Unread)
        startRead(nodeOf(node));
}

void FolderTreeModel::readChildren(const QModelIndex& node) {
    if (node.isValid() && node.model() == this)
        startRead(nodeOf(node));
}

// Keeps at most one read running per node. A call during a read just sets readAgain, and applyRead
// starts the next one when the answer is in; ten calls during one read thus lead to one more read,
// not ten.
void FolderTreeModel::startRead(Node* node) {
    if (node == invisibleRoot_.get() || !node->mayHaveChildren)
        return;
    if (node->request != 0) {
        node->readAgain = true;
        return;
    }
    // readFolders leaves out Unread nodes, so the set of folders to watch grows on this first step
    // alone; a repeated read does not change it and sends no signal.
    const bool wasWatched = node->state != Node::State::Unread;
    if (node->state == Node::State::Unread)
        node->state = Node::State::Reading;
    // A whole read covers the single names collected so far. An empty requestNames is also how
    // applyRead tells that the answer lists the whole folder.
    node->namesAgain.clear();
    node->requestNames.clear();
    node->request = reader_->read(node->location);
    requests_.insert(node->request, node);
    if (!wasWatched && node->location.isFileSystem())
        emit readFoldersChanged();
}

// Does nothing while a read runs: the names stay in namesAgain, and applyRead calls this again
// once the answer is merged.
void FolderTreeModel::startNamesRead(Node* node) {
    if (node->request != 0 || node->namesAgain.isEmpty())
        return;
    // With 4096 names they are still looked at one by one; with 4097 the folder is read as a
    // whole, and startRead then drops the names.
    if (node->namesAgain.size() > kMostNamesLookedAt) {
        startRead(node);
        return;
    }
    // The names move over to requestNames, which applyRead needs to know what the answer covers.
    // namesAgain is emptied at once so that changes reported from now on are collected for a
    // following read.
    node->requestNames = node->namesAgain.values();
    node->namesAgain.clear();
    node->request = reader_->readNames(node->location, node->requestNames);
    requests_.insert(node->request, node);
}

void FolderTreeModel::applyRead(quint64 request, const QList<TreeChild>& children, int error) {
    // Taking the number out means an answer is applied once at most. A number dropped because its
    // node was removed, renamed or rebuilt gives null, and the late answer is ignored.
    Node* node = requests_.take(request);
    if (!node || node->request != request)
        return;
    node->request = 0;
    node->error = error;
    node->state = Node::State::Read;
    // Noted before the flags change, so that the comparison below can tell whether the greyed look
    // has to be redrawn.
    const bool wasResponding = node->responding();
    node->readStalled = false;
    // Looking at single names does not clear probeStuck; that takes a whole read without an error.
    if (error == 0 && node->requestNames.isEmpty())
        node->probeStuck = false; // it answered
    if (node->requestNames.isEmpty())
        mergeChildren(node, children);
    else
        mergeNamed(node, node->requestNames, children);
    node->requestNames.clear();
    const QModelIndex index = indexOf(node);
    // An empty node loses its expand arrow.
    if (node->children.empty() || wasResponding != node->responding())
        emit dataChanged(index, index);
    // A whole read that was asked for meanwhile wins over collected names, as it covers them too.
    // The request was set to 0 above, without which startRead would only set readAgain once more.
    if (node->readAgain) {
        node->readAgain = false;
        startRead(node);
    } else {
        startNamesRead(node);
    }
    emit childrenRead(index);
}

// Turns an answer about some entries into a full list. With children a, b, c and the names b and d
// looked at, a and c are carried over; if just d is found to be a folder, the list becomes a, c,
// d, and the merge removes b and inserts d.
void FolderTreeModel::mergeNamed(Node* node, const QList<QByteArray>& names,
                                 const QList<TreeChild>& found) {
    // The children as they are now: the kept ones, less the named ones that are no folders
    // any more, with the named folders added; then merged as a read of them all would be.
    const QSet<QByteArray> named(names.begin(), names.end());
    QList<TreeChild> fresh;
    fresh.reserve(qsizetype(node->children.size()) + found.size());
    for (const auto& child : node->children) {
        const QByteArray name = child->location.name();
        if (!named.contains(name))
            fresh << TreeChild{child->location, child->name, child->iconName,
                               child->mayHaveChildren, child->probeStuck};
    }
    fresh += found;
    // The found folders were appended at the end. mergeChildren takes the order of the list as the
    // order of the rows, so they have to be sorted in first.
    std::sort(fresh.begin(), fresh.end(), TreeReader::childLess);
    mergeChildren(node, fresh);
}

// The request stays in requests_, since its answer may still come and clear the mark. A request
// that is unknown or marked already is passed over, so childrenStalled is sent once per stall.
void FolderTreeModel::markStalled(quint64 request) {
    Node* node = requests_.value(request);
    if (!node || node->readStalled)
        return;
    node->readStalled = true;
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index);
    emit childrenStalled(index);
}

// Brings node's children to match fresh, in the order of fresh, by the fewest row changes it can
// group into runs. Children are matched by location, and a matched one keeps its Node with
// everything loaded below it, which is why expansion and selection outlast a read.
void FolderTreeModel::mergeChildren(Node* node, const QList<TreeChild>& fresh) {
    QHash<ShellLocation, int> freshRow;
    for (int i = 0; i < fresh.size(); ++i)
        freshRow.insert(fresh[i].location, i);

    // Kept children must stand in the fresh order already; when they do not (a virtual
    // folder that changed its order), everything is replaced.
    int lastRow = -1;
    // For children A, B, C and fresh C, A, B the rows found are 1, 2, 0; the 0 after the 2 clears
    // the flag. Children missing from fresh are skipped, as their removal does not disturb the
    // order of the rest.
    bool ordered = true;
    for (const auto& child : node->children) {
        const auto found = freshRow.constFind(child->location);
        if (found == freshRow.constEnd())
            continue;
        ordered = ordered && *found > lastRow;
        lastRow = *found;
    }
    if (!ordered && !node->children.empty())
        removeChildren(node, 0, int(node->children.size()) - 1);

    // Vanished children go, in runs from the bottom up.
    for (int last = int(node->children.size()) - 1; last >= 0;) {
        if (freshRow.contains(node->children[last]->location)) {
            --last;
            continue;
        }
        // Widens the run upward over vanished neighbours, so that they go in one removal. Working
        // from the bottom leaves the rows above, still to be checked, with their numbers.
        int first = last;
        while (first > 0 && !freshRow.contains(node->children[first - 1]->location))
            --first;
        removeChildren(node, first, last);
        last = first - 1;
    }

    // New children come in at their places, in runs; kept ones take fresh names and icons.
    int row = 0;
    // Here the children left are a subsequence of fresh, so one pass over both lists is enough:
    // row is the next kept child, i the next fresh entry. With a, c kept and a, b, c, d fresh, a
    // matches, b goes in at row 1, c matches at row 2, and d is appended at row 3.
    for (int i = 0; i < fresh.size();) {
        if (row < int(node->children.size()) &&
            node->children[row]->location == fresh[i].location) {
            Node* child = node->children[row].get();
            if (child->name != fresh[i].name || child->iconName != fresh[i].iconName ||
                child->probeStuck != fresh[i].notResponding) {
                child->name = fresh[i].name;
                child->iconName = fresh[i].iconName;
                child->probeStuck = fresh[i].notResponding;
                const QModelIndex changed = indexOf(child);
                emit dataChanged(changed, changed);
            }
            ++row;
            ++i;
            continue;
        }
        // The run of new entries ends where the next kept child turns up, or at the end of fresh
        // when none is left.
        int end = i + 1;
        while (end < fresh.size() && !(row < int(node->children.size()) &&
                                       node->children[row]->location == fresh[end].location))
            ++end;
        insertChildren(node, row, fresh.mid(i, end - i));
        row += end - i;
        i = end;
    }
}

std::unique_ptr<FolderTreeModel::Node> FolderTreeModel::makeNode(Node* parent,
                                                                 const TreeChild& child) const {
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->location = child.location;
    node->name = child.name;
    node->iconName = child.iconName;
    node->mayHaveChildren = child.mayHaveChildren;
    node->probeStuck = child.notResponding;
    return node;
}

void FolderTreeModel::insertChildren(Node* node, int row, const QList<TreeChild>& children) {
    if (children.isEmpty())
        return;
    // Qt takes the first and the last row, both included: two children at row 1 are announced as 1
    // to 2. An empty list would give a last row below the first, hence the return above.
    beginInsertRows(indexOf(node), row, row + int(children.size()) - 1);
    std::vector<std::unique_ptr<Node>> made;
    made.reserve(children.size());
    for (const TreeChild& child : children)
        made.push_back(makeNode(node, child));
    node->children.insert(node->children.begin() + row, std::make_move_iterator(made.begin()),
                          std::make_move_iterator(made.end()));
    // Has to come before endInsertRows, when views start asking for indexes built from these
    // numbers.
    renumber(node, row);
    endInsertRows();
}

// Takes out the rows first to last, both included, along with everything below them.
void FolderTreeModel::removeChildren(Node* node, int first, int last) {
    beginRemoveRows(indexOf(node), first, last);
    bool watched = false;
    for (int row = first; row <= last; ++row) {
        // Looking at the removed nodes themselves is enough: a node gets children only through a
        // read, so one with watched folders below it is not Unread either.
        watched = watched || node->children[row]->state != Node::State::Unread;
        // Must precede the erase, which destroys the nodes that requests_ still points to, at any
        // depth.
        forgetRequests(node->children[row].get());
    }
    node->children.erase(node->children.begin() + first, node->children.begin() + last + 1);
    renumber(node, first);
    endRemoveRows();
    if (watched)
        emit readFoldersChanged();
}

void FolderTreeModel::forgetRequests(Node* node) {
    if (node->request != 0)
        requests_.remove(node->request);
    for (const auto& child : node->children)
        forgetRequests(child.get());
}

void FolderTreeModel::renumber(Node* node, int from) {
    for (int row = from; row < int(node->children.size()); ++row)
        node->children[row]->row = row;
}

// The Desktop node itself survives; what is below it goes in a model reset, so views lose
// expansion and selection there.
void FolderTreeModel::rebuild() {
    Node* desktop = invisibleRoot_->children.front().get();
    beginResetModel();
    // Cleared before the nodes die, so that answers still on their way find no entry in applyRead.
    requests_.clear();
    desktop->children.clear();
    desktop->state = Node::State::Unread;
    desktop->request = 0;
    desktop->readAgain = false;
    endResetModel();
    emit readFoldersChanged();
    startRead(desktop);
}

// Nodes in their first read are included, so a change made during that read can be noticed as
// well. Several nodes may show one path, such as a folder reached through Home and through its
// volume; seen keeps it to one entry.
QList<QByteArray> FolderTreeModel::readFolders() const {
    QList<QByteArray> folders;
    QSet<QByteArray> seen;
    std::vector<const Node*> pending{invisibleRoot_.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node->location.isFileSystem() && node->state != Node::State::Unread &&
            !seen.contains(node->location.path())) {
            seen.insert(node->location.path());
            folders << node->location.path();
        }
        for (const auto& child : node->children)
            pending.push_back(child.get());
    }
    return folders;
}

void FolderTreeModel::applyChanges(const QList<FolderChange>& changes) {
    // Holds pointers into changes, which the caller keeps alive for the length of this call.
    QHash<QByteArray, const FolderChange*> byFolder;
    for (const FolderChange& change : changes)
        byFolder.insert(change.folder, &change);
    std::vector<Node*> pending{invisibleRoot_.get()};
    // One change may be due for several nodes that show the same folder. They are collected first,
    // and reads start when the walk over the tree is over.
    std::vector<std::pair<Node*, const FolderChange*>> due;
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->location.isFileSystem() && node->state != Node::State::Unread) {
            if (const FolderChange* change = byFolder.value(node->location.path()))
                due.emplace_back(node, change);
        }
        for (const auto& child : node->children)
            pending.push_back(child.get());
    }
    for (const auto& [node, change] : due) {
        if (change->everything) {
            startRead(node);
            continue;
        }
        // Just entries that came, went or were renamed matter to the tree; the list of touched
        // files in the change is not used.
        for (const QByteArray& name : change->names)
            node->namesAgain.insert(name);
        startNamesRead(node);
    }
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString message = renameFolder(nodeOf(index), value.toString());
    if (!message.isEmpty()) {
        emit renameFailed(message);
        return false;
    }
    return true;
}

// Returns an empty string on success or when there is nothing to do, else the message to show. The
// disk is changed first, so a failure leaves the tree as it was.
QString FolderTreeModel::renameFolder(Node* node, const QString& newName) {
    const QByteArray oldBytes = node->location.name();
    const QByteArray newBytes = newName.toUtf8();
    // An unchanged text leaves the name alone, also when the old name is not UTF-8 and so
    // shows with replacement characters.
    if (newName == node->name)
        return {};
    try {
        RenameInFolderBriefly(node->parent->location.path(), oldBytes, newBytes);
    } catch (const Failure& failure) {
        return failure.message();
    }

    // Comes before the sorting below, which compares paths when two names are equal.
    relocate(node, node->parent->location.child(newBytes));
    node->name = QString::fromUtf8(newBytes);
    const QModelIndex changed = indexOf(node);
    emit dataChanged(changed, changed);

    // Move the node to its sorted place among its siblings.
    Node* parent = node->parent;
    const int from = node->row;
    // Counts the siblings that sort before the new name, which is the node's row once it has been
    // taken out and put back.
    int to = 0;
    for (const auto& sibling : parent->children) {
        if (sibling.get() == node)
            continue;
        const int order = sibling->name.compare(node->name, Qt::CaseInsensitive);
        if (order < 0 || (order == 0 && sibling->location.path() < node->location.path()))
            ++to;
    }
    if (to != from) {
        const QModelIndex parentIndex = indexOf(parent);
        // Qt wants the destination as a row counted before the move. Moving down from 1 to 3 means
        // standing before the present row 4, so 4 is passed; moving up from 3 to 1 passes 1.
        beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
        std::unique_ptr<Node> moving = std::move(parent->children[from]);
        parent->children.erase(parent->children.begin() + from);
        parent->children.insert(parent->children.begin() + to, std::move(moving));
        // Rows above the smaller of the two positions did not shift.
        renumber(parent, std::min(from, to));
        endMoveRows();
    }
    // The paths of this folder and of the read folders below it are new, so the watches have to be
    // set again.
    emit readFoldersChanged();
    emit folderRenamed(indexOf(node));
    return {};
}

// Gives node and everything below it paths under location; reads under way for them are
// asked again, since their answers name the old paths.
void FolderTreeModel::relocate(Node* node, const ShellLocation& location) {
    // A copy, since the first step of the walk overwrites node->location while the nodes below
    // still need the old length.
    const QByteArray oldPath = node->location.path();
    const QByteArray newPath = location.path();
    std::vector<Node*> pending{node};
    std::vector<Node*> reading;
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        // Swaps the front part of the path: from /data/a to /data/b, the node /data/a/x keeps its
        // tail /x and becomes /data/b/x. For the node itself the tail is empty.
        current->location =
            ShellLocation::fileSystem(newPath + current->location.path().mid(oldPath.size()));
        if (current->request != 0) {
            // Without its entry the old answer is dropped by applyRead. request has to be 0 as
            // well, or startRead would wait for that answer.
            requests_.remove(current->request);
            current->request = 0;
            reading.push_back(current);
        }
        for (const auto& child : current->children)
            pending.push_back(child.get());
    }
    for (Node* current : reading)
        startRead(current);
}

// Each name is looked up in the icon theme once and then kept, also when the theme has no such
// icon, since data asks for icons on every repaint.
QIcon FolderTreeModel::icon(const QString& name) const {
    auto found = icons_.constFind(name);
    if (found == icons_.constEnd())
        found = icons_.insert(name, QIcon::fromTheme(name));
    return *found;
}
