#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// Asks what to do with an item whose name is taken in the target folder: Replace (Merge for
// two folders), Keep both, Skip or Cancel, with "Apply to all". Shows the names, sizes and
// dates of both. Open it with open(); it emits answered once and closes itself. Escape and
// the close box answer Cancel. GUI thread; no I/O.
class TConflictDialog : public QDialog {
    Q_OBJECT
public:
    TConflictDialog(const ConflictQuestion& question, QWidget* parent = nullptr);

    QPushButton* replaceButton() const { return replace_; }
    QPushButton* keepBothButton() const { return keepBoth_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }
    QCheckBox* applyToAllBox() const { return applyToAll_; }

signals:
    void answered(const ConflictAnswer& answer);

protected:
    void reject() override;

private:
    void choose(ConflictAnswer::Action action);

    QPushButton* replace_ = nullptr;
    QPushButton* keepBoth_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* applyToAll_ = nullptr;
    bool answered_ = false;
};
