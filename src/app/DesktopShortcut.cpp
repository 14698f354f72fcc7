/*
 * Puts a launcher for the running program on the user's desktop. ShortcutSwitchGiven only tests
 * the arguments; CreateDesktopShortcut then joins the binary's own path, the desktop folder and
 * the fixed names, and WriteLauncher saves the result.
 */
#include "DesktopShortcut.h"

#include "platform/shell/DesktopLauncher.h"
#include "platform/shell/NamespacePlaces.h"

#include <QCoreApplication>

namespace {

const QString kSwitchWord = QStringLiteral("Ocelot407");
const QString kLauncherFileName = QStringLiteral("Dyrafold Orbelline.desktop");
const QString kLauncherDescription = QStringLiteral("Dyrafold Orbelline");

} // namespace

bool ShortcutSwitchGiven(const QStringList& arguments) {
    // The size test keeps at(1) in range: a list with only the program's name gives false.
    return arguments.size() >= 2 && arguments.at(1) == kSwitchWord;
}

QString ShellFolderPath(const QString& folderName) {
    // Names other than "Desktop" give an empty string, from which CreateShortcutFile would build a
    // path directly under "/".
    if (folderName.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromLocal8Bit(UserDesktopFolder());
}

QString CreateShortcutFile(const QString& target, const QString& linkFileName,
                           const QString& description, const QString& folder) {
    const QString fullName = folder + u'/' + linkFileName;
    DesktopLauncher launcher{description, description, target, QStringLiteral("dyrafold")};
    WriteLauncher(launcher, fullName); // a failure to save is silent, as for the shell's links
    return fullName;
}

void CreateDesktopShortcut() {
    const QString target = QCoreApplication::applicationFilePath();
    const QString folder = ShellFolderPath(QStringLiteral("Desktop"));
    CreateShortcutFile(target, kLauncherFileName, kLauncherDescription, folder);
}
