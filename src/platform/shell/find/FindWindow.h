#pragma once

#include <QByteArray>
#include <functional>

class QWidget;

// Opens the find window for folder (a raw absolute path): name masks, subfolders on or
// off, optional text contained; results appear while a worker searches. Double-clicking a
// result opens a file with the desktop's application, or calls showFolder with the folder
// to show in the pane. Modeless, owned by owner, freed when closed.
void ShowFindWindow(QWidget* owner, const QByteArray& folder,
                    std::function<void(const QByteArray& folder)> showFolder);
