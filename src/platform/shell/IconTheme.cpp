#include "IconTheme.h"

#include <QIcon>

void InstallFallbackIconTheme() {
    const QString ours = QStringLiteral(":/icons");
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(ours)) {
        paths << ours;
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setFallbackThemeName(QStringLiteral("dyrafold"));
    // Without a desktop theme (a bare X session, the offscreen platform) ours is the theme.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("dyrafold"));
}
