/*
 * Creates the folders first and then points the environment at them, so that whatever reads the
 * variables later finds them in place.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

TestEnvironment::TestEnvironment() {
    // Going on without the folder would leave the test without its isolation, so the process stops
    // here.
    if (!dir_.isValid())
        std::abort();
    // A platform already chosen outside is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir root(dir_.path());
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    for (const QString& sub : {home(), configHome(), dataHome(), runtime,
                               root.filePath(QStringLiteral("cache"))})
        root.mkpath(sub);
    // The XDG rules want the runtime folder open to its owner alone (0700).
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", root.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}
