#include "ShellClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

ShellClipboard& ShellClipboard::instance() {
    // Parented to the application, so it goes with it (and with the clipboard it listens to).
    static ShellClipboard* clipboard = new ShellClipboard;
    return *clipboard;
}

namespace {

// A program without a GUI (a benchmark of the listing) has no clipboard: nothing is cut.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

ShellClipboard::ShellClipboard()
    : QObject(QCoreApplication::instance()) {
    if (!clipboard())
        return;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &ShellClipboard::onClipboardChanged);
    onClipboardChanged();
}

void ShellClipboard::setFiles(const ClipboardFiles& files) {
    if (!clipboard())
        return;
    clipboard()->setMimeData(MakeFilesMimeData(files));
    // Some platforms tell of a change later, or not at all for our own data.
    onClipboardChanged();
}

std::optional<ClipboardFiles> ShellClipboard::files() const {
    return clipboard() ? ReadFilesMimeData(clipboard()->mimeData()) : std::nullopt;
}

void ShellClipboard::forgetMoved(const ClipboardFiles& pasted, const QList<QByteArray>& moved) {
    if (files() != pasted)
        return;
    ClipboardFiles left{{}, true};
    const QSet<QByteArray> gone(moved.begin(), moved.end());
    for (const QByteArray& path : pasted.paths)
        if (!gone.contains(path))
            left.paths.append(path);
    if (left.paths.isEmpty()) {
        clipboard()->clear();
        onClipboardChanged();
    } else {
        setFiles(left);
    }
}

void ShellClipboard::onClipboardChanged() {
    QSet<QByteArray> cut;
    QSet<QByteArray> folders;
    if (const std::optional<ClipboardFiles> now = files(); now && now->cut) {
        for (const QByteArray& path : now->paths) {
            cut.insert(path);
            folders.insert(parentOf(path));
        }
    }
    if (cut == cut_)
        return;
    cut_ = std::move(cut);
    cutFolders_ = std::move(folders);
    emit cutChanged();
}
