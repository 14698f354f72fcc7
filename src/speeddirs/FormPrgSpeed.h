#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class SpeedDirHost;

// The speed directory editor: binds the folders the two panes show to one of the five slots
// and names the slot's button. A new dialog at each opening, shown modally; Escape does not
// close it, Enter is OK.
class TFormPrgSpeed : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrgSpeed(SpeedDirHost& host, QWidget* parent = nullptr);

    // Handlers.
    void FormActivate();
    void ButtOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SpeedDirHost& host_;
    bool activated_ = false;
    QCheckBox* DirName1;
    QCheckBox* DirName2;
    QLineEdit* EditButtonName;
    QComboBox* ComboBox1;
    QPushButton* ButtOK;
    QPushButton* ButtCancel;
};
