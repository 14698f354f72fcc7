/*
 * Asks about and starts deletions, and starts restores. A verb returns once its work is started,
 * and whenFinished later passes the end on to the host. Two ways have an extra stage: deleting
 * trashed items runs a second operation for their info files, and restoring first has the records
 * read in the background. RunDelete hands trashed items to RunDeleteForGood, so each way asks
 * exactly one question; restoring asks none.
 */
#include "TrashedItems.h"
#include "VerbActions.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TFileOperationProgress.h" // FileOperation's QPointer needs the type

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("DeleteVerbs", text);
}

// The first item stands for all: delete is offered only when the items are all entries or all
// trashed, never for a mix or for none.
bool allTrashed(const VerbSubject& subject) {
    return subject.items.first().kind == VerbItem::Kind::Trashed;
}

// Blocks in the box's own event loop until it is answered. Any answer but Yes counts as no.
bool confirm(QWidget* owner, const QString& title, const QString& text, bool permanent) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    // Deleting for good cannot be undone: it takes a deliberate Yes.
    box.setDefaultButton(permanent ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool confirmTrash(QWidget* owner, const VerbSubject& subject) {
    const VerbItem& first = subject.items.first();
    QString text;
    if (subject.items.size() > 1)
        text = tr("Move these %1 items to the Trash?").arg(subject.items.size());
    else if (first.folder)
        text = tr("Move the folder \"%1\" and everything in it to the Trash?").arg(first.name);
    else
        text = tr("Move \"%1\" to the Trash?").arg(first.name);
    return confirm(owner, tr("Confirm Delete"), text, false);
}

bool confirmDeleteForGood(QWidget* owner, const VerbSubject& subject) {
    const VerbItem& first = subject.items.first();
    QString text;
    if (subject.items.size() > 1)
        text = tr("Delete these %1 items for good? They cannot be restored.")
                   .arg(subject.items.size());
    else if (first.folder)
        text = tr("Delete the folder \"%1\" and everything in it for good? It cannot be restored.")
                   .arg(first.name);
    else
        text = tr("Delete \"%1\" for good? It cannot be restored.").arg(first.name);
    return confirm(owner, tr("Confirm Delete for Good"), text, true);
}

// Copies the callback, so host need not outlive the call. With the operation as context, the
// connection ends together with it.
void whenFinished(FileOperation* operation, const VerbHost& host) {
    if (host.changed)
        QObject::connect(operation, &FileOperation::finished, operation,
                         [changed = host.changed] { changed(); });
}

// Trashed items go for good with their info files, each info file only once its item is gone.
void deleteTrashedForGood(const VerbSubject& subject, const VerbHost& host) {
    const QList<QByteArray> paths = subject.paths();
    QWidget* owner = host.owner;
    // First stage: the items alone. Which info files may follow is known only from this
    // operation's result.
    FileOperation* operation = StartFileOperation(FileOperationKind::Delete, paths, {}, owner);
    // The owner window may close while the items are being deleted. The QPointer is then null and
    // the second stage runs without a window; the plain owner pointer in the copied host would
    // dangle, so use owner in here.
    QObject::connect(
        operation, &FileOperation::finished, operation,
        [owner = QPointer<QWidget>(owner), host](const FileOperationResult& result) {
            // No item is gone, so every info file must stay. No second operation will report the
            // end, so the host is told here.
            if (result.done.isEmpty()) {
                if (host.changed)
                    host.changed();
                return;
            }
            QList<QByteArray> infos;
            for (const QByteArray& path : result.done) {
                const qsizetype slash = path.lastIndexOf('/');
                // "/t/files/a" splits into "/t/files" and "/a". Chopping the 5 letters of "files"
                // leaves "/t/", and adding "info", "/a" and ".trashinfo" gives
                // "/t/info/a.trashinfo".
                const QByteArray files = path.left(slash);
                // Without a "files" folder as parent, the chop below would cut into some other
                // name and point at an unrelated file.
                if (!files.endsWith("/files"))
                    continue;
                infos.append(files.chopped(5) + "info" + path.mid(slash) + ".trashinfo");
            }
            // The host hears of the end only after this second stage, so its view is brought up to
            // date once.
            whenFinished(StartFileOperation(FileOperationKind::Delete, infos, {}, owner), host);
        });
}

} // namespace

VerbResult RunDelete(const VerbSubject& subject, const VerbHost& host) {
    if (allTrashed(subject))
        return RunDeleteForGood(subject, host);
    if (!confirmTrash(host.owner, subject))
        return {};
    // No question about restoring is needed later: the host's view is refreshed whatever the
    // operation managed to move.
    whenFinished(StartFileOperation(FileOperationKind::Trash, subject.paths(), {}, host.owner),
                 host);
    return {};
}

VerbResult RunDeleteForGood(const VerbSubject& subject, const VerbHost& host) {
    if (!confirmDeleteForGood(host.owner, subject))
        return {};
    if (allTrashed(subject))
        deleteTrashedForGood(subject, host);
    else
        whenFinished(StartFileOperation(FileOperationKind::Delete, subject.paths(), {}, host.owner),
                     host);
    return {};
}

VerbResult RunRestore(const VerbSubject& subject, const VerbHost& host) {
    QWidget* owner = host.owner;
    // The context is the owner window when there is one: the restore is its work.
    QObject* context = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    // Returns at once, so the verb's result says only that the reading has begun. If context is
    // destroyed meanwhile, the callback is not run and nothing is restored.
    ReadTrashedItemsLater(
        subject.paths(), context,
        [owner = QPointer<QWidget>(owner), host](const QList<TrashedItem>& items,
                                                 const QList<QByteArray>& unreadable) {
            // One warning is shown however many records could not be read, and it names the first.
            // The readable items are restored once it is closed.
            if (!unreadable.isEmpty())
                QMessageBox::warning(
                    owner, tr("Restore"),
                    tr("The Trash keeps no record of where \"%1\" came from, so it "
                       "cannot be restored.")
                        .arg(QString::fromUtf8(
                            unreadable.first().mid(unreadable.first().lastIndexOf('/') + 1))));
            if (!items.isEmpty())
                whenFinished(StartRestoreFromTrash(items, owner), host);
        });
    return {};
}
