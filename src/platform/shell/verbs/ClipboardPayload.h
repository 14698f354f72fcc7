#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <optional>

class QMimeData;

// Files on the desktop clipboard, in the formats other Linux file managers read and write.
// Paths are raw bytes: a name that is not UTF-8 travels percent-encoded, byte for byte.

struct ClipboardFiles {
    QList<QByteArray> paths; // absolute, raw bytes
    bool cut = false;        // a paste moves them

    friend bool operator==(const ClipboardFiles&, const ClipboardFiles&) = default;
};

// "file://" + the path with every byte but unreserved ones and "/" percent-encoded. Pure.
QByteArray FileUrl(const QByteArray& path);
// The raw path of a "file:" URL ("file:///p", "file://localhost/p", "file:/p"); none for
// other URLs and for other hosts. Pure.
std::optional<QByteArray> LocalPathOfUrl(QByteArrayView url);

// The clipboard payload for paths: text/uri-list (CRLF after each URL),
// x-special/gnome-copied-files ("copy" or "cut", then one URL a line, LF, no trailing
// newline), application/x-kde-cutselection ("1" for a cut only) and text/plain (the paths,
// one a line). Owned by the caller. Pure.
QMimeData* MakeFilesMimeData(const ClipboardFiles& files);

// The files a payload offers: x-special/gnome-copied-files first, else text/uri-list with
// application/x-kde-cutselection. URLs that are not local files are left out; none when no
// local file is left, or when data is null. Pure.
std::optional<ClipboardFiles> ReadFilesMimeData(const QMimeData* data);
// The formats ReadFilesMimeData reads, the ones to fetch from another program.
const QStringList& FilesMimeFormats();
