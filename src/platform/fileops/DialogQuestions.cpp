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
#include <optional>

namespace {

// One answer handed from the GUI thread to the waiting worker; the first one given counts.
template <class Answer> class Waiter {
public:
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
        ready_.wait(lock, [this] { return answer_.has_value(); });
        return *answer_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<Answer> answer_;
};

} // namespace

DialogQuestions::DialogQuestions(QWidget* parentWindow, QObject* parent)
    : QObject(parent)
    , parentWindow_(parentWindow) {}

DialogQuestions::~DialogQuestions() {
    abandon();
    delete dialog_.data();
}

void DialogQuestions::setParentWindow(QWidget* window) {
    parentWindow_ = window;
    // A question already open moves over the new window, so that the window never hides it.
    if (!dialog_ || !window || !dialog_->isVisible() || dialog_->parentWidget() == window)
        return;
    dialog_->setParent(window, dialog_->windowFlags()); // hides it
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

template <class Answer>
Answer DialogQuestions::ask(
    const Answer& cancelAnswer,
    const std::function<QDialog*(const std::function<void(const Answer&)>&)>& make) {
    Q_ASSERT(QThread::currentThread() != thread()); // would wait for itself
    if (abandoned_)
        return cancelAnswer;
    auto waiter = std::make_shared<Waiter<Answer>>();
    {
        std::lock_guard lock(mutex_);
        cancelWaiting_ = [waiter, cancelAnswer] {
            waiter->set(cancelAnswer);
        };
    }
    if (abandoned_) // abandon() may have run just before cancelWaiting_ was set
        waiter->set(cancelAnswer);
    QMetaObject::invokeMethod(
        this,
        [this, waiter, make] {
            if (waiter->isSet())
                return;
            show(make([waiter](const Answer& answer) { waiter->set(answer); }));
        },
        Qt::QueuedConnection);
    const Answer answer = waiter->wait();
    std::lock_guard lock(mutex_);
    cancelWaiting_ = nullptr;
    return answer;
}

void DialogQuestions::show(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
    emit dialogShown(dialog);
}

ConflictAnswer DialogQuestions::askConflict(const ConflictQuestion& question) {
    return ask<ConflictAnswer>({ConflictAnswer::Cancel, false}, [this, question](auto done) {
        auto* dialog = new TConflictDialog(question, parentWindow_);
        connect(dialog, &TConflictDialog::answered, dialog, done);
        return dialog;
    });
}

ErrorAnswer DialogQuestions::askError(const ErrorQuestion& question) {
    return ask<ErrorAnswer>(ErrorAnswer::Cancel, [this, question](auto done) {
        auto* dialog = new TErrorDialog(question, parentWindow_);
        connect(dialog, &TErrorDialog::answered, dialog,
                [done](ErrorAnswer answer) { done(answer); });
        return dialog;
    });
}

CannotTrashAnswer DialogQuestions::askCannotTrash(const CannotTrashQuestion& question) {
    return ask<CannotTrashAnswer>({CannotTrashAnswer::Cancel, false}, [this, question](auto done) {
        auto* dialog = new TCannotTrashDialog(question, parentWindow_);
        connect(dialog, &TCannotTrashDialog::answered, this,
                [this, question, done](const CannotTrashAnswer& answer) {
                    if (answer.action == CannotTrashAnswer::DeleteForGood)
                        confirmDeleteForGood(question, answer, done);
                    else
                        done(answer);
                });
        return dialog;
    });
}

void DialogQuestions::confirmDeleteForGood(
    const CannotTrashQuestion& question, const CannotTrashAnswer& answer,
    const std::function<void(const CannotTrashAnswer&)>& done) {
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
    box->setTextFormat(Qt::PlainText);
    QPushButton* confirm = box->addButton(tr("&Delete for good"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("DeleteForGood"));
    confirm->setAccessibleName(tr("Delete for good"));
    QPushButton* keep = box->addButton(tr("&Keep it"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("Keep"));
    keep->setAccessibleName(tr("Keep the item"));
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, box, [box, confirm, answer, done] {
        // Declining keeps the item and asks again for the next one.
        done(box->clickedButton() == confirm ? answer
                                             : CannotTrashAnswer{CannotTrashAnswer::Skip, false});
    });
    show(box);
}

void DialogQuestions::abandon() {
    abandoned_ = true;
    {
        std::lock_guard lock(mutex_);
        if (cancelWaiting_)
            cancelWaiting_();
    }
    // The dialog belongs to the GUI thread: close it there.
    QMetaObject::invokeMethod(this, [this] {
        if (dialog_)
            dialog_->reject();
    });
}
