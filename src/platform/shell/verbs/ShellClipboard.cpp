#include "ShellClipboard.h"

#include "X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopedValueRollback>

namespace {

// How long an owner may take for each answer before a paste says it did not answer.
constexpr std::chrono::milliseconds kPatience{200};

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A program without a GUI (a benchmark of the listing) has no clipboard: nothing is cut.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

ShellClipboard& ShellClipboard::instance() {
    // Parented to the application, so it goes with it (and with the clipboard it listens to).
    static ShellClipboard* clipboard = new ShellClipboard;
    return *clipboard;
}

ShellClipboard::ShellClipboard()
    : QObject(QCoreApplication::instance()) {
    // Told of changes only: what another program put there is read when pasted.
    if (clipboard())
        connect(clipboard(), &QClipboard::dataChanged, this, &ShellClipboard::onClipboardChanged);
}

void ShellClipboard::setFiles(const ClipboardFiles& files) {
    if (!clipboard())
        return;
    {
        const QScopedValueRollback changing(changing_, true);
        clipboard()->setMimeData(MakeFilesMimeData(files));
    }
    ownershipKnown_ = clipboard()->ownsClipboard();
    ++generation_;
    setOwn(files);
}

const ClipboardFiles* ShellClipboard::own() const {
    // Without news of a change (an X server without XFixes) ownership still tells.
    if (!own_ || (ownershipKnown_ && !clipboard()->ownsClipboard()))
        return nullptr;
    return &*own_;
}

ClipboardOffer ShellClipboard::offer() const {
    ClipboardOffer offer{std::nullopt, true, generation_};
    if (const ClipboardFiles* files = own()) {
        offer.files = *files;
        return offer;
    }
    QClipboard* board = clipboard();
    if (!board)
        return offer;
    // Qt's own reading of another program's clipboard waits 5 s for each answer. (Offscreen
    // offers an X11 interface too, without an X clipboard.)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const X11ClipboardRead read =
            ReadX11Clipboard(FilesMimeFormats(), x11->connection(), kPatience);
        switch (read.status) {
        case X11ClipboardRead::Status::Read: {
            QMimeData data;
            for (const auto& [format, bytes] : read.formats)
                data.setData(format, bytes);
            offer.files = ReadFilesMimeData(&data);
            return offer;
        }
        case X11ClipboardRead::Status::Empty:
            return offer;
        case X11ClipboardRead::Status::NoAnswer:
        case X11ClipboardRead::Status::NoDisplay:
            offer.answered = false;
            return offer;
        case X11ClipboardRead::Status::Ours:
            break; // our own data, at hand in Qt
        }
    }
    offer.files = ReadFilesMimeData(board->mimeData());
    return offer;
}

void ShellClipboard::forgetMoved(const ClipboardOffer& pasted, const QList<QByteArray>& moved) {
    if (pasted.generation != generation_ || !pasted.files || !clipboard())
        return;
    ClipboardFiles left{{}, true};
    const QSet<QByteArray> gone(moved.begin(), moved.end());
    for (const QByteArray& path : pasted.files->paths)
        if (!gone.contains(path))
            left.paths.append(path);
    if (!left.paths.isEmpty()) {
        setFiles(left);
        return;
    }
    {
        const QScopedValueRollback changing(changing_, true);
        clipboard()->clear();
    }
    ++generation_;
    setOwn(std::nullopt);
}

void ShellClipboard::onClipboardChanged() {
    if (changing_)
        return;
    // Someone else's data now (or none): ours is gone, and so is what was read before.
    ++generation_;
    setOwn(std::nullopt);
}

void ShellClipboard::setOwn(std::optional<ClipboardFiles> files) {
    own_ = std::move(files);
    QSet<QByteArray> cut;
    QSet<QByteArray> folders;
    if (own_ && own_->cut) {
        for (const QByteArray& path : own_->paths) {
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
