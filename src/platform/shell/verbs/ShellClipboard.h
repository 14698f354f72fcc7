#pragma once

#include "ClipboardPayload.h"

#include <QObject>
#include <QSet>

// What the desktop clipboard offers when read, at one moment.
struct ClipboardOffer {
    std::optional<ClipboardFiles> files; // none when it holds no local files
    bool answered = true;                // false: the program holding it did not answer
    quint64 generation = 0;              // of ShellClipboard at the read
};

// The desktop clipboard as the lists use it: files put there by Cut and Copy (ours or another
// file manager's), and which paths we cut, so that the lists show them dimmed until they are
// pasted or the clipboard holds something else.
//
// GUI thread only. Only offer() and files() read the clipboard, and only when another
// program holds it: on X11 over a connection of their own, waiting at most 200 ms for each
// answer of its owner. What we put there is known without reading it back: the cut set
// follows our own setFiles and ends with the next change of the clipboard by anyone else;
// isCut and hasCutIn are O(1).
class ShellClipboard : public QObject {
    Q_OBJECT
public:
    // The one instance; needs the application object.
    static ShellClipboard& instance();

    void setFiles(const ClipboardFiles& files);
    // What the clipboard offers now (see above for what it may cost).
    ClipboardOffer offer() const;
    std::optional<ClipboardFiles> files() const { return offer().files; }

    // Whether path was cut and not yet pasted.
    bool isCut(const QByteArray& path) const { return cut_.contains(path); }
    // Whether anything cut lies directly in folder.
    bool hasCutIn(const QByteArray& folder) const { return cutFolders_.contains(folder); }
    bool hasCut() const { return !cut_.isEmpty(); }

    // After pasting pasted with a move: the clipboard no longer offers the moved paths (it is
    // cleared when none is left). Nothing when the clipboard has changed since pasted was
    // read.
    void forgetMoved(const ClipboardOffer& pasted, const QList<QByteArray>& moved);

signals:
    // The set of cut paths changed.
    void cutChanged();

private:
    ShellClipboard();
    // Our own files on the clipboard now, or none.
    const ClipboardFiles* own() const;
    void setOwn(std::optional<ClipboardFiles> files);
    void onClipboardChanged();

    std::optional<ClipboardFiles> own_;
    // Whether the platform tells whether we hold the clipboard (X11 does, offscreen not).
    bool ownershipKnown_ = false;
    bool changing_ = false; // inside our own change of the clipboard
    quint64 generation_ = 0;
    QSet<QByteArray> cut_;
    QSet<QByteArray> cutFolders_;
};
