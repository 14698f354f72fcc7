#pragma once

#include <QObject>

class QWidget;

// Ends the program on a termination signal (a logout, a kill, Ctrl+C; see TerminationSignals)
// the way a user would by hand, however many boxes stand open: each open box and dialog is
// answered as its Escape key answers it (Cancel, No, or a box's only button), so that the code
// waiting on it runs on, and the main window is then closed as its close box closes it. A box
// that opens from then on (an error met while cancelling, closing) is answered as it shows.
//
// Owned by the main window; GUI thread.
class TerminationClose : public QObject {
    Q_OBJECT
public:
    explicit TerminationClose(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeEverything();

    QWidget* window_;
    bool requested_ = false;
    bool windowClosed_ = false;
};
