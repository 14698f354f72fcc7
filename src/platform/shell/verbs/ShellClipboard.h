#pragma once

#include "ClipboardPayload.h"

#include <QObject>
#include <QSet>

// The desktop clipboard as the lists use it: files put there by Cut and Copy (ours or another
// file manager's), and which paths were cut, so that the lists show them dimmed until they
// are pasted. Follows every change of the clipboard, by any program.
//
// GUI thread only. Reading the clipboard asks its owner for the data (a round trip to another
// program on X11); isCut and hasCutIn are O(1).
class ShellClipboard : public QObject {
    Q_OBJECT
public:
    // The one instance; needs the application object.
    static ShellClipboard& instance();

    void setFiles(const ClipboardFiles& files);
    // What the clipboard offers now; none when it holds no local files.
    std::optional<ClipboardFiles> files() const;

    // Whether path was cut and not yet pasted.
    bool isCut(const QByteArray& path) const { return cut_.contains(path); }
    // Whether anything cut lies directly in folder.
    bool hasCutIn(const QByteArray& folder) const { return cutFolders_.contains(folder); }
    bool hasCut() const { return !cut_.isEmpty(); }

    // After pasting pasted with a move: the clipboard no longer offers the moved paths (it is
    // cleared when none is left). Nothing when the clipboard holds something else by now.
    void forgetMoved(const ClipboardFiles& pasted, const QList<QByteArray>& moved);

signals:
    // The set of cut paths changed.
    void cutChanged();

private:
    ShellClipboard();
    void onClipboardChanged();

    QSet<QByteArray> cut_;
    QSet<QByteArray> cutFolders_;
};
