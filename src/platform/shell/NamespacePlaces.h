#pragma once

#include <QByteArray>

// The user's own places that the namespace shows, as raw path bytes without a trailing "/".
// Each call reads the environment afresh (tests and the session may change it).

// $HOME, else the password database's home folder; "/" when neither is known. Cheap.
QByteArray HomeFolder();

// The user's desktop folder: XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config when unset), else $HOME/Desktop. Reads one small file: fine on any thread.
QByteArray UserDesktopFolder();

// The desktop folder that a user-dirs.dirs text names, with $HOME and ${HOME} expanded and
// backslash escapes removed; empty when the text does not set XDG_DESKTOP_DIR. Pure.
QByteArray ParseUserDirsDesktop(const QByteArray& userDirs, const QByteArray& home);
