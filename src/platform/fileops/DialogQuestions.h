#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>

// Answers a job's questions with the dialogs of the program (conflict, error, cannot-trash
// with its second confirmation). The ask calls run on the job's worker thread and block it;
// the dialogs open on the GUI thread with open(), never a nested event loop, and their
// answer is handed back through a condition variable.
//
// Lives on the GUI thread and must outlive the job that asks it.
class DialogQuestions : public QObject, public FileOperationQuestions {
    Q_OBJECT
public:
    explicit DialogQuestions(QWidget* parentWindow, QObject* parent = nullptr);
    ~DialogQuestions() override;

    // The window the dialogs open over (the progress window once it shows); a dialog open now
    // moves over it. GUI thread.
    void setParentWindow(QWidget* window);
    // The question dialog open now, or null. GUI thread.
    QDialog* currentDialog() const { return dialog_; }

    // Worker thread; block until answered.
    ConflictAnswer askConflict(const ConflictQuestion& question) override;
    ErrorAnswer askError(const ErrorQuestion& question) override;
    CannotTrashAnswer askCannotTrash(const CannotTrashQuestion& question) override;
    // Any thread: answers Cancel at once and closes the dialog.
    void abandon() override;

signals:
    // A question dialog has just opened. GUI thread.
    void dialogShown(QDialog* dialog);

private:
    // Shows the dialog that make() builds and waits for the answer it hands to its argument.
    template <class Answer>
    Answer ask(const Answer& cancelAnswer,
               const std::function<QDialog*(const std::function<void(const Answer&)>&)>& make);
    void show(QDialog* dialog);
    void confirmDeleteForGood(const CannotTrashQuestion& question, const CannotTrashAnswer& answer,
                              const std::function<void(const CannotTrashAnswer&)>& done);

    QPointer<QWidget> parentWindow_;
    QPointer<QDialog> dialog_;
    std::atomic<bool> abandoned_{false};
    std::mutex mutex_;
    std::function<void()> cancelWaiting_; // answers the waiting question with Cancel
};
