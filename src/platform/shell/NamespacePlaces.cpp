#include "NamespacePlaces.h"

#include "NamespaceFiles.h"

#include <QList>
#include <pwd.h>
#include <unistd.h>

namespace {

QByteArray withoutTrailingSlash(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The value between the quotes, with "\x" read as "x"; the file is written by
// xdg-user-dirs-update, which escapes '"', '\\' and '$' this way.
QByteArray unquote(const QByteArray& value) {
    QByteArray text = value.trimmed();
    if (text.size() < 2 || !text.startsWith('"'))
        return {};
    QByteArray out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\' && i + 1 < text.size()) {
            out += text.at(++i);
            continue;
        }
        if (c == '"')
            return out;
        out += c;
    }
    return {}; // no closing quote: not a value
}

} // namespace

QByteArray HomeFolder() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    if (!home.startsWith('/'))
        return "/";
    return withoutTrailingSlash(home);
}

QByteArray ParseUserDirsDesktop(const QByteArray& userDirs, const QByteArray& home) {
    static const QByteArray key = "XDG_DESKTOP_DIR";
    QByteArray found;
    for (const QByteArray& rawLine : userDirs.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(key))
            continue;
        const QByteArray rest = line.mid(key.size()).trimmed();
        if (!rest.startsWith('='))
            continue;
        // Escapes are removed only after $HOME is expanded, so that an escaped "\$HOME"
        // stays literal.
        const QByteArray quoted = rest.mid(1).trimmed();
        QByteArray path;
        if (quoted.startsWith("\"$HOME") || quoted.startsWith("\"${HOME}")) {
            const qsizetype skip = quoted.startsWith("\"$HOME") ? 6 : 8;
            const QByteArray tail = unquote('"' + quoted.mid(skip));
            if (!tail.isEmpty() && !tail.startsWith('/'))
                continue; // "$HOMEX/..." is not $HOME
            path = home + tail;
        } else {
            path = unquote(quoted);
        }
        if (path.startsWith('/'))
            found = withoutTrailingSlash(path); // the last assignment wins, as in the shell
    }
    return found;
}

QByteArray UserDesktopFolder() {
    const QByteArray home = HomeFolder();
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (!config.startsWith('/'))
        config = (home == "/" ? QByteArray() : home) + "/.config";
    const QByteArray userDirs =
        ReadSmallFile(withoutTrailingSlash(config) + "/user-dirs.dirs", 64 * 1024);
    const QByteArray desktop = ParseUserDirsDesktop(userDirs, home);
    if (!desktop.isEmpty())
        return desktop;
    return (home == "/" ? QByteArray() : home) + "/Desktop";
}
