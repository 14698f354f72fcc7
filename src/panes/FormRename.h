#pragma once

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TPTShellList;
class TPTShellTree;

// What the rename command remembers for the whole run: the folder of the file being renamed
// (ending in one "/") and the file's full path, both as raw bytes.
struct RenameState {
    QByteArray RenamePrefix;
    QByteArray RenameSource;
};

// Renames the file selected first in the pane's list through the rename dialog. Does nothing
// when the pane shows no file-system folder, nothing is selected, or the item is a folder.
void StartRename(const TPTShellTree& tree, const TPTShellList& list, RenameState& state,
                 QWidget* parent);

// The rename dialog: the file's name to edit; OK renames it inside its folder, never
// replacing another file or folder.
class TFormRename : public QDialog {
    Q_OBJECT
public:
    TFormRename(const RenameState& state, QWidget* parent = nullptr);

    // Handlers.
    void FormActivate();
    void ButtOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tell(const QString& message);

    const RenameState& state_;
    QString shownName_; // the name as first shown, decoded for display
    bool activated_ = false;
    QLabel* Label2;
    QLineEdit* EditName;
    QPushButton* ButtOK;
    QPushButton* ButtCancel;
};
