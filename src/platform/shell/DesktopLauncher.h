#pragma once

#include <QString>

// A freedesktop launcher (a ".desktop" file) that starts one program: what a desktop shows
// as a shortcut to it.
struct DesktopLauncher {
    QString name;
    QString comment;
    QString program; // full path of the program file
    QString icon;    // an icon name or path; may be empty
};

// The program path as one argument of an Exec key: in double quotes, with '"', '`', '$' and
// '\' escaped by a backslash and '%' doubled, then escaped once more as a string value (so a
// backslash becomes four). Desktops unquote it back to the same path.
QString QuoteExecArgument(const QString& argument);

// The launcher's text, UTF-8, with Type=Application.
QByteArray LauncherText(const DesktopLauncher& launcher);

// Writes the launcher to file (replacing an existing one) and makes it executable, which
// desktops require before they run it. Returns false when the file could not be written.
bool WriteLauncher(const DesktopLauncher& launcher, const QString& file);
