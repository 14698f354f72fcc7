#pragma once

#include <QString>
#include <array>

// One speed directory slot: a named pair of folders, one for each pane. Empty texts mean
// never named and no folder.
struct SpeedDirSlot {
    static constexpr int kMaxNameLength = 255;

    QString Name;
    QString Path1;
    QString Path2;

    // Any text stored as a name keeps only its first 255 characters.
    void setName(const QString& name) { Name = name.left(kMaxNameLength); }
};

constexpr int kSpeedDirCount = 5;
using SpeedDirs = std::array<SpeedDirSlot, kSpeedDirCount>; // slot n at index n - 1

// "Speed Dir 1" to "Speed Dir 5": a button's caption until a name replaces it.
inline QString SpeedDirStartCaption(int slot) {
    return QStringLiteral("Speed Dir %1").arg(slot);
}
