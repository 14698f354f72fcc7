/*
 * Keeps file-system paths in one normal form and moves up or down from them. Parents and children
 * are built through fileSystem, so equal places reached by different steps compare equal.
 */
#include "ShellLocation.h"

ShellLocation ShellLocation::fileSystem(const QByteArray& path) {
    QByteArray normal = path;
    while (normal.size() > 1 && normal.endsWith('/'))
        normal.chop(1);
    if (normal.isEmpty())
        normal = "/";
    return ShellLocation(Kind::FileSystem, normal);
}

ShellLocation ShellLocation::parent() const {
    switch (kind_) {
    case Kind::None:
    case Kind::Desktop:
        return {};
    case Kind::Computer:
    case Kind::Trash:
        return desktop();
    case Kind::FileSystem:
        break;
    }
    if (path_ == "/")
        return computer();
    const qsizetype slash = path_.lastIndexOf('/');
    // "/home/u" has its last slash at 5 and gives "/home"; "/home" has it at 0 and gives "/".
    return fileSystem(slash <= 0 ? QByteArray("/") : path_.left(slash));
}

ShellLocation ShellLocation::child(const QByteArray& name) const {
    if (kind_ != Kind::FileSystem)
        return {};
    // The root already ends in a slash, so adding another would give "//tmp".
    return fileSystem(path_ == "/" ? "/" + name : path_ + '/' + name);
}

QByteArray ShellLocation::name() const {
    if (kind_ != Kind::FileSystem || path_ == "/")
        return {};
    return path_.mid(path_.lastIndexOf('/') + 1);
}
