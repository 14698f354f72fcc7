#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>

// One running copy of the whole program (tests/app/program_child: its real start-up, event
// loop and end) and the lines it says. With ticks, its GUI thread says "tick" every 100 ms
// from the window's showing on, and the longest silence between them is kept: an event-loop
// probe of the copy.
class ProgramCopy {
public:
    // How long any wait for a copy lasts at most: only so that a copy that hangs cannot hang
    // the test (a copy starts slowly under the sanitizers).
    static constexpr int kPatience = 60000;

    explicit ProgramCopy(const QByteArray& plan,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                         bool ticks = false);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    qint64 pid() const { return process_.processId(); }
    // Waits for a line that starts with prefix; false when the copy ended first, or after
    // kPatience. Keeps the test's event loop going meanwhile.
    bool waitFor(const QByteArray& prefix);
    // The exit code once the copy has ended; -1 when it had to be killed or crashed.
    int finish();
    // Whether the copy's GUI thread, its first, is gone: a thread waiting in the kernel keeps
    // the rest of the process (and so its exit code) until its call returns.
    bool ended() const;
    // The lines said so far but the ticks.
    const QList<QByteArray>& lines() const { return lines_; }
    // With ticks: the longest the copy's GUI thread went without a tick, from its window's
    // showing up to the last line read.
    qint64 longestSilence() const { return longestSilence_; }

private:
    QByteArray readLine();

    QProcess process_;
    QList<QByteArray> lines_;
    bool shown_ = false;
    QElapsedTimer sinceTick_; // invalid until the first tick after the window showed
    qint64 longestSilence_ = 0;
};
