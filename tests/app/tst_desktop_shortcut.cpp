// The hidden switch: only "Ocelot407" as the very first argument writes the launcher, into
// the XDG desktop folder, and the launcher is one that desktops accept and that starts
// exactly the program's path, whatever characters that path holds.

#include "TestEnvironment.h"
#include "app/DesktopShortcut.h"
#include "app/FormMain.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <glib.h>

namespace {

// Checks when the launcher file is written, where it lands and which program it starts. The tests
// either run a TFormMain through FormCreate with an argument list or call CreateDesktopShortcut
// and CreateShortcutFile directly, then read the result back from disk. startedProgram turns a
// launcher into the path a desktop would run, so the comparisons are about that path and not about
// one way of quoting it. The tests share one home folder, and some redirect or remove its desktop
// folder, so init has to restore the default state before each of them.
QString launcherIn(const QString& folder) {
    return folder + QStringLiteral("/Dyrafold Orbelline.desktop");
}

// The program a desktop would start for the launcher: the key file's Exec string, its field
// code escapes undone, split as a shell would.
QString startedProgram(const QString& launcherFile) {
    GKeyFile* keys = g_key_file_new();
    // Stays empty when the file does not load or the command does not split, so a comparison with
    // a real path then fails.
    QString program;
    if (g_key_file_load_from_file(keys, QFile::encodeName(launcherFile).constData(),
                                  G_KEY_FILE_NONE, nullptr)) {
        // The layers come off in the reverse order of writing: key file escapes here, then %%,
        // then shell quoting. A quoted "/tmp/back\\\\slash/50%%/x" in the file has two backslashes
        // after this call, 50% after the replacement and one backslash after the split. A missing
        // Exec gives null, which becomes an empty string that the split refuses.
        gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        const QByteArray expanded = QByteArray(exec).replace("%%", "%");
        gchar** argv = nullptr;
        if (g_shell_parse_argv(expanded.constData(), nullptr, &argv, nullptr)) {
            // An unquoted space in the path would end the first word early, and the comparison
            // would show the shortened path.
            program = QString::fromUtf8(argv[0]);
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_key_file_free(keys);
    return program;
}

} // namespace

class DesktopShortcutTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The folder must exist, for CreateDesktopShortcut does not make it, and
        // anUnwritableDesktopIsSilent removes it.
        QDir(QDir::homePath()).mkpath(QStringLiteral("Desktop"));
        QFile::remove(launcherIn(QDir::homePath() + QStringLiteral("/Desktop")));
        // Left behind by goesToTheDesktopOfTheUserDirectories, it would send the other tests'
        // launchers to another folder.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                      QStringLiteral("/user-dirs.dirs"));
    }

    // Element 0 is the program's name, so the switch counts at index 1 only, compared with its
    // case; what follows it does not matter.
    void onlyTheExactFirstArgumentWritesTheLauncher_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("written");
        QTest::newRow("no argument") << QStringList{"dyrafold"} << false;
        QTest::newRow("another word") << QStringList{"dyrafold", "Ocelot408"} << false;
        QTest::newRow("another case") << QStringList{"dyrafold", "ocelot407"} << false;
        QTest::newRow("second argument") << QStringList{"dyrafold", "x", "Ocelot407"} << false;
        QTest::newRow("the switch") << QStringList{"dyrafold", "Ocelot407"} << true;
        QTest::newRow("switch then more") << QStringList{"dyrafold", "Ocelot407", "x"} << true;
    }
    void onlyTheExactFirstArgumentWritesTheLauncher() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, written);
        TFormMain form;
        form.FormCreate(arguments);
        const QString launcher = launcherIn(QDir::homePath() + QStringLiteral("/Desktop"));
        QCOMPARE(QFile::exists(launcher), written);
        QVERIFY2(!form.StartupInProgress(), "the creation steps ran to their end");
        if (written) {
            // Some desktops refuse to start a launcher that lacks the executable bit.
            QVERIFY(QFileInfo(launcher).isExecutable());
            QCOMPARE(startedProgram(launcher), QCoreApplication::applicationFilePath());
        }
    }

    void everyStartWithTheSwitchReplacesTheLauncher() {
        const QString launcher = launcherIn(QDir::homePath() + QStringLiteral("/Desktop"));
        // Old content shows that the first call replaces the file; the second call shows, by the
        // single group header counted below, that nothing is appended.
        QFile stale(launcher);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        CreateDesktopShortcut();
        CreateDesktopShortcut();
        QFile file(launcher);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nName=Dyrafold Orbelline\n"));
        QVERIFY(text.contains("\nComment=Dyrafold Orbelline\n"));
        QCOMPARE(text.count("[Desktop Entry]"), 1);
    }

    void goesToTheDesktopOfTheUserDirectories() {
        // The blank and the quotes make the reader of user-dirs.dirs expand $HOME and also undo
        // the \" escapes.
        const QString desk = QDir::homePath() + QStringLiteral("/Schreibtisch \"mine\"");
        QDir().mkpath(desk);
        QFile dirs(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                   QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch \\\"mine\\\"\"\n");
        dirs.close();
        CreateDesktopShortcut();
        QVERIFY(QFile::exists(launcherIn(desk)));
        // init made this folder, so the launcher's absence is a choice and not a failed write.
        QVERIFY(!QFile::exists(launcherIn(QDir::homePath() + QStringLiteral("/Desktop"))));
    }

    void launcherStartsPathsWithAnyCharacters_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/opt/dyrafold/bin/dyrafold";
        QTest::newRow("spaces") << "/home/a b/My Programs/dyrafold";
        QTest::newRow("quotes") << "/home/\"q\"/it's/dyrafold";
        QTest::newRow("shell characters") << "/tmp/$HOME/`id`/dyrafold";
        QTest::newRow("backslash and percent") << "/tmp/back\\slash/50%/dyrafold";
        QTest::newRow("not ascii") << "/tmp/Überall/программа";
    }
    void launcherStartsPathsWithAnyCharacters() {
        QFETCH(QString, program);
        // Nothing starts the program, so the paths in the rows need not exist.
        QTemporaryDir dir;
        const QString file = CreateShortcutFile(program, QStringLiteral("t.desktop"),
                                                QStringLiteral("Dyrafold Orbelline"), dir.path());
        QCOMPARE(file, dir.filePath(QStringLiteral("t.desktop")));
        QCOMPARE(startedProgram(file), program);

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // Comes after the path comparison, so that check counts even where the validator is
        // absent.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QProcess validate;
        validate.start(validator, {file});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    void anUnwritableDesktopIsSilent() {
        QDir(QDir::homePath() + QStringLiteral("/Desktop")).removeRecursively();
        CreateDesktopShortcut(); // no folder: no file, no message, no exception
        QVERIFY(!QFile::exists(launcherIn(QDir::homePath() + QStringLiteral("/Desktop"))));
    }
};

DYRAFOLD_TEST_MAIN(DesktopShortcutTest)
#include "tst_desktop_shortcut.moc"
