#pragma once

#include "FileOperationTypes.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The progress window of one running file operation: what it does ("Copying", ...), where it
// puts things ("To: /path"), the item being worked on, "N of M items", the bytes, the speed,
// the percentage and the time left, and a Cancel button. Escape and the close box cancel too.
// It never closes itself while the job runs: the owner closes it when the job has finished.
//
// A job that did not simply succeed (cancelled, items skipped or failed, one done in part)
// ends with a summary in the same window, which stays until the user closes it (Close, Enter
// or Escape): what was done, what was skipped and why, what was not reached.
// GUI thread; no I/O.
class TFileOperationProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFileOperationProgress(FileOperationKind kind, QWidget* parent = nullptr);

    // Shown under the operation; empty hides it.
    void setDestination(const QByteArray& folder);
    void showProgress(const FileOperationProgress& progress);
    void showSummary(const FileOperationResult& result);
    bool showsSummary() const { return summary_; }

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* closeButton() const { return close_; }
    QProgressBar* progressBar() const { return bar_; }
    // The summary's list: item, and what happened to it.
    QTreeWidget* summaryList() const { return list_; }

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    void showSpeed(const FileOperationProgress& progress);

    QLabel* operation_ = nullptr;
    QLabel* destination_ = nullptr;
    QLabel* item_ = nullptr;
    QLabel* items_ = nullptr;
    QLabel* bytes_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* timeLeft_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* summaryText_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* close_ = nullptr;
    bool cancelling_ = false;
    bool summary_ = false;
    // (elapsed ms, bytes done) about every half second over the last few seconds: the speed
    // follows what the job does now, not its average.
    QList<QPair<qint64, qint64>> samples_;
};
