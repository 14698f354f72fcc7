/*
 * Turns local paths into clipboard data and back. For writing, each path is encoded once as a URL
 * that goes into both URL formats, while the plain text gets the raw path. For reading, the lines
 * of either URL format pass through one filter that keeps what decodes to a local path. Nothing is
 * kept between calls, so the functions need no order.
 */
#include "ClipboardPayload.h"

#include <QMimeData>
#include <QString>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");
const QString kPlainText = QStringLiteral("text/plain");

// Serves both URL formats. Paths come out in the order of their lines, duplicates included, and a
// line that is no local file is dropped without failing the rest.
QList<QByteArray> pathsOfLines(const QList<QByteArray>& lines) {
    QList<QByteArray> paths;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        // text/uri-list allows comment lines; empty lines carry nothing.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (std::optional<QByteArray> path = LocalPathOfUrl(line))
            paths.append(std::move(*path));
    }
    return paths;
}

} // namespace

QByteArray FileUrl(const QByteArray& path) {
    return "file://" + path.toPercentEncoding("/");
}

std::optional<QByteArray> LocalPathOfUrl(QByteArrayView url) {
    constexpr QByteArrayView scheme("file:");
    if (url.size() < scheme.size() ||
        QByteArrayView(url.first(scheme.size())).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView rest = url.sliced(scheme.size());
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return std::nullopt;
        const QByteArrayView host = rest.first(slash);
        if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        rest = rest.sliced(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    // A query or fragment is no part of a file's path ("#" and "?" in names are encoded).
    const qsizetype end = rest.indexOf('?') >= 0 ? rest.indexOf('?') : rest.indexOf('#');
    if (end >= 0)
        rest = rest.first(end);
    // Decoding comes after the cut, so an encoded mark stays part of the name: "/a%23b" becomes
    // "/a#b". Decoded earlier, it would be taken for a fragment.
    QByteArray path = QByteArray::fromPercentEncoding(rest.toByteArray());
    // "%00" decodes to a NUL byte, where a C path ends: the system would see a different, shorter
    // path.
    if (path.contains('\0'))
        return std::nullopt;
    // A folder's URL may end in a slash, but parent and name are found at the last one. "/a/b/"
    // becomes "/a/b"; the size test keeps "/" itself.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QMimeData* MakeFilesMimeData(const ClipboardFiles& files) {
    QByteArray uriList;
    QByteArray gnome = files.cut ? "cut" : "copy";
    QByteArray plain;
    for (const QByteArray& path : files.paths) {
        const QByteArray url = FileUrl(path);
        uriList += url + "\r\n";
        gnome += '\n' + url;
        if (!plain.isEmpty())
            plain += '\n';
        plain += path;
    }
    auto* data = new QMimeData;
    data->setData(kUriList, uriList);
    data->setData(kGnomeFiles, gnome);
    if (files.cut)
        data->setData(kKdeCut, "1");
    data->setData(kPlainText, plain);
    return data;
}

std::optional<ClipboardFiles> ReadFilesMimeData(const QMimeData* data) {
    if (!data)
        return std::nullopt;
    ClipboardFiles files;
    if (data->hasFormat(kGnomeFiles)) {
        QList<QByteArray> lines = data->data(kGnomeFiles).split('\n');
        const QByteArray action = lines.isEmpty() ? QByteArray() : lines.takeFirst().trimmed();
        // With any other first line the paths stay empty, which leads to the uri-list below.
        if (action == "cut" || action == "copy") {
            files.cut = action == "cut";
            files.paths = pathsOfLines(lines);
        }
    }
    // Also reached when the first format held no local file. The cut flag is then set anew; a
    // missing KDE format reads as empty bytes and so means copy.
    if (files.paths.isEmpty() && data->hasFormat(kUriList)) {
        files.paths = pathsOfLines(data->data(kUriList).split('\n'));
        files.cut = data->data(kKdeCut).trimmed() == "1";
    }
    if (files.paths.isEmpty())
        return std::nullopt;
    return files;
}

const QStringList& FilesMimeFormats() {
    static const QStringList formats{kGnomeFiles, kUriList, kKdeCut};
    return formats;
}
