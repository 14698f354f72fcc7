// Two running copies of the program and a copy killed while writing: neither may undo the
// other's settings, and no crash may leave a store that cannot be read.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/RegeditFormat.h"
#include "platform/store/TRegistry.h"
#include "platform/widgets/RegistryHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kProgramKey = QStringLiteral("Software\\Korvane\\Dyrafold");

// Runs body in a forked child that ends with its result, never returning into the test.
pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 3;
        try {
            code = body();
        } catch (...) {
            code = 4;
        }
        _exit(code);
    }
    return pid;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class RegistryProcessesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void writersInTwoProcessesKeepEachOthersValues() {
        const QString store = dir_.filePath(QStringLiteral("together/dyrafold.reg"));
        int start[2];
        QCOMPARE(pipe(start), 0);
        constexpr int kWrites = 60;
        const auto writeAll = [&](const QString& prefix) {
            TRegistry registry(store);
            if (!registry.OpenKey(kProgramKey, true))
                return 1;
            for (int i = 0; i < kWrites; ++i)
                registry.WriteString(prefix + QString::number(i), QString::number(i));
            return 0;
        };
        const pid_t child = Spawn([&] {
            char go;
            close(start[1]);
            return read(start[0], &go, 1) == 1 ? writeAll(QStringLiteral("Child")) : 2;
        });
        QVERIFY(child > 0);
        close(start[0]);
        QCOMPARE(write(start[1], "g", 1), ssize_t(1)); // both begin together
        close(start[1]);
        QCOMPARE(writeAll(QStringLiteral("Parent")), 0);
        QCOMPARE(ExitCodeOf(child), 0);

        TRegistry registry(store);
        QVERIFY(registry.OpenKey(kProgramKey, false));
        for (int i = 0; i < kWrites; ++i) {
            QCOMPARE(registry.ReadString(QStringLiteral("Parent%1").arg(i)), QString::number(i));
            QCOMPARE(registry.ReadString(QStringLiteral("Child%1").arg(i)), QString::number(i));
        }
    }

    // The mask history is deleted and written afresh at every save: two processes doing so at
    // once never remove the key under each other, and the file always holds one whole list.
    void historySavedByTwoProcessesIsAlwaysWhole() {
        const QString key = kProgramKey + QStringLiteral("\\ListMasks");
        const QStringList lists[2] = {{"*.a", "*.b", "*.c", "*.d", "*.e", "*.f"},
                                      {"*.1", "*.2", "*.3", "*.4", "*.5", "*.6", "*.7", "*.8"}};
        constexpr int kSaves = 40;
        const auto saveAll = [&](const QStringList& list) {
            RegistryHistory history(key, 15); // in the user's store, as the program keeps it
            for (int i = 0; i < kSaves; ++i)
                history.saveHistory(list);
            return 0;
        };
        int start[2];
        QCOMPARE(pipe(start), 0);
        pid_t children[2];
        for (int n : {0, 1}) {
            children[n] = Spawn([&] {
                char go;
                close(start[1]);
                return read(start[0], &go, 1) == 1 ? saveAll(lists[n]) : 2;
            });
            QVERIFY(children[n] > 0);
        }
        close(start[0]);
        QCOMPARE(write(start[1], "gg", 2), ssize_t(2));
        close(start[1]);
        int codes[2] = {-1, -1};
        int seen = 0;
        for (int running = 2; running > 0;) {
            QStringList now;
            const Regedit::ParseResult parsed = Regedit::Parse(Contents(UserStorePath()));
            if (const RegistryKey* masks = parsed.document.key(key))
                for (const RegistryValue& value : masks->values())
                    now << value.text;
            QVERIFY2(now == lists[0] || now == lists[1] || (now.isEmpty() && seen == 0),
                     qPrintable(now.join(' ')));
            seen += !now.isEmpty();
            for (int n : {0, 1}) {
                int status = 0;
                if (codes[n] < 0 && waitpid(children[n], &status, WNOHANG) == children[n]) {
                    codes[n] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                    --running;
                }
            }
        }
        QCOMPARE(codes[0], 0); // 4: a save raised
        QCOMPARE(codes[1], 0);
        QVERIFY(seen > 0);
    }

    // A file size limit kills the writer in the middle of writing the file, as deterministic
    // a crash as a test can get. The store keeps its last whole state, and the temporary file
    // the dead writer left is cleared by the next one.
    void writerDyingInsideAWriteLeavesTheOldStore() {
        const QString store = dir_.filePath(QStringLiteral("died/dyrafold.reg"));
        {
            TRegistry registry(store);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(QStringLiteral("Before"), QString(8192, QLatin1Char('b')));
        }
        const QByteArray before = Contents(store);
        const pid_t child = Spawn([&] {
            const rlimit noCore{0, 0};
            const rlimit tight{rlim_t(before.size() + 4096), RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(SIGXFSZ, SIG_DFL);
            TRegistry registry(store);
            if (!registry.OpenKey(kProgramKey, false) || setrlimit(RLIMIT_FSIZE, &tight) != 0)
                return 1;
            registry.WriteString(QStringLiteral("Big"), QString(64 * 1024, QLatin1Char('x')));
            return 2; // the write should never have returned
        });
        QVERIFY(child > 0);
        QCOMPARE(ExitCodeOf(child), -SIGXFSZ);
        QCOMPARE(Contents(store), before);
        QDir folder(QFileInfo(store).absolutePath());
        QCOMPARE(folder.entryList({QStringLiteral("*.tmp-*")}, QDir::Files).size(), 1);

        TRegistry registry(store);
        QVERIFY(registry.OpenKey(kProgramKey, false));
        registry.WriteInteger(QStringLiteral("After"), 1);
        QCOMPARE(folder.entryList({QStringLiteral("*.tmp-*")}, QDir::Files), QStringList());
        QCOMPARE(registry.ReadString(QStringLiteral("Before")), QString(8192, QLatin1Char('b')));
    }

    // The child writes two counters in turn, one pair after the other, and is killed at some
    // moment of its loop. A large value makes every rewrite long, so that the kill often lands
    // in the middle of one. Whatever the moment, the file must parse and hold the state after
    // some whole write: the counters equal, or the first one ahead by one.
    void writerKilledMidWriteLeavesAWholeStore() {
        const QString store = dir_.filePath(QStringLiteral("killed/dyrafold.reg"));
        const QString padding(256 * 1024, QLatin1Char('p'));
        for (int round = 0; round < 20; ++round) {
            int progress[2];
            QCOMPARE(pipe(progress), 0);
            const pid_t child = Spawn([&] {
                close(progress[0]);
                TRegistry registry(store);
                if (!registry.OpenKey(kProgramKey, true))
                    return 1;
                registry.WriteString(QStringLiteral("Padding"), padding);
                for (qint32 i = 1;; ++i) {
                    registry.WriteInteger(QStringLiteral("First"), i);
                    registry.WriteInteger(QStringLiteral("Second"), i);
                    if (write(progress[1], "+", 1) != 1)
                        return 2;
                }
            });
            QVERIFY(child > 0);
            close(progress[1]);
            char tick;
            for (int seen = 0; seen < 2 + round % 5; ++seen)
                QCOMPARE(read(progress[0], &tick, 1), ssize_t(1));
            QCOMPARE(kill(child, SIGKILL), 0);
            QCOMPARE(ExitCodeOf(child), -SIGKILL);
            close(progress[0]);

            const Regedit::ParseResult parsed = Regedit::Parse(Contents(store));
            QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
            const RegistryKey* key = parsed.document.key(kProgramKey);
            QVERIFY(key);
            QCOMPARE(key->value(QStringLiteral("Padding"))->text, padding);
            const quint32 first = key->value(QStringLiteral("First"))->dword;
            const quint32 second = key->value(QStringLiteral("Second"))->dword;
            QVERIFY2(first == second || first == second + 1,
                     qPrintable(QStringLiteral("First %1, Second %2").arg(first).arg(second)));
        }

        // The next writer clears what the killed ones left behind and keeps nothing aside.
        TRegistry registry(store);
        QVERIFY(registry.OpenKey(kProgramKey, false));
        registry.WriteInteger(QStringLiteral("After"), 1);
        QStringList names = QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files);
        names.sort();
        QCOMPARE(names, QStringList({"dyrafold.reg", "dyrafold.reg.lock"}));
    }
};

DYRAFOLD_TEST_MAIN(RegistryProcessesTest)
#include "tst_registry_processes.moc"
