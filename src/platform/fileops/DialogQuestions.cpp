/*
 * Turns a blocking question from a worker thread into a dialog on the GUI thread. ask() posts a
 * call to the asker and then sleeps on a Waiter, which is set by the dialog's answer or by
 * abandon() or detach(), whichever comes first. The mutex of WorkerSide covers the asker's
 * pointer, the abandoned flag and the cancel hook, but is not held during the sleep, so the GUI
 * thread can always get in to cancel. There is one cancel hook, so one question waits at a time.
 */
#include "DialogQuestions.h"

#include "FileOperationTexts.h"
#include "TCannotTrashDialog.h"
#include "TConflictDialog.h"
#include "TErrorDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// One answer handed from the GUI thread to the waiting worker; the first one given counts.
template <class Answer> class Waiter {
public:
    // Later answers are ignored: after abandon() has set Cancel, the answer that closing the
    // dialog may produce changes nothing.
    void set(const Answer& answer) {
        std::lock_guard lock(mutex_);
        if (!answer_)
            answer_ = answer;
        ready_.notify_all();
    }
    bool isSet() {
        std::lock_guard lock(mutex_);
        return answer_.has_value();
    }
    Answer wait() {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so an answer set before the worker gets here is
        // not missed.
        ready_.wait(lock, [this] { return answer_.has_value(); });
        return *answer_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<Answer> answer_;
};

} // namespace

// The worker's end. Its lock guards the asker's pointer: a question is posted under it, so the
// asker cannot go between the look and the post, and Qt drops a call posted to an object that
// is destroyed before it runs.
class DialogQuestions::WorkerSide : public FileOperationQuestions {
public:
    explicit WorkerSide(DialogQuestions* asker)
        : asker_(asker) {}

    ConflictAnswer askConflict(const ConflictQuestion& question) override {
        // The question is captured by value, because an abandon can let the worker return while
        // the posted call is still queued.
        return ask<ConflictAnswer>(
            {ConflictAnswer::Cancel, false},
            [question](DialogQuestions* asker, const Done<ConflictAnswer>& done) {
                asker->showConflict(question, done);
            });
    }
    ErrorAnswer askError(const ErrorQuestion& question) override {
        return ask<ErrorAnswer>(ErrorAnswer::Cancel,
                                [question](DialogQuestions* asker, const Done<ErrorAnswer>& done) {
                                    asker->showError(question, done);
                                });
    }
    CannotTrashAnswer askCannotTrash(const CannotTrashQuestion& question) override {
        return ask<CannotTrashAnswer>(
            {CannotTrashAnswer::Cancel, false},
            [question](DialogQuestions* asker, const Done<CannotTrashAnswer>& done) {
                asker->showCannotTrash(question, done);
            });
    }

    void abandon() override {
        DialogQuestions* asker = nullptr;
        {
            std::lock_guard lock(mutex_);
            // The flag turns away later questions and the hook frees the waiting one, both before
            // the dialog is closed.
            abandoned_ = true;
            if (cancelWaiting_)
                cancelWaiting_();
            if (asker_ && QThread::currentThread() != asker_->thread()) {
                // The dialog belongs to the GUI thread: close it there.
                QMetaObject::invokeMethod(asker_, &DialogQuestions::closeDialog,
                                          Qt::QueuedConnection);
                return;
            }
            // On the GUI thread the dialog is closed after the lock is released, since closing
            // runs slots and one that came back to abandon() would lock the same mutex twice.
            asker = asker_;
        }
        if (asker)
            asker->closeDialog();
    }

    // The asker is going (GUI thread): every question from now on is answered Cancel.
    void detach() {
        std::lock_guard lock(mutex_);
        asker_ = nullptr;
        abandoned_ = true;
        if (cancelWaiting_)
            cancelWaiting_();
    }

private:
    template <class Answer>
    Answer ask(const Answer& cancelAnswer,
               const std::function<void(DialogQuestions*, const Done<Answer>&)>& show) {
        // Shared by this call, the cancel hook and the dialog's slot, so an answer that comes
        // after the worker has gone on still has somewhere to land.
        auto waiter = std::make_shared<Waiter<Answer>>();
        {
            std::lock_guard lock(mutex_);
            if (abandoned_ || !asker_)
                return cancelAnswer;
            Q_ASSERT(QThread::currentThread() != asker_->thread()); // would wait for itself
            cancelWaiting_ = [waiter, cancelAnswer] {
                waiter->set(cancelAnswer);
            };
            DialogQuestions* asker = asker_;
            QMetaObject::invokeMethod(
                asker,
                [asker, waiter, show] {
                    // A question cancelled while its call was queued opens no dialog.
                    if (!waiter->isSet())
                        show(asker, [waiter](const Answer& answer) { waiter->set(answer); });
                },
                Qt::QueuedConnection);
        }
        // Waits without mutex_, which abandon() and detach() must take to deliver Cancel.
        const Answer answer = waiter->wait();
        std::lock_guard lock(mutex_);
        cancelWaiting_ = nullptr;
        return answer;
    }

    std::mutex mutex_;
    DialogQuestions* asker_; // null once it is gone
    bool abandoned_ = false;
    std::function<void()> cancelWaiting_; // answers the waiting question with Cancel
};

DialogQuestions::DialogQuestions(QWidget* parentWindow, QObject* parent)
    : QObject(parent)
    , parentWindow_(parentWindow)
    , side_(std::make_shared<WorkerSide>(this)) {}

DialogQuestions::~DialogQuestions() {
    // Comes first so that the worker gets its Cancel here and does not depend on a dialog that is
    // about to be deleted.
    side_->detach();
    delete dialog_.data();
}

std::shared_ptr<FileOperationQuestions> DialogQuestions::workerSide() const {
    return side_;
}

void DialogQuestions::setParentWindow(QWidget* window) {
    parentWindow_ = window;
    // A question already open moves over the new window, so that the window never hides it.
    if (!dialog_ || !window || !dialog_->isVisible() || dialog_->parentWidget() == window)
        return;
    // Passing the present flags keeps the dialog a window of its own; setParent() without them
    // would embed it in the new parent.
    dialog_->setParent(window, dialog_->windowFlags()); // hides it
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void DialogQuestions::abandon() {
    side_->abandon();
}

// Reached only through abandon(), when a waiting question already has its Cancel.
void DialogQuestions::closeDialog() {
    if (dialog_)
        dialog_->reject();
}

// The dialog deletes itself once closed, and dialog_ then turns null by itself. dialog_ is set
// before the signal, so slots of dialogShown() find it through currentDialog().
void DialogQuestions::show(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
    emit dialogShown(dialog);
}

void DialogQuestions::showConflict(const ConflictQuestion& question,
                                   const Done<ConflictAnswer>& done) {
    auto* dialog = new TConflictDialog(question, parentWindow_);
    connect(dialog, &TConflictDialog::answered, dialog, done);
    show(dialog);
}

void DialogQuestions::showError(const ErrorQuestion& question, const Done<ErrorAnswer>& done) {
    auto* dialog = new TErrorDialog(question, parentWindow_);
    connect(dialog, &TErrorDialog::answered, dialog, [done](ErrorAnswer answer) { done(answer); });
    show(dialog);
}

void DialogQuestions::showCannotTrash(const CannotTrashQuestion& question,
                                      const Done<CannotTrashAnswer>& done) {
    auto* dialog = new TCannotTrashDialog(question, parentWindow_);
    // Deleting for good is the one answer held back: the worker stays blocked while the second box
    // is open. The question is copied because that box still needs its path.
    connect(dialog, &TCannotTrashDialog::answered, this,
            [this, question, done](const CannotTrashAnswer& answer) {
                if (answer.action == CannotTrashAnswer::DeleteForGood)
                    confirmDeleteForGood(question, answer, done);
                else
                    done(answer);
            });
    show(dialog);
}

// The worker's answer now depends on this box alone: confirming passes the first dialog's answer
// on unchanged, forAll included.
void DialogQuestions::confirmDeleteForGood(const CannotTrashQuestion& question,
                                           const CannotTrashAnswer& answer,
                                           const Done<CannotTrashAnswer>& done) {
    const QString name = DisplayName(question.path);
    const QString text =
        answer.forAll
            ? tr("Delete \u201c%1\u201d and every further item that cannot be moved to the "
                 "Trash for good? They cannot be restored.")
                  .arg(name)
            : tr("Delete \u201c%1\u201d for good? It cannot be restored.").arg(name);
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::NoButton, parentWindow_);
    box->setObjectName(QStringLiteral("ConfirmDeleteForGood"));
    // A file name may look like markup; as plain text it shows exactly as it is spelled.
    box->setTextFormat(Qt::PlainText);
    QPushButton* confirm = box->addButton(tr("&Delete for good"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("DeleteForGood"));
    confirm->setAccessibleName(tr("Delete for good"));
    QPushButton* keep = box->addButton(tr("&Keep it"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("Keep"));
    keep->setAccessibleName(tr("Keep the item"));
    // Enter on the freshly opened box and Escape both keep the item, so deleting takes a
    // deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Custom buttons give the result code no fixed meaning, so the clicked button itself is
    // compared. A box closed without a click counts as declined.
    connect(box, &QMessageBox::finished, box, [box, confirm, answer, done] {
        // Declining keeps the item and asks again for the next one.
        done(box->clickedButton() == confirm ? answer
                                             : CannotTrashAnswer{CannotTrashAnswer::Skip, false});
    });
    // Makes this box the current dialog in place of the first, so that abandon() and
    // setParentWindow() act on it.
    show(box);
}
