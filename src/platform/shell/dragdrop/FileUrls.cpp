/*
 * Converts between raw path bytes and the text/uri-list form, in both directions and without
 * passing the paths through QString. For a drag, MakeFileDragData encodes the paths; for a drop,
 * DroppedLocalPaths fetches the list and LocalPathsOf decodes it line by line, giving up as a
 * whole at the first entry that is not a local file.
 */
#include "FileUrls.h"

#include <QMimeData>
#include <unistd.h>

namespace {

const QByteArray kUriListType = QByteArrayLiteral("text/uri-list");

bool isThisHost(const QByteArray& host) {
    if (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    // gethostname may leave a cut name unterminated; the last byte is not offered to it and stays
    // zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    return host.compare(QByteArray(name), Qt::CaseInsensitive) == 0;
}

// The local path of one URL, or none.
std::optional<QByteArray> localPathOf(const QByteArray& url) {
    if (url.left(5).compare("file:", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray rest = url.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return std::nullopt;
        if (!isThisHost(QByteArray::fromPercentEncoding(rest.mid(2, slash - 2))))
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    // A query or fragment has no place in a file URL; "#" and "?" in names come encoded.
    if (rest.contains('?') || rest.contains('#'))
        return std::nullopt;
    // Decoded only after the tests for ? and #, since %23 turns into a # that belongs to the name.
    QByteArray path = QByteArray::fromPercentEncoding(rest);
    // A decoded %00 would end the path early in system calls, which take C strings.
    if (path.contains('\0'))
        return std::nullopt;
    // The paths the program works with have no trailing "/" except the root itself.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

QByteArray FileUrlOf(const QByteArray& path) {
    return "file://" + path.toPercentEncoding("/");
}

QByteArray UriListOf(const QList<QByteArray>& paths) {
    QByteArray list;
    for (const QByteArray& path : paths)
        list += FileUrlOf(path) + "\r\n";
    return list;
}

std::optional<QList<QByteArray>> LocalPathsOf(const QByteArray& uriList) {
    QList<QByteArray> paths;
    for (QByteArray line : uriList.split('\n')) {
        // Splitting at the line feed leaves the carriage return of CRLF, which trimmed removes.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const std::optional<QByteArray> path = localPathOf(line);
        if (!path)
            return std::nullopt;
        paths.append(*path);
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

QMimeData* MakeFileDragData(const QList<QByteArray>& paths) {
    auto* data = new QMimeData;
    data->setData(kUriListType, UriListOf(paths));
    data->setData(QStringLiteral("text/plain"), paths.join('\n'));
    return data;
}

std::optional<QList<QByteArray>> DroppedLocalPaths(const QMimeData* data) {
    if (!data || !data->hasFormat(QString::fromLatin1(kUriListType)))
        return std::nullopt;
    return LocalPathsOf(data->data(QString::fromLatin1(kUriListType)));
}
