#pragma once

#include <QString>

// The program's place in the settings store and the names of its values, in one place for
// the routines that read them and those that write them.
namespace SettingsNames {

inline const QString kProgramKey = QStringLiteral("Software\\Korvane\\Dyrafold");
// The same key named from the root, as LoadSettings and SaveSettings address it.
inline const QString kProgramKeyFromRoot = u'\\' + kProgramKey;
inline const QString kMaskHistoryKey = kProgramKey + QStringLiteral("\\ListMasks");

// Written as "LastPathUsed1"; read under the spelling "lastpathused1" (names ignore case).
inline QString lastPathWritten(int pane) {
    return QStringLiteral("LastPathUsed%1").arg(pane);
}
inline QString lastPathRead(int pane) {
    return QStringLiteral("lastpathused%1").arg(pane);
}
inline QString dirStyle(int pane) {
    return QStringLiteral("DirStyle%1").arg(pane);
}
inline QString speedDirName(int slot) {
    return QStringLiteral("SpeedDir%1Name").arg(slot);
}
inline QString speedDirPath(int slot, int pane) {
    return QStringLiteral("SpeedDir%1Path%2").arg(slot).arg(pane);
}

} // namespace SettingsNames
