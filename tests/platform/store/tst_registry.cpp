// The registry object the program's settings go through: types and their errors, names
// without regard to case, keys with their subkeys, sharing one file between objects, damaged
// files and writes that cannot reach the disk.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/RegeditFormat.h"
#include "platform/store/TRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Has no leading backslash, so it is found from the root only while no key is open. With a key
// open, the tests put a backslash in front. CurrentPath returns paths in this same form.
const QString kProgramKey = QStringLiteral("Software\\Korvane\\Dyrafold");

// The message of the Failure the call raises, or "" when it raises none. A failure of the
// disk (StoreWriteFailure) reads "disk: <message>".
QString FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const StoreWriteFailure& failure) {
        // This handler stands before the one for Failure, because C++ takes the first handler that
        // matches and the prefix must not get lost.
        return QStringLiteral("disk: ") + failure.message();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return QString();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves only this helper when it fails; the calling test is marked as failed but runs on.
// The destructor of QFile closes the file on return, so the bytes can be read back right after the
// call.
void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Everything next to the store except the store and its lock.
QStringList Leftovers(const QString& store) {
    // QDir leaves out hidden files unless asked, and a temporary file with a leading dot would go
    // unnoticed. Folders are not listed.
    QStringList names = QFileInfo(store).dir().entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(store).fileName());
    names.removeAll(QFileInfo(store).fileName() + QStringLiteral(".lock"));
    return names;
}

} // namespace

// Runs TRegistry against real files in a temporary folder. The usual path is to change the store
// through one object, then look at the result through a second object or at the raw bytes, so that
// nothing is taken from the first object's memory. Tests share dir_ but not a store, since init
// picks a new path before each of them. userStoreIsPrivate is the exception: it works on the
// user's own store path, taken from the environment.
class RegistryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Only a path: after init neither the file nor its folder exists, and a test has to create
    // them through TRegistry or Put.
    QString store_;

private slots:
    // Qt Test calls this before every test function and again before every data row, so rows do
    // not see each other's files.
    void init() {
        QVERIFY(dir_.isValid());
        // The data tag is null in a test without rows, hence the empty text. The row "disk full"
        // of failedWriteKeepsOldFile ends up in the folder
        // korvane-failedWriteKeepsOldFile-disk_full.
        store_ = dir_.filePath(QStringLiteral("korvane-%1-%2/dyrafold.reg")
                                   .arg(QTest::currentTestFunction())
                                   .arg(QTest::currentDataTag() ? QTest::currentDataTag() : ""));
        store_.replace(QLatin1Char(' '), QLatin1Char('_'));
    }

    void typesAndTheirErrors() {
        // The file is written by hand to get a value that is neither text nor number. It also
        // holds the program key, which lets OpenKey succeed without creating anything.
        Put(store_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold]\n"
                    "\"Bin\"=hex:01,02\n");
        TRegistry registry(store_);
        QVERIFY(registry.OpenKey(kProgramKey, false));
        registry.WriteString(QStringLiteral("Text"), QStringLiteral("abc"));
        registry.WriteInteger(QStringLiteral("Number"), 7);
        // A dword is unsigned, so -2 has to survive as the bit pattern fffffffe and come back
        // signed.
        registry.WriteInteger(QStringLiteral("Negative"), -2);
        QCOMPARE(registry.ReadString(QStringLiteral("Text")), QStringLiteral("abc"));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Number")), 7);
        QCOMPARE(registry.ReadInteger(QStringLiteral("Negative")), -2);
        // A missing text reads as empty without a failure, whereas ReadInteger raises one in the
        // table below. Only ValueExists tells a missing text from an empty one.
        QCOMPARE(registry.ReadString(QStringLiteral("Missing")), QString());
        QVERIFY(!registry.ValueExists(QStringLiteral("Missing")));

        // The name in the message is the caller's spelling.
        const struct {
            // Wrapped so that building the table reads nothing; the failure is raised later,
            // inside FailureOf.
            std::function<void()> call;
            QString message;
        } errors[] = {
            {[&] { registry.ReadString(QStringLiteral("NUMBER")); },
             QStringLiteral("Invalid data type for 'NUMBER'")},
            {[&] { registry.ReadInteger(QStringLiteral("text")); },
             QStringLiteral("Invalid data type for 'text'")},
            {[&] { registry.ReadString(QStringLiteral("Bin")); },
             QStringLiteral("Invalid data type for 'Bin'")},
            {[&] { registry.ReadInteger(QStringLiteral("Bin")); },
             QStringLiteral("Invalid data type for 'Bin'")},
            {[&] { registry.ReadInteger(QStringLiteral("Missing")); },
             QStringLiteral("Failed to get data for 'Missing'")},
        };
        for (const auto& error : errors)
            QCOMPARE(FailureOf(error.call), error.message);

        // Writing a value of another type replaces it; the unknown value survives rewrites.
        registry.WriteString(QStringLiteral("Number"), QStringLiteral("now text"));
        QCOMPARE(FailureOf([&] { registry.ReadInteger(QStringLiteral("Number")); }),
                 QStringLiteral("Invalid data type for 'Number'"));
        // The line breaks on both sides make sure the whole line is unchanged, not just a part of
        // it.
        QVERIFY(Contents(store_).contains("\n\"Bin\"=hex:01,02\n"));
    }

    void namesIgnoreCaseAndKeepFirstSpelling() {
        {
            // This object is gone before the next one opens the store, so what the second part
            // reads can only come from the file.
            TRegistry registry(store_);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(QStringLiteral("LastPathUsed1"), QStringLiteral("/a"));
            registry.WriteString(QStringLiteral("lastpathused1"), QStringLiteral("/b"));
            // A key is already open, so the path needs its leading backslash. Only formMain is new
            // and keeps the caller's spelling; the keys above it keep the one they were created
            // with.
            QVERIFY(
                registry.OpenKey(QStringLiteral("\\SOFTWARE\\korvane\\DYRAFOLD\\formMain"), true));
            QCOMPARE(registry.CurrentPath(),
                     QStringLiteral("Software\\Korvane\\Dyrafold\\formMain"));
        }
        TRegistry other(store_);
        QVERIFY(other.OpenKey(QStringLiteral("\\software\\KORVANE\\dyrafold"), false));
        QCOMPARE(other.CurrentPath(), kProgramKey);
        QVERIFY(other.ValueExists(QStringLiteral("LASTPATHUSED1")));
        QCOMPARE(other.ReadString(QStringLiteral("LastPathUSED1")), QStringLiteral("/b"));
        const QByteArray text = Contents(store_);
        QVERIFY(text.contains("\"LastPathUsed1\"=\"/b\""));
        // A second entry under the other spelling would still let the reads above pass, so the
        // file itself is checked.
        QVERIFY(!text.contains("lastpathused1"));
        QVERIFY(text.contains("[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\formMain]"));
    }

    void escapesRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << "Say \"hi\""
                                << "\"quoted\" and \"\"";
        // A backslash separates keys but is an ordinary character in a value's name. The text ends
        // in one, which would swallow the closing quote if it were written without an escape.
        QTest::newRow("backslashes") << "a\\b"
                                     << "C:\\dir\\";
        // The emoji lies outside the 16-bit range: it takes two QChars in memory and four bytes in
        // UTF-8.
        QTest::newRow("non-ASCII") << "Größe"
                                   << "/home/ann/Ærø ✓ 日本 😀";
        // The format goes line by line, so raw breaks would cut the value in pieces. They have to
        // be stored as \n and \r.
        QTest::newRow("line breaks") << "multi\nline"
                                     << "one\ntwo\r\nthree\n";
        // The name is a backslash followed by the letter n. It must not come back as a line feed,
        // so the backslash itself needs an escape.
        QTest::newRow("escape look-alikes") << "\\n"
                                            << "\\\"\\n\\r";
        QTest::newRow("empty text under the default name") << ""
                                                           << "";
        QTest::newRow("semicolon and brackets") << "; not a comment"
                                                << "[not a key]";
    }
    void escapesRoundTrip() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        {
            TRegistry registry(store_);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(name, text);
            // Follows the tested value in the file. If that value's line ended in the wrong place,
            // this one would be lost or misread.
            registry.WriteString(QStringLiteral("After"), QStringLiteral("still here"));
        }
        TRegistry other(store_);
        QVERIFY(other.OpenKey(kProgramKey, false));
        // Needed for the row with an empty text, because ReadString returns the same for a value
        // that does not exist.
        QVERIFY(other.ValueExists(name));
        QCOMPARE(other.ReadString(name), text);
        QCOMPARE(other.ReadString(QStringLiteral("After")), QStringLiteral("still here"));
    }

    // The registry keeps zero-terminated strings: a text is read up to its first zero.
    void textEndsAtZero() {
        TRegistry registry(store_);
        QVERIFY(registry.OpenKey(kProgramKey, true));
        registry.WriteString(QStringLiteral("Cut"), QStringLiteral("ab") + QChar(0) + "cd");
        TRegistry other(store_);
        QVERIFY(other.OpenKey(kProgramKey, false));
        QCOMPARE(other.ReadString(QStringLiteral("Cut")), QStringLiteral("ab"));
        // Parse refuses a zero byte, so a raw zero written to the file would turn the whole store
        // into a damaged one.
        QVERIFY(!Regedit::Parse(Contents(store_)).damaged);
    }

    void openAndCreateKeys() {
        TRegistry registry(store_);
        QVERIFY(!registry.OpenKey(kProgramKey, false));
        QVERIFY(!QFile::exists(store_)); // looking creates nothing
        QVERIFY(!registry.HasCurrentKey());
        // With no key open there is nowhere to write. The message lacks the "disk: " prefix, as
        // the disk is not at fault here.
        QCOMPARE(FailureOf([&] { registry.WriteString(QStringLiteral("X"), QStringLiteral("1")); }),
                 QStringLiteral("Failed to set data for 'X'"));

        // The second argument asks for the key to be created, along with its missing parents,
        // which the next line checks.
        QVERIFY(registry.OpenKey(kProgramKey, true));
        QVERIFY(registry.KeyExists(QStringLiteral("\\Software\\Korvane")));
        // Relative names start at the open key; a failed open leaves it open.
        QVERIFY(!registry.OpenKey(QStringLiteral("FormMain"), false));
        QCOMPARE(registry.CurrentPath(), kProgramKey);
        // CreateKey only creates. The current key does not move to the new one, unlike after
        // OpenKey.
        QVERIFY(registry.CreateKey(QStringLiteral("FormMain")));
        QCOMPARE(registry.CurrentPath(), kProgramKey);
        QVERIFY(registry.KeyExists(QStringLiteral("FormMain")));
        QVERIFY(registry.KeyExists(QStringLiteral("\\Software\\Korvane\\Dyrafold\\FormMain")));
        // A leading backslash starts at the root, where there is no FormMain, although the same
        // name without it was just found below the open key.
        QVERIFY(!registry.KeyExists(QStringLiteral("\\FormMain")));
        QVERIFY(registry.OpenKey(QStringLiteral("FormMain"), false));
        QCOMPARE(registry.CurrentPath(), kProgramKey + QStringLiteral("\\FormMain"));

        // The key does open, but without the right to write. The check after the refused write
        // shows that the value was not stored either.
        QVERIFY(registry.OpenKeyReadOnly(QStringLiteral("\\") + kProgramKey));
        QCOMPARE(FailureOf([&] { registry.WriteInteger(QStringLiteral("DirStyle1"), 1); }),
                 QStringLiteral("Failed to set data for 'DirStyle1'"));
        QVERIFY(!registry.ValueExists(QStringLiteral("DirStyle1")));

        // A key name the file cannot hold is refused, not written half.
        QCOMPARE(FailureOf([&] { registry.CreateKey(QStringLiteral("two\nlines")); }),
                 QStringLiteral("Failed to create key two\nlines"));
        // OpenKey reports the refusal by returning false, where CreateKey raises a failure for the
        // same kind of name.
        QVERIFY(!registry.OpenKey(QStringLiteral("bad\nkey"), true));

        // With no key open, asking for a value answers false instead of raising a failure.
        registry.CloseKey();
        QCOMPARE(registry.CurrentPath(), QString());
        QVERIFY(!registry.ValueExists(QStringLiteral("DirStyle1")));
    }

    void deleteKeyTakesSubkeys() {
        TRegistry registry(store_);
        const QString masks = kProgramKey + QStringLiteral("\\ListMasks");
        // Creating Deeper brings ListMasks into being as its parent. The next OpenKey then needs a
        // leading backslash, since Deeper is the open key.
        QVERIFY(registry.OpenKey(masks + QStringLiteral("\\Deeper"), true));
        registry.WriteString(QStringLiteral("Inner"), QStringLiteral("1"));
        QVERIFY(registry.OpenKey(QStringLiteral("\\") + masks, false));
        for (int i = 0; i < 3; ++i)
            registry.WriteString(QStringLiteral("H%1").arg(i), QStringLiteral("*.%1").arg(i));
        // From the open key ListMasks, a name without a leading "\\" would be its subkey.
        QVERIFY(registry.CreateKey(QStringLiteral("\\") + kProgramKey +
                                   QStringLiteral("\\ListMasksOld")));
        QVERIFY(
            registry.CreateKey(QStringLiteral("\\") + kProgramKey + QStringLiteral("\\FormMain")));

        // ListMask does not exist but is the beginning of two names that do. Deleting must compare
        // whole names.
        QVERIFY(
            !registry.DeleteKey(QStringLiteral("\\") + kProgramKey + QStringLiteral("\\ListMask")));
        QVERIFY(registry.DeleteKey(QStringLiteral("\\SOFTWARE\\Korvane\\Dyrafold\\listmasks")));
        // The second attempt finds nothing and returns false.
        QVERIFY(!registry.DeleteKey(QStringLiteral("\\") + masks));

        TRegistry other(store_);
        QVERIFY(!other.KeyExists(masks));
        QVERIFY(!other.KeyExists(masks + QStringLiteral("\\Deeper")));
        // Siblings, including one whose name starts alike, and the parent (no values) stay.
        QVERIFY(other.KeyExists(kProgramKey + QStringLiteral("\\ListMasksOld")));
        QVERIFY(other.KeyExists(kProgramKey + QStringLiteral("\\FormMain")));
        QVERIFY(other.DeleteKey(kProgramKey + QStringLiteral("\\ListMasksOld")));
        QVERIFY(other.DeleteKey(kProgramKey + QStringLiteral("\\FormMain")));
        // By now the program key has neither values nor subkeys, so no other heading implies it.
        // It survives only if it is written with a heading of its own. The temporary object reads
        // this from the file.
        QVERIFY(TRegistry(store_).KeyExists(kProgramKey));
        // A lone backslash names the root, which cannot be deleted.
        QVERIFY(!other.DeleteKey(QStringLiteral("\\")));

        // The key that was open is gone: writing to it fails and does not bring it back.
        QCOMPARE(
            FailureOf([&] { registry.WriteString(QStringLiteral("H0"), QStringLiteral("x")); }),
            QStringLiteral("Failed to set data for 'H0'"));
        QVERIFY(!registry.ValueExists(QStringLiteral("H1")));
        // A write that quietly recreated its key would undo a deletion made elsewhere, so the file
        // is checked through a new object.
        QVERIFY(!TRegistry(store_).KeyExists(masks));
    }

    // Two running copies: each sees the other's writes, and neither undoes them.
    void objectsShareTheFile() {
        TRegistry first(store_);
        TRegistry second(store_);
        QVERIFY(first.OpenKey(kProgramKey, true));
        QVERIFY(second.OpenKey(kProgramKey, false));
        // The second object opened its key before this value existed and still has to see it, so a
        // read cannot rely on what was loaded at opening.
        first.WriteString(QStringLiteral("One"), QStringLiteral("1"));
        QCOMPARE(second.ReadString(QStringLiteral("One")), QStringLiteral("1"));
        second.WriteString(QStringLiteral("Two"), QStringLiteral("2"));
        // The file is written as a whole. The first object must take in "Two" before it writes
        // "Three", or its older picture would erase the other object's value.
        first.WriteString(QStringLiteral("Three"), QStringLiteral("3"));
        // Changes not only the content but also the type of a value that the other object wrote as
        // text.
        second.WriteInteger(QStringLiteral("One"), 11);
        TRegistry third(store_);
        QVERIFY(third.OpenKey(kProgramKey, false));
        QCOMPARE(third.ReadInteger(QStringLiteral("One")), 11);
        QCOMPARE(third.ReadString(QStringLiteral("Two")), QStringLiteral("2"));
        QCOMPARE(third.ReadString(QStringLiteral("Three")), QStringLiteral("3"));

        // Quick rewrites of the same size: a reused inode number or an unchanged time must
        // not hide a change from the reader.
        for (int i = 0; i < 60; ++i) {
            // The remainder is one digit and differs from the one before (9 is followed by 0), so
            // the size of the file gives no hint of the change.
            first.WriteString(QStringLiteral("Digit"), QString::number(i % 10));
            QCOMPARE(second.ReadString(QStringLiteral("Digit")), QString::number(i % 10));
        }

        // A key created by one object opens in the other.
        QVERIFY(first.CreateKey(QStringLiteral("FormMain")));
        QVERIFY(second.OpenKey(QStringLiteral("FormMain"), false));
    }

    void damagedFileIsKeptAside() {
        // The first line is not the REGEDIT4 header, which alone makes the file damaged, although
        // the second line looks like a proper value.
        const QByteArray damaged = "this is not a settings store\n\"Kept\"=\"1\"\n";
        Put(store_, damaged);
        TRegistry registry(store_);
        // Reads behave as an empty store and leave the file alone.
        QVERIFY(!registry.OpenKey(kProgramKey, false));
        QVERIFY(!registry.KeyExists(QStringLiteral("Software")));
        QCOMPARE(Contents(store_), damaged);
        QVERIFY(Leftovers(store_).isEmpty());

        // Creating the key is the first write, and it sets the damaged file aside. The write after
        // it meets a sound store and must not produce a second copy.
        QVERIFY(registry.OpenKey(kProgramKey, true));
        registry.WriteInteger(QStringLiteral("DirStyle1"), 2);
        QStringList kept = Leftovers(store_);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].startsWith(QStringLiteral("dyrafold.reg.damaged-")), qPrintable(kept[0]));
        QCOMPARE(Contents(QFileInfo(store_).dir().filePath(kept[0])), damaged);
        const Regedit::ParseResult now = Regedit::Parse(Contents(store_));
        QVERIFY(!now.damaged);
        // Only the new DirStyle1 is there: nothing is salvaged from the damaged file into the new
        // store.
        QCOMPARE(now.document.key(kProgramKey)->values().size(), 1);

        // Damaged again within the same second: the first copy is not overwritten.
        Put(store_, "REGEDIT4\n[broken\n");
        TRegistry again(store_);
        QVERIFY(again.OpenKey(kProgramKey, true));
        kept = Leftovers(store_);
        QCOMPARE(kept.size(), 2);
        QByteArrayList copies;
        // The contents are compared as a set, so the test does not depend on how the copies are
        // numbered or sorted.
        for (const QString& name : kept)
            copies << Contents(QFileInfo(store_).dir().filePath(name));
        QVERIFY(copies.contains(damaged));
        QVERIFY(copies.contains("REGEDIT4\n[broken\n"));
    }

    // Ways a write fails even for root: the folder's place taken by a file, the lock's place
    // taken by a folder, a file size limit standing in for a full disk.
    void failedWriteKeepsOldFile_data() {
        // The first column selects the obstacle built in the test. The second is the system's
        // English text for the error expected from it: ENOTDIR, EISDIR and EFBIG.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause");
        QTest::newRow("folder is a file") << "folder"
                                          << "Not a directory";
        QTest::newRow("lock is a folder") << "lock"
                                          << "Is a directory";
        QTest::newRow("disk full") << "full"
                                   << "File too large";
    }
    void failedWriteKeepsOldFile() {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        // Passing both texts to one arg call fills the places in a single pass, so a percent sign
        // in the path is not taken for a place to fill. The message names the store even when the
        // lock or the folder is the obstacle.
        const QString because = QStringLiteral(": %1: %2").arg(store_, cause);
        const QString folder = QFileInfo(store_).absolutePath();
        QString witness = store_; // the file that must stay as it was
        {
            // Fills the store while nothing is in the way, so there is an old state to lose.
            TRegistry registry(store_);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(QStringLiteral("Keep"), QStringLiteral("old"));
        }
        if (how == QLatin1String("folder")) {
            QVERIFY(QDir(folder).removeRecursively());
            Put(folder, "a file where the folder belongs");
            witness = folder;
        } else if (how == QLatin1String("lock")) {
            // The lock file outlives the object that made it, and has to go before a folder can
            // take its name.
            QVERIFY(QFile::remove(store_ + QStringLiteral(".lock")));
            QVERIFY(QDir().mkdir(store_ + QStringLiteral(".lock")));
        }
        const QByteArray before = Contents(witness);

        TRegistry registry(store_);
        const bool opened = registry.OpenKey(kProgramKey, false);
        // Reading works with a folder in the lock's place. It finds no key only when the store's
        // own folder is gone.
        QCOMPARE(opened, how != QLatin1String("folder"));
        QString message;
        QString createMessage;
        {
            rlimit saved{};
            if (how == QLatin1String("full")) {
                // Going over the limit sends SIGXFSZ, which ends the process by default. With the
                // signal ignored, the write fails with EFBIG instead, and the store can report it.
                std::signal(SIGXFSZ, SIG_IGN);
                QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
                rlimit tight = saved;
                // Leaves 64 bytes of growth, too few for the 4096 characters of "Big" or the key
                // name of 200. Only the soft limit is lowered, so it can be raised again without
                // special rights.
                tight.rlim_cur = rlim_t(before.size() + 64);
                QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
            }
            if (opened) {
                message = FailureOf([&] {
                    registry.WriteString(QStringLiteral("Big"), QString(4096, QLatin1Char('x')));
                });
            } else {
                // OpenKey answers a failed creation with false. The cause becomes visible only
                // through CreateKey below.
                message = registry.OpenKey(kProgramKey, true) ? QStringLiteral("created")
                                                              : QStringLiteral("not created");
            }
            // Long enough to pass the size limit.
            createMessage = FailureOf([&] { registry.CreateKey(QString(200, QLatin1Char('K'))); });
            // Limit and signal belong to the whole process. They are put back before the
            // comparisons, because a failing QCOMPARE returns at once and would leave them in
            // force for later tests.
            if (how == QLatin1String("full")) {
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, SIG_DFL);
            }
        }
        QCOMPARE(message, opened ? QStringLiteral("disk: Failed to set data for 'Big'") + because
                                 : QStringLiteral("not created"));
        // The message carries the name as it was passed in, without the path of the open key.
        QCOMPARE(createMessage, QStringLiteral("disk: Failed to create key ") +
                                    QString(200, QLatin1Char('K')) + because);
        QCOMPARE(Contents(witness), before);
        if (how != QLatin1String("folder")) {
            QCOMPARE(Leftovers(store_), QStringList()); // no temporary file left behind
            TRegistry reader(store_);
            QVERIFY(reader.OpenKey(kProgramKey, false));
            // A new object reads the old value, so the store is not only unchanged but still
            // usable after the failure.
            QCOMPARE(reader.ReadString(QStringLiteral("Keep")), QStringLiteral("old"));
            QVERIFY(!reader.ValueExists(QStringLiteral("Big")));
        }
    }

    // Something other than a file in the store's place: reads see an empty store at once
    // (a FIFO must not hang them), and writes fail without replacing it.
    void notAFileInTheStoresPlace_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("FIFO") << "fifo"
                              << "Not a regular file";
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
    }
    void notAFileInTheStoresPlace() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QVERIFY(QDir().mkpath(QFileInfo(store_).absolutePath()));
        const QByteArray path = QFile::encodeName(store_);
        // Both calls return 0 on success, so one comparison covers either kind.
        QCOMPARE(kind == QLatin1String("fifo") ? mkfifo(path.constData(), 0600)
                                               : mkdir(path.constData(), 0700),
                 0);
        TRegistry registry(store_);
        QVERIFY(!registry.OpenKey(kProgramKey, false));
        QVERIFY(!registry.OpenKey(kProgramKey, true));
        // The two OpenKey calls above only say false; this call shows the reason, with the key,
        // the store's path and the cause in that order.
        QCOMPARE(FailureOf([&] { registry.CreateKey(kProgramKey); }),
                 QStringLiteral("disk: Failed to create key %1: %2: %3")
                     .arg(kProgramKey, store_, cause));
        struct stat st {};
        // lstat looks at the entry itself and does not follow links, so a link put in its place
        // would not pass for the original.
        QCOMPARE(lstat(path.constData(), &st), 0);
        QVERIFY(kind == QLatin1String("fifo") ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    }

    void userStoreIsPrivate() {
        const QString expected = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                                     .filePath(QStringLiteral("korvane/dyrafold.reg"));
        QCOMPARE(UserStorePath(), expected);
        const QString folder = QFileInfo(expected).absolutePath();
        // The folder must not exist yet, or the mode checked below would be that of an earlier
        // creation. No test before this one may therefore write to the default store.
        QVERIFY(!QFile::exists(folder));
        // With an empty mask the system removes no permission bits, so 0700 and 0600 can only come
        // from the store's own choice. The mask applies to the whole process and is put back
        // afterwards.
        const mode_t oldMask = umask(0);
        {
            TRegistry registry;
            QCOMPARE(registry.FileName(), expected);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteInteger(QStringLiteral("DirStyle1"), 0);
        }
        umask(oldMask);
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask 0777 keeps the permission bits and drops the file type, which st_mode holds as
        // well.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(stat(QFile::encodeName(expected).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        // Unset, empty or relative: $HOME/.config, as the XDG rules say.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const QString fallback = QDir::homePath() + QStringLiteral("/.config/korvane/dyrafold.reg");
        for (const char* value : {"", "relative/config"}) {
            // The new value must count at the very next call, so the path cannot be remembered
            // from an earlier one.
            qputenv("XDG_CONFIG_HOME", value);
            QCOMPARE(UserStorePath(), fallback);
        }
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(UserStorePath(), fallback);
        qputenv("XDG_CONFIG_HOME", saved);
    }

    // A user who keeps the file elsewhere and links it in keeps the link.
    void linkedStoreStaysALink() {
        const QString real = dir_.filePath(QStringLiteral("dotfiles/dyrafold.reg"));
        {
            TRegistry registry(real);
            QVERIFY(registry.OpenKey(kProgramKey, true));
        }
        // Making a link does not create the folder it goes in.
        QDir().mkpath(QFileInfo(store_).absolutePath());
        QVERIFY(QFile::link(real, store_));
        TRegistry registry(store_);
        QVERIFY(registry.OpenKey(kProgramKey, false));
        // Renaming a new file onto the store's path would replace the link itself. The write has
        // to reach the file the link points to, which the last two checks confirm from both ends.
        registry.WriteString(QStringLiteral("Through"), QStringLiteral("link"));
        QVERIFY(QFileInfo(store_).isSymLink());
        QVERIFY(Contents(real).contains("\"Through\"=\"link\""));
    }
};

DYRAFOLD_TEST_MAIN(RegistryTest)
#include "tst_registry.moc"
