#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers a job's questions with the dialogs of the program (conflict, error, cannot-trash
// with its second confirmation). The job's worker asks through workerSide(), which blocks it;
// the dialogs open on the GUI thread with open(), never a nested event loop, and their answer
// is handed back through a condition variable.
//
// The worker's side is shared, not owned: a job abandoned while its worker is stuck in the
// kernel may ask when the call returns, long after this object is gone, and is answered
// Cancel without a dialog. Nothing here waits on the worker: the GUI thread takes the lock it
// shares with it only while the worker posts a question.
//
// Lives on the GUI thread.
class DialogQuestions : public QObject {
    Q_OBJECT
public:
    explicit DialogQuestions(QWidget* parentWindow, QObject* parent = nullptr);
    // Abandons, and closes the dialog open now.
    ~DialogQuestions() override;

    // What the job's worker asks. Any thread but the GUI thread.
    std::shared_ptr<FileOperationQuestions> workerSide() const;
    // The window the dialogs open over (the progress window once it shows); a dialog open now
    // moves over it. GUI thread.
    void setParentWindow(QWidget* window);
    // The question dialog open now, or null. GUI thread.
    QDialog* currentDialog() const { return dialog_; }
    // Any thread: answers Cancel to the question waiting and to every later one, and closes
    // the dialog.
    void abandon();

signals:
    // A question dialog has just opened. GUI thread.
    void dialogShown(QDialog* dialog);

private:
    class WorkerSide;
    template <class Answer> using Done = std::function<void(const Answer&)>;

    // GUI thread: each opens the dialog of a question and hands its answer to done.
    void showConflict(const ConflictQuestion& question, const Done<ConflictAnswer>& done);
    void showError(const ErrorQuestion& question, const Done<ErrorAnswer>& done);
    void showCannotTrash(const CannotTrashQuestion& question, const Done<CannotTrashAnswer>& done);
    void show(QDialog* dialog);
    void closeDialog();
    void confirmDeleteForGood(const CannotTrashQuestion& question, const CannotTrashAnswer& answer,
                              const Done<CannotTrashAnswer>& done);

    QPointer<QWidget> parentWindow_;
    QPointer<QDialog> dialog_;
    std::shared_ptr<WorkerSide> side_;
};
