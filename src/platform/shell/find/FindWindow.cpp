#include "FindWindow.h"

#include "FindDialog.h"

void ShowFindWindow(QWidget* owner, const QByteArray& folder,
                    std::function<void(const QByteArray& folder)> showFolder) {
    if (folder.isEmpty())
        return; // a virtual folder: nothing on disk to search
    auto* dialog = new FindDialog(folder, std::move(showFolder), owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
