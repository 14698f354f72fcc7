#pragma once

#include "FileOperationTypes.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of one running file operation: what it does ("Copying", ...), the item
// being worked on, "N of M items", the bytes, the percentage and the time left, and a Cancel
// button. Escape and the close box cancel too. It never closes itself: the owner closes it
// when the job has finished. GUI thread; no I/O.
class TFileOperationProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFileOperationProgress(FileOperationKind kind, QWidget* parent = nullptr);

    void showProgress(const FileOperationProgress& progress);

    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return bar_; }

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel* operation_ = nullptr;
    QLabel* item_ = nullptr;
    QLabel* items_ = nullptr;
    QLabel* bytes_ = nullptr;
    QLabel* timeLeft_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelling_ = false;
};
