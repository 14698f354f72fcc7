#pragma once

#include <QApplication>

// The application object. Every event passes through notify(), which is the last line of
// defence: an exception that leaves any event handler ends in the error box here rather than
// unwinding into the event loop.
class TApplication : public QApplication {
    Q_OBJECT
public:
    // The title names the program on its message boxes and the taskbar.
    TApplication(int& argc, char** argv, const QString& title);

    bool notify(QObject* receiver, QEvent* event) override;
};
