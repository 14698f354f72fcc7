#pragma once

#include <QString>

class ListTotals;
class QLabel;
class ShellLocation;

// The figures of a pane's status line.
struct PaneItemCount {
    qint64 objects = 0;
    qint64 bytes = 0;
};

// The list's items (all of them, or the selected ones), folders included, and the sizes of
// the files among them as the listing read them, kept fresh as the list follows its folder
// (see ListTotals). In a folder without a file-system path only the items are counted.
// GUI thread; O(1).
PaneItemCount CountPaneItems(const ListTotals& totals, bool all);

// "12 Object(s)", "3 Object(s) selected"; empty for none.
QString ObjectCountText(qint64 objects, bool selection);

// The folder totals' byte figures: "1.5 Mb (Disk Free : 1.2 Gb)"; empty when the files hold
// no bytes or the folder has no file-system path. An unknown free space (-1) shows nothing
// between the parentheses' words.
QString FolderBytesText(qint64 bytes, bool hasFileSystemFolder, qint64 freeSpace);

// Shows text in a pane's details box; folder figures still on their way to it are dropped.
void ShowDetailsText(QLabel* details, const QString& text);

// Shows FolderBytesText of bytes in folder in the details box. The folder test and the free
// space are read off the GUI thread (ReadFolderSpace): when they do not come within a moment
// (a file system that does not answer), the bytes show at once with the free space unknown,
// and the whole text again once they come, unless the box has shown something else since.
void ShowFolderBytes(QLabel* details, qint64 bytes, const ShellLocation& folder);
