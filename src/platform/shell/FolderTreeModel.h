#pragma once

#include "FolderWatcher.h"
#include "ShellLocation.h"
#include "TreeReader.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

// The namespace as a tree of folders: one top node, Desktop; below it Computer (the
// volumes), Home and Trash; below a volume or Home the file system's folders. Children are
// read only when asked for (ensureChildren, readChildren; the tree asks when a node opens)
// by a TreeReader on worker threads: until a node's children are known hasChildren answers
// true, afterwards the truth. There is no fetchMore: a generic walker of models (a model
// tester, a proxy) must not read the whole file system.
//
// A node whose file system does not answer (its read made no progress for a while, or its
// volume's probe found it not responding) shows greyed, with a tooltip that says so, until a
// read of it comes back.
//
// GUI thread only. index/parent/rowCount/data are O(1); a change of a node's children costs
// O(children). Node names and identities are raw bytes (ShellLocation), so names that are
// not valid UTF-8 are kept and can be reached.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { LocationRole = Qt::UserRole + 1 }; // QVariant of ShellLocation

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the folder on disk (RenameInFolder: never replacing another entry); on failure
    // the name stays and renameFailed tells why. A few system calls on the GUI thread.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The Desktop node; always there.
    QModelIndex topIndex() const;
    ShellLocation location(const QModelIndex& index) const;
    // The loaded child of parent at location, or an invalid index. O(children).
    QModelIndex findChild(const QModelIndex& parent, const ShellLocation& location) const;
    // Whether node's children are known (read at least once, and not being read for the first
    // time). Cheap.
    bool childrenKnown(const QModelIndex& node) const;
    // Starts reading node's children unless they were read or are being read. Cheap.
    void ensureChildren(const QModelIndex& node);
    // Starts (re)reading node's children; a read already running is followed by one more.
    // Kept children keep their own children, so expansion and selection survive.
    void readChildren(const QModelIndex& node);
    // Drops every node below Desktop and reads Desktop's children again.
    void rebuild();

    // The file-system folders whose children are known or being read: what to watch.
    // O(nodes).
    QList<QByteArray> readFolders() const;
    // Brings the nodes that show these folders up to date: the entries named are looked at
    // again one by one (O(names) I/O on the reader's threads), a folder that changed in
    // ways the watch could not follow is read again. O(nodes + children).
    void applyChanges(const QList<FolderChange>& changes);

signals:
    // After each read of node's children has been applied (also when it failed).
    void childrenRead(const QModelIndex& node);
    // A read of node's children has made no progress for a while; childrenRead may still come.
    void childrenStalled(const QModelIndex& node);
    // The set that readFolders gives may have changed.
    void readFoldersChanged();
    // A folder was renamed on disk; node is its (moved) node.
    void folderRenamed(const QModelIndex& node);
    void renameFailed(const QString& message);

private:
    struct Node;
    // Past this many names a folder is read again as a whole.
    static constexpr int kMostNamesLookedAt = 4096;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    std::unique_ptr<Node> makeNode(Node* parent, const TreeChild& child) const;
    void startRead(Node* node);
    void startNamesRead(Node* node);
    void applyRead(quint64 request, const QList<TreeChild>& children, int error);
    void markStalled(quint64 request);
    void mergeChildren(Node* node, const QList<TreeChild>& children);
    void mergeNamed(Node* node, const QList<QByteArray>& names, const QList<TreeChild>& found);
    void removeChildren(Node* node, int first, int last);
    void insertChildren(Node* node, int row, const QList<TreeChild>& children);
    void forgetRequests(Node* node);
    void renumber(Node* node, int from);
    void relocate(Node* node, const ShellLocation& location);
    QString renameFolder(Node* node, const QString& newName);
    QIcon icon(const QString& name) const;

    TreeReader* reader_;
    std::unique_ptr<Node> invisibleRoot_;
    QHash<quint64, Node*> requests_;
    mutable QHash<QString, QIcon> icons_;
};
