#pragma once

#include "DialogQuestions.h"
#include "FileOperationJob.h"
#include "FileOperationTypes.h"
#include "TFileOperationProgress.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// One file operation as the panes start it: the engine on its worker thread, its questions
// answered with dialogs over the progress window (over the parent window before it shows),
// and a progress window that appears only when the job runs longer than about half a
// second. A job that did not simply succeed ends with a summary in that window, which stays
// until the user closes it. Emits finished once on the GUI thread, then deletes itself.
// Cancel ends it within a second whatever the worker does: one stuck in a file system that
// does not answer is abandoned (see FileOperationJob). Destroying it earlier (with its parent
// window) abandons the job at once; nothing here ever waits for the worker.
//
// GUI thread. Starting costs a thread; nothing grows with the work on this thread.
class FileOperation : public QObject {
    Q_OBJECT
public:
    FileOperation(FileOperationRequest request, QWidget* parentWindow);
    ~FileOperation() override;

    FileOperationKind kind() const { return job_.kind(); }
    void cancel();
    // How long the job runs before the progress window shows (500 ms unless set).
    void setProgressDelay(int milliseconds);
    // The progress window once it shows, else null (the summary window too, which the
    // operation hands over to the user when it finishes).
    TFileOperationProgress* progressWindow() const { return window_; }
    DialogQuestions& questions() { return questions_; }

signals:
    void progressChanged(const FileOperationProgress& progress);
    void finished(const FileOperationResult& result);

private:
    void makeWindow();
    void showProgressWindow();
    void finish(const FileOperationResult& result);

    QPointer<QWidget> parentWindow_;
    DialogQuestions questions_;
    FileOperationJob job_; // asks questions_' worker side
    QTimer showTimer_;
    QPointer<TFileOperationProgress> window_;
};

// Starts a copy or move of sources into targetFolder, a delete for good or a trashing of
// sources (targetFolder unused). Returns the running operation, owned by parentWindow when
// given; connect to its finished signal.
FileOperation* StartFileOperation(FileOperationKind kind, const QList<QByteArray>& sources,
                                  const QByteArray& targetFolder, QWidget* parentWindow);
// Starts restoring items from the trash to where they were.
FileOperation* StartRestoreFromTrash(const QList<TrashedItem>& items, QWidget* parentWindow);
