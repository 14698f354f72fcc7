/*
 * Builds the chain of locations from Desktop down to a given one. The virtual kinds have fixed
 * chains; a file-system path first gets its starting nodes, home or Computer and "/", and
 * appendBelow then adds one location for each further component.
 */
#include "NamespaceRoute.h"

#include "NamespacePlaces.h"

namespace {

// The locations from start (excluded) down to path, one component at a time.
void appendBelow(QList<ShellLocation>& route, ShellLocation start, const QByteArray& path) {
    // Skips start and its slash: below "/home/u", the names of "/home/u/Music" begin at 8. The
    // root is its own slash, so they begin at 1. A path equal to start adds nothing.
    const qsizetype from = start.path() == "/" ? 1 : start.path().size() + 1;
    if (from > path.size())
        return;
    for (const QByteArray& name : path.mid(from).split('/')) {
        if (name.isEmpty())
            continue;
        start = start.child(name);
        route << start;
    }
}

} // namespace

QList<ShellLocation> NamespaceRoute(const ShellLocation& location) {
    switch (location.kind()) {
    case ShellLocation::Kind::None:
        return {};
    case ShellLocation::Kind::Desktop:
        return {ShellLocation::desktop()};
    case ShellLocation::Kind::Computer:
    case ShellLocation::Kind::Trash:
        return {ShellLocation::desktop(), location};
    case ShellLocation::Kind::FileSystem:
        break;
    }
    const QByteArray& path = location.path();
    const QByteArray home = HomeFolder();
    QList<ShellLocation> route{ShellLocation::desktop()};
    // The added slash keeps "/home/user2" from counting as inside "/home/user".
    if (home != "/" && (path == home || path.startsWith(home + '/'))) {
        const ShellLocation homeLocation = ShellLocation::fileSystem(home);
        route << homeLocation;
        appendBelow(route, homeLocation, path);
        return route;
    }
    const ShellLocation root = ShellLocation::fileSystem("/");
    route << ShellLocation::computer() << root;
    appendBelow(route, root, path);
    return route;
}
