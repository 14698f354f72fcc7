#pragma once

#include <QString>
#include <QStringList>

// The hidden start-up switch that puts a launcher of the program on the user's desktop.

// Whether the first command-line argument (after the program's name) is the switch word,
// letter case counting. Later arguments are never looked at.
bool ShortcutSwitchGiven(const QStringList& arguments);

// The folder the desktop shows for a shell folder name; "Desktop" is the user's desktop
// folder of the XDG user directories ($HOME/Desktop when none is set).
QString ShellFolderPath(const QString& folderName);

// Writes a launcher named linkFileName into folder that starts target, with description as
// its name and comment, replacing an existing one. Returns the launcher's full name. A
// launcher that cannot be saved is not reported.
QString CreateShortcutFile(const QString& target, const QString& linkFileName,
                           const QString& description, const QString& folder);

// A launcher "Dyrafold Orbelline.desktop" of the running program on the user's desktop.
void CreateDesktopShortcut();
