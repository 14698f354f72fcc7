#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A FUSE file system of the tests' own (tests/support/hangfs) whose calls can be made to wait
// forever, as a network mount whose server stopped answering. It holds "folder/" (with
// "inner/"), "file.txt" and "picture.jpg".
//
// Mount it only in a mount namespace of the test's own (EnterPrivateMountNamespace), so that
// nothing else on the machine meets it. Root only.

// Gives the process a mount namespace of its own, every mount in it private. Call first thing
// in main, before any thread exists: a namespace belongs to a thread, and only threads made
// afterwards share it. Returns why it could not, or an empty text; later calls return what the
// first one did.
QString EnterPrivateMountNamespace();

// The test main of tests that mount a HangingMount: DYRAFOLD_TEST_MAIN in a mount namespace of
// the process's own. Tests skip when EnterPrivateMountNamespace() is not empty.
#define DYRAFOLD_MOUNTING_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char** argv) {                                                              \
        EnterPrivateMountNamespace();                                                              \
        TestEnvironment environment;                                                               \
        TApplication application(argc, argv, "Dyrafold");                                          \
        InstallFallbackIconTheme();                                                                \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// Ends the file system process of every HangingMount at once, so that whatever waits in one
// fails: a test that is about to end in failure must not be kept alive by a thread stuck in a
// mount (not even SIGKILL frees it). Any thread.
void AbortHangingMounts();

class HangingMount {
public:
    // Makes folder when missing and mounts there; answering until block() is called.
    explicit HangingMount(const QByteArray& folder);
    // Ends the file system's process (every call still waiting fails with ECONNABORTED, later
    // ones with ENOTCONN) and unmounts lazily, whatever is still open or waiting inside.
    ~HangingMount();
    HangingMount(const HangingMount&) = delete;
    HangingMount& operator=(const HangingMount&) = delete;

    bool mounted() const { return mounted_; }
    QString problem() const { return problem_; }
    const QByteArray& path() const { return folder_; }
    QByteArray operator/(const QByteArray& name) const { return folder_ + '/' + name; }

    // From now on the named calls wait until release(): a comma-separated list of getattr
    // (every lookup and stat), readdir (opendir too), open, read, statfs, or "all".
    void block(const QByteArray& calls = "all");
    // Lets every waiting call go on; nothing is blocked afterwards.
    void release();
    // The calls that have started to wait since the mount was made, as the file system
    // names them ("getattr /", "readdir /folder", ...), oldest first.
    QList<QByteArray> blockedCalls();

    // Unmounts now, as the destructor does.
    void detach();

private:
    void readOutput();
    // Sends a command and waits until the file system holds it.
    void command(const QByteArray& line);

    QByteArray folder_;
    QProcess daemon_;
    bool mounted_ = false;
    QString problem_;
    QByteArray pending_;
    QList<QByteArray> blocked_;
    int done_ = 0; // commands the file system holds
};
