#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in a terminal) into a queued Qt
// signal on the thread that owns this object, so the program can close its main window the
// normal way instead of dying with unsaved settings.
//
// One process-wide instance, made on first use on the GUI thread and owned by the
// application object. The signal handlers only write to a self-pipe, which is safe in a
// signal handler. The previous dispositions are restored when the instance is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static TerminationSignals& instance();
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    explicit TerminationSignals(QObject* parent);
    void readPendingSignals();

    QSocketNotifier* notifier_ = nullptr;
};
