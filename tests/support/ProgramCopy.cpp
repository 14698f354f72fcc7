/*
 * Starts program_child from the test's own folder with its plan in the environment, and reads what
 * it prints. Both waitFor and finish take lines through readLine, which sorts ticks from the lines
 * kept and measures the gaps. Time is taken when a line is read, not when it was written.
 */
#include "ProgramCopy.h"

#include <QCoreApplication>
#include <QTest>

ProgramCopy::ProgramCopy(const QByteArray& plan, QProcessEnvironment environment, bool ticks) {
    environment.insert(QStringLiteral("PROGRAM_CHILD_PLAN"), QString::fromLatin1(plan));
    if (ticks)
        environment.insert(QStringLiteral("PROGRAM_CHILD_TICKS"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/program_child"),
                   QStringList());
}

ProgramCopy::~ProgramCopy() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

QByteArray ProgramCopy::readLine() {
    // Callers ask canReadLine first, so the last byte cut off here is the newline.
    const QByteArray line = process_.readLine().chopped(1);
    // Every line measures the gap, but only a tick restarts it: ticks read at 0 and 100 ms with
    // another line at 60 give 60, then 100.
    if (sinceTick_.isValid())
        longestSilence_ = qMax(longestSilence_, sinceTick_.elapsed());
    if (line == "tick") {
        if (shown_)
            sinceTick_.start();
        return line;
    }
    shown_ = shown_ || line.startsWith("window ");
    lines_ << line;
    return line;
}

bool ProgramCopy::waitFor(const QByteArray& prefix) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        while (process_.canReadLine())
            if (const QByteArray line = readLine(); line != "tick" && line.startsWith(prefix))
                return true;
        if (process_.state() == QProcess::NotRunning || waited.elapsed() > kPatience)
            return false;
        QTest::qWait(20);
    }
}

int ProgramCopy::finish() {
    if (!process_.waitForFinished(kPatience)) {
        process_.kill();
        process_.waitForFinished();
        return -1;
    }
    while (process_.canReadLine())
        readLine();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

bool ProgramCopy::ended() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces or ')' itself, so the state letter is looked for
    // after the last one: "42 (a) b) Z 1" gives "Z".
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}
