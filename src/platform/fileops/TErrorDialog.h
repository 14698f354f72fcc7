#pragma once

#include "FileOperationQuestions.h"

#include <QDialog>

class QPushButton;

// Tells what failed, on which item, with the system's text, and asks Retry, Skip, Skip all
// or Cancel (Retry is left out where trying again cannot help). Open it with open(); it
// emits answered once and closes itself. Escape and the close box answer Cancel. GUI thread.
class TErrorDialog : public QDialog {
    Q_OBJECT
public:
    TErrorDialog(const ErrorQuestion& question, QWidget* parent = nullptr);

    QPushButton* retryButton() const { return retry_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* skipAllButton() const { return skipAll_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void answered(ErrorAnswer answer);

protected:
    void reject() override;

private:
    void choose(ErrorAnswer answer);

    QPushButton* retry_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* skipAll_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool answered_ = false;
};
