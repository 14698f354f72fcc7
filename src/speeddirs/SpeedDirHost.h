#pragma once

#include "SpeedDirs.h"

// What the speed directory editor needs of the main window.
class SpeedDirHost {
public:
    virtual ~SpeedDirHost() = default;
    virtual SpeedDirs& speedDirs() = 0;
    // FolderPath of pane 1's or pane 2's tree: empty for a folder without a file-system path.
    virtual QString paneFolderPath(int pane) const = 0;
    // The caption of button SpeedDir<slot>, slot 1 to 5.
    virtual void setSpeedDirCaption(int slot, const QString& caption) = 0;
    virtual void SaveSettings() = 0;
    virtual void LoadSettings() = 0;
};
