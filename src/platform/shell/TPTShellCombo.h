#pragma once

#include "ShellLocation.h"

#include <QComboBox>
#include <QList>

// The path combo of a pane: shows the tree's folder with the folders above it, each entry
// indented by its level (Desktop; Computer; /; ... down to the folder), and Desktop's
// other places (Home, Trash) as quick ways there. Choosing an entry emits folderChosen; the
// pane sends its tree there. Not editable; 16 rows in the drop-down.
//
// GUI thread only; showFolder is cheap (no file-system I/O).
class TPTShellCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPTShellCombo(QWidget* parent = nullptr);

    // Rebuilds the entries for folder and makes folder the current entry.
    void showFolder(const ShellLocation& folder);
    ShellLocation shownFolder() const { return shown_; }
    // The location of entry index; null when out of range.
    ShellLocation locationAt(int index) const;
    // The indentation level of entry index (Desktop is 0).
    int levelAt(int index) const;

signals:
    void folderChosen(const ShellLocation& folder);

private:
    void addEntry(const ShellLocation& location, const QString& iconName, int level);

    ShellLocation shown_;
    QList<ShellLocation> locations_;
};
