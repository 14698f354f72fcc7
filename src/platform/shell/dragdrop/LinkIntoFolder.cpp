/*
 * Creates symbolic links relative to one directory descriptor, opened once, so all of them land in
 * the same directory even if its path is renamed meanwhile. Each source is tried under its own
 * name first and under a numbered one only after EEXIST. A source that fails adds a translated
 * line and the rest still get their turn, while a folder that cannot be opened gives a single line
 * for them all.
 */
#include "LinkIntoFolder.h"

#include "platform/fileops/CopyNames.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LinkIntoFolder", text);
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Without a slash lastIndexOf() gives -1, so the whole path is the name; a path ending in a slash
// gives an empty one.
QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// 0, or the errno of the last attempt.
int makeLink(int dirFd, const QByteArray& source) {
    const QByteArray name = nameOf(source);
    if (::symlinkat(source.constData(), dirFd, name.constData()) == 0)
        return 0;
    // Another program may take a free name before us: look again a few times.
    for (int attempt = 0; attempt < 8 && errno == EEXIST; ++attempt) {
        // The name is only free at this moment: symlinkat settles it, since it fails with EEXIST
        // instead of replacing.
        const QByteArray free = FreeName(dirFd, name, false, NameStyle::Numbered);
        if (free.isEmpty())
            return EEXIST;
        if (::symlinkat(source.constData(), dirFd, free.constData()) == 0)
            return 0;
    }
    return errno;
}

} // namespace

QStringList LinkIntoFolder(const QList<QByteArray>& sources, const QByteArray& folder) {
    QStringList failures;
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        failures << tr("Could not open the folder %1: %2")
                        .arg(QString::fromUtf8(folder), systemText(errno));
        return failures;
    }
    for (const QByteArray& source : sources) {
        if (nameOf(source).isEmpty())
            continue; // "/" has no name to give a link
        if (const int error = makeLink(dirFd, source))
            failures << tr("Could not make a link to %1: %2")
                            .arg(QString::fromUtf8(source), systemText(error));
    }
    ::close(dirFd);
    return failures;
}
