/*
 * Finds convert on the search path and runs it to its end, blocking the caller, with its output
 * kept for the error text.
 */
#include "ImageMagick.h"

#include <QProcess>
#include <QStandardPaths>

QString ConvertProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("convert"));
}

bool RunConvert(const QStringList& arguments, QString* error) {
    QProcess process;
    // With both channels merged, readAll below also returns what convert wrote to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ConvertProgram(), arguments);
    // Waits up to two minutes; a program that could not start fails here too.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("convert %1 failed: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}
