#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// Tells that an item cannot be moved to the Trash (its file system has none) and asks:
// Delete for good, Skip or Cancel, with "Apply to all". The caller confirms "Delete for good"
// a second time. Open it with open(); it emits answered once and closes itself. Escape and
// the close box answer Cancel. GUI thread; no I/O.
class TCannotTrashDialog : public QDialog {
    Q_OBJECT
public:
    TCannotTrashDialog(const CannotTrashQuestion& question, QWidget* parent = nullptr);

    QPushButton* deleteButton() const { return delete_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }
    QCheckBox* applyToAllBox() const { return applyToAll_; }

signals:
    void answered(const CannotTrashAnswer& answer);

protected:
    void reject() override;

private:
    void choose(CannotTrashAnswer::Action action);

    QPushButton* delete_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* applyToAll_ = nullptr;
    bool answered_ = false;
};
