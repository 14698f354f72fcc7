#pragma once

#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG folders of the test process into a fresh temporary folder, so that
// no test ever reads or writes the real home folder of the machine. Make it before the
// application object, and keep it alive for the whole run.
class TestEnvironment {
public:
    TestEnvironment();

    QString root() const { return dir_.path(); }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
    QString configHome() const { return dir_.filePath(QStringLiteral("config")); }
    QString dataHome() const { return dir_.filePath(QStringLiteral("data")); }

private:
    QTemporaryDir dir_;
};

// Runs a QtTest object under the program's application object inside a TestEnvironment.
#define DYRAFOLD_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char** argv) {                                                              \
        TestEnvironment environment;                                                               \
        TApplication application(argc, argv, "Dyrafold");                                                    \
        InstallFallbackIconTheme();                                                                \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
