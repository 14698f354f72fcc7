#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks what to do with an item whose name is taken in the target folder: Replace (Merge for
// two folders), Keep both, Skip or Cancel, with "Apply to all"; for a file also Replace
// older only and Rename, which opens a field for the new name and answers once the name
// typed there is one a folder can hold (whether it is taken the job finds out, and asks
// again with the question's nameProblem). Shows the names, sizes and dates of both. Open it
// with open(); it emits answered once and closes itself. Escape and the close box answer
// Cancel. GUI thread; no I/O.
class TConflictDialog : public QDialog {
    Q_OBJECT
public:
    TConflictDialog(const ConflictQuestion& question, QWidget* parent = nullptr);

    QPushButton* replaceButton() const { return replace_; }
    QPushButton* keepBothButton() const { return keepBoth_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* replaceOlderButton() const { return replaceOlder_; }
    QPushButton* renameButton() const { return rename_; }
    QLineEdit* nameField() const { return nameField_; }
    QCheckBox* applyToAllBox() const { return applyToAll_; }

signals:
    void answered(const ConflictAnswer& answer);

protected:
    void reject() override;

private:
    void choose(ConflictAnswer::Action action, const QByteArray& name = {});
    // The first press opens the name field; the next one (or Enter there) answers.
    void rename();
    void openNameField(const QByteArray& name, const QString& problem);

    QPushButton* replace_ = nullptr;
    QPushButton* keepBoth_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* replaceOlder_ = nullptr;
    QPushButton* rename_ = nullptr;
    QCheckBox* applyToAll_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameProblem_ = nullptr;
    QByteArray sourceName_;
    // The name the field was filled with, as bytes and as shown: left as shown, a name that
    // is not UTF-8 keeps its bytes.
    QByteArray filledName_;
    QString filledText_;
    bool answered_ = false;
};
