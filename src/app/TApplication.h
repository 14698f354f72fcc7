#pragma once

#include <QApplication>

// The application object. Every event passes through notify(), which is the last line of
// defence: an exception that leaves any event handler ends in the error box here rather than
// unwinding into the event loop.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
