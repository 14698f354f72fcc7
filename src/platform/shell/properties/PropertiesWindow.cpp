/*
 * Checks which items still exist and opens their properties window without letting a slow file
 * system hold up the GUI thread. ShowPropertiesWindow has readFacts run elsewhere and waits
 * briefly for it. After that, the late result and the deadline timer compete, and the shared
 * settled flag lets only the first of them act.
 */
#include "PropertiesWindow.h"

#include "PropertiesDialog.h"
#include "platform/application/ErrorBox.h"
#include "platform/process/DetachedWork.h"
#include "platform/shell/MountProbes.h"

#include <QApplication>
#include <QPointer>
#include <sys/stat.h>

namespace {

struct Facts {
    QList<QByteArray> present;
    ItemDetails details; // of the one item, when there is one
};

Facts readFacts(const QList<QByteArray>& paths) {
    Facts facts;
    // Items gone since they were chosen are skipped without a message.
    for (const QByteArray& path : paths) {
        // lstat looks at the link itself, so a broken link counts as present.
        struct stat st;
        if (!path.isEmpty() && ::lstat(path.constData(), &st) == 0)
            facts.present.append(path);
    }
    // Counted after the missing items are dropped: three chosen with one left gives the full
    // single-item window.
    if (facts.present.size() == 1)
        facts.details = ReadItemDetails(facts.present.first());
    return facts;
}

void openWindow(QWidget* owner, const Facts& facts) {
    if (facts.present.isEmpty())
        return;
    auto* dialog = new PropertiesDialog(facts.present, facts.details, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

void ShowPropertiesWindow(QWidget* owner, const QList<QByteArray>& paths) {
    if (paths.isEmpty())
        return;
    const QPointer<QWidget> guard(owner);
    // A null guard alone cannot tell an owner destroyed meanwhile from none given. The first must
    // suppress the window, the second must not.
    const bool owned = owner != nullptr;
    auto settled = std::make_shared<bool>(false); // GUI thread only
    const std::optional<Facts> facts =
        CallBriefly<Facts>([paths] { return readFacts(paths); }, kBriefWaitMs,
                           [guard, owned, settled](const Facts& late) {
                               if (!std::exchange(*settled, true) && (guard || !owned))
                                   openWindow(guard, late);
                           });
    if (facts) {
        *settled = true;
        openWindow(owner, *facts);
        return;
    }
    // Several items get no deadline message; their window just opens whenever the facts arrive.
    if (paths.size() != 1)
        return;
    QObject* context = owner ? static_cast<QObject*>(owner) : qApp;
    // With the owner as context, the timer is dropped if the owner is destroyed first.
    QTimer::singleShot(kMountDeadlineMs, context, [settled, path = paths.first()] {
        if (std::exchange(*settled, true))
            return;
        ShowErrorBox(QApplication::translate("PropertiesWindow",
                                             "The properties of \"%1\" cannot be read: its "
                                             "file system does not answer")
                         .arg(ShownText(path.mid(path.lastIndexOf('/') + 1))));
    });
}
