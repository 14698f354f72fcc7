#include "PropertiesWindow.h"

#include "PropertiesDialog.h"

#include <sys/stat.h>

void ShowPropertiesWindow(QWidget* owner, const QList<QByteArray>& paths) {
    // Items gone since they were chosen are skipped without a message.
    QList<QByteArray> present;
    for (const QByteArray& path : paths) {
        struct stat st;
        if (!path.isEmpty() && ::lstat(path.constData(), &st) == 0)
            present.append(path);
    }
    if (present.isEmpty())
        return;
    auto* dialog = new PropertiesDialog(present, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
