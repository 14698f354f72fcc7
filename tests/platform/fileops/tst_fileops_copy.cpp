// Guards copying: what a copy keeps, how conflicts are settled, which copies are refused
// before anything is written, and that a cancelled copy leaves nothing half-written.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs real copies and moves in scratch folders and compares the disk afterwards with the result
// the engine reports. A typical test builds a source and a destination tree, loads a
// ScriptedQuestions with prepared answers, calls RunOperation, then checks file contents, tree
// listings, the done, skipped, failed and created lists, and the questions that were recorded.
// Scripted answers are used up in the order the questions come, and the fallback answers whatever
// comes after them, so a surplus question shows in the counts or as a cancelled run. Slots ending
// in _data supply the rows for the slot of the same name. Declaring the metatype lets a
// ConflictAnswer travel through such a row.
Q_DECLARE_METATYPE(ConflictAnswer)

namespace {

// Shortens the rows below. The name matters for Rename only, so the other actions leave it empty.
ConflictAnswer answer(ConflictAnswer::Action action, bool forAll = false,
                      const QByteArray& name = {}) {
    return {action, forAll, name};
}

} // namespace

// Qt Test runs the private slots as separate tests. A failed QVERIFY or QCOMPARE returns from the
// slot at once, so later lines may rely on what earlier checks established, such as a list not
// being empty.
class FileOpsCopyTest : public QObject {
    Q_OBJECT
private slots:
    // Fault: a copy that follows links (leaving the tree, or copying /etc into it), drops
    // dates or permissions, or loses names that are not UTF-8.
    //   src/
    //     plain.txt            0640, dated 2001
    //     caf\xe9-\xff.bin     300 KiB, 0600 (not UTF-8)
    //     empty/               0750, dated 2003
    //     sub/deep.txt
    //     to-deep -> sub/deep.txt
    //     to-outside -> <outside folder>   (must stay a link)
    //     dangling -> nowhere
    //     pipe                 FIFO
    void copyKeepsContentsDatesPermissionsAndLinks() {
        ScratchDir dir;
        const QByteArray root = dir.path();
        const QByteArray src = root + "/src", dst = root + "/dst", outside = root + "/outside";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0 && ::mkdir(outside, 0755) == 0);
        // This file is bait: a copy that followed to-outside would bring "secret" into the
        // destination listing, which would then differ from the source.
        QVERIFY(WriteFile(outside + "/secret", "outside"));
        QVERIFY(WriteFile(src + "/plain.txt", "plain", 0640));
        // The '-' and '.' also end the hex escapes. A hex digit straight after \xe9 or \xff would
        // be read as part of the escape.
        const QByteArray oddName = src + "/caf\xe9-\xff.bin";
        QVERIFY(WriteFile(oddName, Noise(300 * 1024), 0600));
        QVERIFY(::mkdir(src + "/empty", 0750) == 0);
        QVERIFY(::mkdir(src + "/sub", 0755) == 0);
        QVERIFY(WriteFile(src + "/sub/deep.txt", "deep"));
        // The target is relative, so the copied link resolves to the copy's own sub/deep.txt and
        // not back into the source.
        QVERIFY(::symlink("sub/deep.txt", src + "/to-deep") == 0);
        QVERIFY(::symlink(outside.constData(), src + "/to-outside") == 0);
        QVERIFY(::symlink("nowhere", src + "/dangling") == 0);
        // mkfifo applies the process umask, so the mode on disk may be narrower than 0620. That is
        // why the check further down compares with the source pipe and not with a literal.
        QVERIFY(::mkfifo(src + "/pipe", 0620) == 0);
        // Dates are set once the tree is complete, because adding an entry to a folder would renew
        // that folder's modification time.
        QVERIFY(SetTimes(src + "/plain.txt", 1000000000, 123456789));
        QVERIFY(SetTimes(src + "/empty", 1050000000, 5));
        QVERIFY(SetTimes(src + "/to-deep", 1100000000, 0));
        // Giving a file to another owner needs root, so ownership is set and checked only then.
        // Other users still run the rest of the test.
        const bool root_ = ::geteuid() == 0;
        if (root_)
            QVERIFY(::chown(src + "/plain.txt", 1234, 5678) == 0);

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {src}, dst, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(result.done, QList<QByteArray>{src});
        QCOMPARE(result.created, QList<QByteArray>{dst + "/src"});
        QVERIFY(questions.errors.isEmpty());
        const QByteArray copy = dst + "/src";
        // Listings hold names only. Contents, modes, dates and link targets need the separate
        // checks that follow.
        QCOMPARE(TreeListing(copy), TreeListing(src));
        QCOMPARE(ReadFile(copy + "/plain.txt"), QByteArray("plain"));
        QCOMPARE(ReadFile(copy + "/caf\xe9-\xff.bin"), Noise(300 * 1024));
        QCOMPARE(ReadFile(copy + "/sub/deep.txt"), QByteArray("deep"));

        const struct stat plain = LStat(copy + "/plain.txt");
        // The mask drops the file type bits from st_mode and keeps the permission, setuid, setgid
        // and sticky bits.
        QCOMPARE(plain.st_mode & 07777, mode_t(0640));
        QCOMPARE(plain.st_mtim.tv_sec, time_t(1000000000));
        // The nanoseconds are compared too, so a copy that kept whole seconds only would fail
        // here.
        QCOMPARE(plain.st_mtim.tv_nsec, 123456789L);
        if (root_) {
            QCOMPARE(plain.st_uid, uid_t(1234));
            QCOMPARE(plain.st_gid, gid_t(5678));
        }
        QCOMPARE(LStat(copy + "/caf\xe9-\xff.bin").st_mode & 07777, mode_t(0600));
        const struct stat empty = LStat(copy + "/empty");
        QVERIFY(S_ISDIR(empty.st_mode));
        QCOMPARE(empty.st_mode & 07777, mode_t(0750));
        QCOMPARE(empty.st_mtim.tv_sec, time_t(1050000000));

        // LStat has to look at the link itself. Links that had been followed would show up as a
        // regular file or a folder, and the dangling one could not be followed at all.
        for (const char* link : {"/to-deep", "/to-outside", "/dangling"})
            QVERIFY2(S_ISLNK(LStat(copy + link).st_mode), link);
        // readlink writes no terminating null. The zeroed buffer, with its last byte held back,
        // supplies one for the QByteArray made from it.
        char target[4096] = {};
        QVERIFY(::readlink(copy + "/to-outside", target, sizeof target - 1) > 0);
        QCOMPARE(QByteArray(target), outside);
        // This is the date of the link itself, set above to differ from that of the file it points
        // to.
        QCOMPARE(LStat(copy + "/to-deep").st_mtim.tv_sec, time_t(1100000000));
        // The pipe must be recreated, not read: opening a FIFO for reading blocks until some
        // process opens it for writing.
        QVERIFY(S_ISFIFO(LStat(copy + "/pipe").st_mode));
        QCOMPARE(LStat(copy + "/pipe").st_mode & 07777, LStat(src + "/pipe").st_mode & 07777);
        // Looks at the other direction: nothing was written through the copied link into the
        // outside folder.
        QCOMPARE(TreeListing(outside), QList<QByteArray>{"secret"});
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
    }

    // Fault: a conflict answer applied to the wrong file, "for all" asked again, a skipped
    // file overwritten, or "keep both" overwriting the old file.
    void fileConflicts_data() {
        QTest::addColumn<QList<ConflictAnswer>>("answers");
        QTest::addColumn<QByteArray>("a"); // dst/a.txt afterwards
        QTest::addColumn<QByteArray>("b"); // dst/b.txt afterwards
        QTest::addColumn<int>("questionsAsked");
        QTest::addColumn<QList<QByteArray>>("listing");

        // The listing for the rows that add no file: replacing, skipping and cancelling all leave
        // just the two names.
        const QList<QByteArray> plain{"a.txt", "b.txt"};
        // The first answer goes to a.txt and the second to b.txt, in the order of the sources.
        // Swapped answers would give "old a" and "new b".
        QTest::newRow("replace this, skip this")
            << QList{answer(ConflictAnswer::Replace), answer(ConflictAnswer::Skip)}
            << QByteArray("new a") << QByteArray("old b") << 2 << plain;
        QTest::newRow("replace for all")
            << QList{answer(ConflictAnswer::Replace, true)} << QByteArray("new a")
            << QByteArray("new b") << 1 << plain;
        QTest::newRow("skip for all") << QList{answer(ConflictAnswer::Skip, true)}
                                      << QByteArray("old a") << QByteArray("old b") << 1 << plain;
        // The number goes before the extension, and the old files keep their names and contents.
        // "a (2).txt" is listed before "a.txt" because a space sorts before a dot.
        QTest::newRow("keep both for all")
            << QList{answer(ConflictAnswer::KeepBoth, true)} << QByteArray("old a")
            << QByteArray("old b") << 1
            << QList<QByteArray>{"a (2).txt", "a.txt", "b (2).txt", "b.txt"};
        // One question, not two: cancelling at a.txt ends the run before b.txt is reached.
        QTest::newRow("cancel") << QList{answer(ConflictAnswer::Cancel)} << QByteArray("old a")
                                << QByteArray("old b") << 1 << plain;
    }
    // Both sources collide with an old file, so the number of questions shows how far an answer
    // reached: 2 when they are settled one by one, 1 when "for all" or Cancel settles the rest.
    void fileConflicts() {
        QFETCH(QList<ConflictAnswer>, answers);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, questionsAsked);
        QFETCH(QList<QByteArray>, listing);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "new a") && WriteFile(src + "/b.txt", "new b"));
        QVERIFY(WriteFile(dst + "/a.txt", "old a") && WriteFile(dst + "/b.txt", "old b"));

        ScriptedQuestions questions;
        questions.conflictAnswers = answers;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt"}, dst, questions);

        QCOMPARE(ReadFile(dst + "/a.txt"), a);
        QCOMPARE(ReadFile(dst + "/b.txt"), b);
        QCOMPARE(questions.conflicts.size(), questionsAsked);
        QCOMPARE(questions.conflicts.first().source.path, src + "/a.txt");
        QCOMPARE(questions.conflicts.first().existing.path, dst + "/a.txt");
        // "old a" is five bytes long. The size must describe the file already there, as shown to
        // the user before deciding.
        QCOMPARE(questions.conflicts.first().existing.size, qint64(5));
        QVERIFY(questions.conflicts.first().canReplace);
        QCOMPARE(TreeListing(dst), listing);
        // Only the "keep both" row lists this name. The new contents must sit under the numbered
        // names, and created must report those names in source order.
        if (listing.contains("a (2).txt")) {
            QCOMPARE(ReadFile(dst + "/a (2).txt"), QByteArray("new a"));
            QCOMPARE(result.created, (QList<QByteArray>{dst + "/a (2).txt", dst + "/b (2).txt"}));
        }
        QCOMPARE(result.cancelled, answers.first().action == ConflictAnswer::Cancel);
        QCOMPARE(ReadFile(src + "/a.txt"), QByteArray("new a"));
    }

    // Fault: a folder onto a folder that replaces (loses) the old folder's other files, or a
    // file put in place of a folder. Replace on folders merges (its files still asked
    // about); a file never replaces a folder, even after "replace for all".
    //   src/d/{x, y}, src/f (file)     dst/d/{y (old), z}, dst/f/ (folder)
    void folderConflictsMergeAndNeverMixKinds() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        // The order matters: src and dst must exist before the folders inside them can be made.
        for (const QByteArray& folder : {src, dst, src + "/d", dst + "/d", dst + "/f"})
            QVERIFY(::mkdir(folder, 0755) == 0);
        QVERIFY(WriteFile(src + "/d/x", "x") && WriteFile(src + "/d/y", "new y"));
        QVERIFY(WriteFile(dst + "/d/y", "old y") && WriteFile(dst + "/d/z", "z"));
        QVERIFY(WriteFile(src + "/f", "file f"));

        ScriptedQuestions questions;
        // Three answers for three questions. The first merges folder d, the second replaces the
        // file d/y, the third is for file f meeting folder f. Neither "for all" may swallow a
        // later question: the folder answer does not cover d/y, and the file answer does not cover
        // f.
        questions.conflictAnswers = {answer(ConflictAnswer::Replace, true),
                                     answer(ConflictAnswer::Replace, true),
                                     answer(ConflictAnswer::KeepBoth)};
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {src + "/d", src + "/f"}, dst, questions);

        QVERIFY(result.succeeded());
        // d/z is still there, so d was merged and not swapped. d/x had no counterpart and came
        // over without a question. "f (2)" is the file, placed beside the untouched folder f.
        QCOMPARE(TreeListing(dst), (QList<QByteArray>{"d", "d/x", "d/y", "d/z", "f", "f (2)"}));
        QCOMPARE(ReadFile(dst + "/d/y"), QByteArray("new y"));
        QCOMPARE(ReadFile(dst + "/f (2)"), QByteArray("file f"));
        QCOMPARE(questions.conflicts.size(), 3);
        QVERIFY(questions.conflicts[0].isMerge && questions.conflicts[0].canReplace);
        QCOMPARE(questions.conflicts[1].source.path, src + "/d/y");
        // The question for f must not offer Replace, since that would put a file where a folder
        // stands.
        QVERIFY(!questions.conflicts[2].canReplace);
    }

    // Fault: "Merge" for all replaced every file inside without a question (the merge
    // question says they are asked about one by one), and a file's "for all" answer settled
    // the folders too. Each kind's "for all" keeps to its kind. Both rows end alike:
    //   src/a.txt, src/d/{x, y, sub/z}      dst/a.txt, dst/d/{y, sub/z} (old)
    void conflictAnswersForAllKeepToTheirKind_data() {
        QTest::addColumn<QList<ConflictAnswer>>("answers");
        QTest::addColumn<ConflictAnswer>("fallback");
        QTest::addColumn<QList<QByteArray>>("asked"); // sources, relative to src, sorted
        // a.txt takes the Skip, d takes "merge for all", which also covers d/sub without a
        // question. The files d/y and d/sub/z are still asked about and get the fallback, Skip.
        // That makes four questions.
        QTest::newRow("merge for all, files still asked")
            << QList{answer(ConflictAnswer::Skip), answer(ConflictAnswer::Replace, true)}
            << answer(ConflictAnswer::Skip) << QList<QByteArray>{"a.txt", "d", "d/sub/z", "d/y"};
        // The Skip for a.txt also settles d/y and d/sub/z, but d and d/sub each need their own
        // Replace. The fallback is Cancel, so one question too many would cancel the run and fail
        // the test.
        QTest::newRow("skip files for all, folders still asked")
            << QList{answer(ConflictAnswer::Skip, true), answer(ConflictAnswer::Replace),
                     answer(ConflictAnswer::Replace)}
            << answer(ConflictAnswer::Cancel) << QList<QByteArray>{"a.txt", "d", "d/sub"};
    }
    // Three old files and two folders collide. All three files end up skipped in both rows, so
    // only the list of questions tells the rows apart.
    void conflictAnswersForAllKeepToTheirKind() {
        QFETCH(QList<ConflictAnswer>, answers);
        QFETCH(ConflictAnswer, fallback);
        QFETCH(QList<QByteArray>, asked);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        for (const QByteArray& root : {src, dst})
            QVERIFY(::mkdir(root, 0755) == 0 && ::mkdir(root + "/d", 0755) == 0 &&
                    ::mkdir(root + "/d/sub", 0755) == 0);
        for (const char* name : {"/a.txt", "/d/y", "/d/sub/z"}) {
            QVERIFY(WriteFile(src + name, "new"));
            QVERIFY(WriteFile(dst + name, "old"));
        }
        // This file has no old counterpart. Its arrival shows that the folders were really merged
        // and not skipped as a whole.
        QVERIFY(WriteFile(src + "/d/x", "x"));

        ScriptedQuestions questions;
        questions.conflictAnswers = answers;
        questions.conflictFallback = fallback;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {src + "/a.txt", src + "/d"}, dst, questions);

        QVERIFY(!result.cancelled);
        QList<QByteArray> sources;
        // Cuts off the source root and the slash after it, so that "<src>/d/y" becomes "d/y" as in
        // the rows.
        for (const ConflictQuestion& question : std::as_const(questions.conflicts))
            sources.append(question.source.path.mid(src.size() + 1));
        // Sorted because the order in which a folder's entries are visited is not what this test
        // checks.
        std::sort(sources.begin(), sources.end());
        QCOMPARE(sources, asked);
        QCOMPARE(TreeListing(dst),
                 (QList<QByteArray>{"a.txt", "d", "d/sub", "d/sub/z", "d/x", "d/y"}));
        for (const char* name : {"/a.txt", "/d/y", "/d/sub/z"})
            QCOMPARE(ReadFile(dst + name), QByteArray("old"));
        QCOMPARE(ReadFile(dst + "/d/x"), QByteArray("x"));
    }

    // Fault: "Replace older only" that replaces a newer or equally old file, or skips an
    // older one; with "for all" it is asked again or reaches past the files.
    //   src/{older, newer, same}: dated 2010          dst: dated 2009, 2011, 2010
    void replaceOlderOnly_data() {
        QTest::addColumn<bool>("forAll");
        QTest::newRow("one by one") << false;
        QTest::newRow("for all") << true;
    }
    void replaceOlderOnly() {
        QFETCH(bool, forAll);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        const qint64 sourceTime = 1262304000; // 2010
        // A year of 365 * 86400 = 31536000 seconds either way gives 1230768000 for the older file
        // and 1293840000 for the newer one.
        const QList<std::pair<QByteArray, qint64>> existingTimes{
            {"older", sourceTime - 365 * 86400},
            {"newer", sourceTime + 365 * 86400},
            {"same", sourceTime}};
        QList<QByteArray> sources;
        for (const auto& [name, time] : existingTimes) {
            QVERIFY(WriteFile(src + '/' + name, "new " + name));
            // Source and destination get the same 500 nanoseconds, so "same" is equal to the last
            // digit and must be skipped.
            QVERIFY(SetTimes(src + '/' + name, sourceTime, 500));
            QVERIFY(WriteFile(dst + '/' + name, "old " + name));
            QVERIFY(SetTimes(dst + '/' + name, time, 500));
            sources.append(src + '/' + name);
        }
        // One nanosecond older is older.
        QVERIFY(WriteFile(src + "/barely", "new barely") && WriteFile(dst + "/barely", "old"));
        // The seconds are equal and only 501 against 500 nanoseconds differ. A comparison of whole
        // seconds would take the two for equally old and skip the file.
        QVERIFY(SetTimes(src + "/barely", sourceTime, 501) &&
                SetTimes(dst + "/barely", sourceTime, 500));
        sources.append(src + "/barely");

        ScriptedQuestions questions;
        // With "for all", a second question would meet Cancel and end the run early. One by one,
        // the fallback repeats ReplaceOlder for the three files after the first.
        questions.conflictFallback =
            answer(forAll ? ConflictAnswer::Cancel : ConflictAnswer::ReplaceOlder);
        questions.conflictAnswers = {answer(ConflictAnswer::ReplaceOlder, forAll)};
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, sources, dst, questions);

        QCOMPARE(questions.conflicts.size(), forAll ? 1 : 4);
        QCOMPARE(ReadFile(dst + "/older"), QByteArray("new older"));
        QCOMPARE(ReadFile(dst + "/barely"), QByteArray("new barely"));
        QCOMPARE(ReadFile(dst + "/newer"), QByteArray("old newer"));
        QCOMPARE(ReadFile(dst + "/same"), QByteArray("old same"));
        // A file left alone because it is not older counts as skipped, not as done. Both lists
        // keep the order of the sources.
        QCOMPARE(result.done, (QList<QByteArray>{src + "/older", src + "/barely"}));
        QCOMPARE(result.skipped, (QList<QByteArray>{src + "/newer", src + "/same"}));
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
    }

    // Fault: a name typed for the new item that replaces what has that name already, makes a
    // file elsewhere ("x/y", ".."), is taken silently for another, or is used "for all". A
    // name that cannot be used is asked about again, saying why; Skip then leaves all as it
    // was.   src/{a.txt, b.txt} (new)         dst/{a.txt, b.txt} (old), dst/sub/
    void renameAnswer_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("free name") << QByteArray("c.txt") << true;
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << true;
        QTest::newRow("taken by another item") << QByteArray("b.txt") << false;
        QTest::newRow("the conflict's own name") << QByteArray("a.txt") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a path") << QByteArray("sub/c.txt") << false;
        QTest::newRow("parent") << QByteArray("..") << false;
        QTest::newRow("dot") << QByteArray(".") << false;
        // 300 bytes is more than the 255 that common Linux file systems allow for one name.
        QTest::newRow("too long") << QByteArray(300, 'n') << false;
    }
    // A usable name settles a.txt at once. An unusable one leads to a second question about a.txt,
    // which the fallback skips. In both cases b.txt is then asked about and skipped.
    void renameAnswer() {
        QFETCH(QByteArray, name);
        QFETCH(bool, usable);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        // The folder exists so that "sub/c.txt" could really be created. It must be refused for
        // being a path, not for lack of a folder.
        QVERIFY(::mkdir(dst + "/sub", 0755) == 0);
        for (const char* file : {"/a.txt", "/b.txt"})
            QVERIFY(WriteFile(src + file, "new") && WriteFile(dst + file, "old"));
        // Taken from the scratch root, not just dst, so that a file that landed one level up would
        // be noticed as well.
        const QList<QByteArray> before = TreeListing(dir.path());

        ScriptedQuestions questions;
        // "For all" is no part of a name: b.txt is asked about all the same.
        questions.conflictAnswers = {answer(ConflictAnswer::Rename, true, name)};
        questions.conflictFallback = answer(ConflictAnswer::Skip);
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt"}, dst, questions);

        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("old"));
        QCOMPARE(ReadFile(dst + "/b.txt"), QByteArray("old"));
        // Usable: a.txt, b.txt. Unusable: a.txt, a.txt again, b.txt.
        QCOMPARE(questions.conflicts.size(), usable ? 2 : 3);
        QVERIFY(questions.conflicts.first().nameProblem.isEmpty());
        QCOMPARE(questions.conflicts.last().source.path, src + "/b.txt");
        // The complaint belongs to the name tried for a.txt and must not carry over to the
        // question about b.txt.
        QVERIFY(questions.conflicts.last().nameProblem.isEmpty());
        if (usable) {
            QCOMPARE(ReadFile(dst + '/' + name), QByteArray("new"));
            QCOMPARE(result.created, QList<QByteArray>{dst + '/' + name});
            QCOMPARE(result.done, QList<QByteArray>{src + "/a.txt"});
            QList<QByteArray> listing{"a.txt", "b.txt", name, "sub"};
            std::sort(listing.begin(), listing.end());
            QCOMPARE(TreeListing(dst), listing);
            return;
        }
        // The repeated question concerns the same pair of files, and hands back the rejected name
        // together with the reason.
        const ConflictQuestion& again = questions.conflicts[1];
        QCOMPARE(again.source.path, src + "/a.txt");
        QCOMPARE(again.existing.path, dst + "/a.txt");
        QCOMPARE(again.triedName, name);
        QVERIFY(!again.nameProblem.isEmpty());
        QCOMPARE(result.skipped, (QList<QByteArray>{src + "/a.txt", src + "/b.txt"}));
        QCOMPARE(TreeListing(dir.path()), before);
    }

    // Fault: pasting into the folder the items are in overwrites them or fails; a second
    // paste reuses a taken name.
    void copyIntoOwnFolderMakesCopyNames() {
        ScratchDir dir;
        const QByteArray folder = dir.path();
        QVERIFY(WriteFile(folder + "/a.txt", "a"));
        // Here for its double extension: the copy must be "archive (copy).tar.gz", with the mark
        // before ".tar.gz" and not before ".gz".
        QVERIFY(WriteFile(folder + "/archive.tar.gz", "tgz"));
        QVERIFY(::mkdir(folder + "/d", 0755) == 0);
        QVERIFY(WriteFile(folder + "/d/inner", "inner"));

        ScriptedQuestions questions;
        const QList<QByteArray> sources{folder + "/a.txt", folder + "/archive.tar.gz",
                                        folder + "/d"};
        QVERIFY(RunOperation(FileOperationKind::Copy, sources, folder, questions).succeeded());
        // The trailing slash must neither hide that this is the items' own folder nor leave a
        // double slash in the created paths checked below.
        const FileOperationResult second =
            RunOperation(FileOperationKind::Copy, sources, folder + "/", questions);
        QVERIFY(second.succeeded());
        // Copying a copy goes on counting: "(copy)" and "(copy 2)" are taken, so this gives "a
        // (copy 3).txt" and not "a (copy) (copy).txt".
        const FileOperationResult third =
            RunOperation(FileOperationKind::Copy, {folder + "/a (copy).txt"}, folder, questions);
        QVERIFY(third.succeeded());

        QCOMPARE(TreeListing(folder),
                 (QList<QByteArray>{"a (copy 2).txt", "a (copy 3).txt", "a (copy).txt", "a.txt",
                                    "archive (copy 2).tar.gz", "archive (copy).tar.gz",
                                    "archive.tar.gz", "d", "d (copy 2)", "d (copy 2)/inner",
                                    "d (copy)", "d (copy)/inner", "d/inner"}));
        QCOMPARE(second.created,
                 (QList<QByteArray>{folder + "/a (copy 2).txt", folder + "/archive (copy 2).tar.gz",
                                    folder + "/d (copy 2)"}));
        // Pasting into the own folder is no conflict, so none of the three runs may ask.
        QVERIFY(questions.conflicts.isEmpty());
    }

    // Fault: copying or moving a file onto itself by another path truncates it (the old
    // file is the new one) or writes a temporary file first.
    void ontoItselfIsRefusedBeforeWriting_data() {
        // The kind travels as a plain int and is cast back when the operation is run, which spares
        // the enum a metatype of its own.
        QTest::addColumn<int>("kind");
        QTest::newRow("copy onto a hard link") << int(FileOperationKind::Copy);
        QTest::newRow("move onto a hard link") << int(FileOperationKind::Move);
    }
    void ontoItselfIsRefusedBeforeWriting() {
        QFETCH(int, kind);
        ScratchDir dir;
        const QByteArray root = dir.path();
        const QByteArray src = root + "/src", other = root + "/other";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(other, 0755) == 0);
        QVERIFY(WriteFile(src + "/f", "precious"));
        // Both names now lead to one inode, so opening the "destination" with truncation would
        // empty the source too. Comparing paths cannot reveal this.
        QVERIFY(::link(src + "/f", other + "/f") == 0);
        const ino_t inode = LStat(src + "/f").st_ino;
        const QList<QByteArray> before = TreeListing(root);

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + "/f"}, other, questions);

        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(questions.errors.size(), 1);
        // Trying again cannot help while both names are the same file, so Retry must not be
        // offered.
        QVERIFY(!questions.errors.first().canRetry);
        // The names do collide, but the refusal has to come first: a Replace answer here would put
        // the only contents at risk.
        QVERIFY(questions.conflicts.isEmpty());
        QCOMPARE(ReadFile(src + "/f"), QByteArray("precious"));
        // The same inode as before shows that the file was left in place, not rewritten under its
        // old name.
        QCOMPARE(LStat(src + "/f").st_ino, inode);
        QCOMPARE(TreeListing(root), before);
    }

    // Fault: the item's own folder reached by another path (a symbolic link to it, a bind
    // mount of it) was taken for another folder, so a copy there was refused as "onto
    // itself" instead of getting a "(copy)" name. A move there has nothing to do.
    void intoOwnFolderByAnotherPath_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("kind");
        for (const char* route : {"symlinked folder", "bind mount"}) {
            QTest::newRow(qPrintable(QString("copy through ") + route))
                << route << int(FileOperationKind::Copy);
            QTest::newRow(qPrintable(QString("move through ") + route))
                << route << int(FileOperationKind::Move);
        }
    }
    // src is reached as "other", through a link or a mount, and src/f and src/d are sent there. A
    // copy must add "(copy)" items beside them, and a move must change nothing and report no
    // failure.
    void intoOwnFolderByAnotherPath() {
        QFETCH(QString, route);
        QFETCH(int, kind);
        ScratchDir dir;
        const QByteArray root = dir.path();
        const QByteArray src = root + "/src", other = root + "/other";
        QVERIFY(::mkdir(src, 0755) == 0);
        QVERIFY(WriteFile(src + "/f", "precious"));
        QVERIFY(::mkdir(src + "/d", 0755) == 0);
        QVERIFY(WriteFile(src + "/d/inner", "inner"));
        bool bound = false;
        if (route == "symlinked folder") {
            QVERIFY(::symlink(src.constData(), other.constData()) == 0);
        } else {
            QVERIFY(::mkdir(other, 0755) == 0);
            // The user is checked first, so mount is attempted only as root. Where it is refused
            // even then, as can happen in a container, the row is skipped and not failed.
            if (::geteuid() != 0 || ::mount(src, other, nullptr, MS_BIND, nullptr) != 0)
                QSKIP("bind mounts need root");
            bound = true;
        }
        const ino_t inode = LStat(src + "/f").st_ino;
        const QList<QByteArray> before = TreeListing(src);

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + "/f", src + "/d"}, other, questions);
        // Unmounted before the checks, because a failing check returns at once and would leave the
        // mount behind. MNT_DETACH takes it out of the tree even if something still has it open.
        if (bound)
            ::umount2(other, MNT_DETACH);

        QVERIFY(result.failed.isEmpty());
        QVERIFY(questions.errors.isEmpty());
        QVERIFY(questions.conflicts.isEmpty());
        QCOMPARE(ReadFile(src + "/f"), QByteArray("precious"));
        QCOMPARE(LStat(src + "/f").st_ino, inode);
        if (FileOperationKind(kind) == FileOperationKind::Move) {
            // The item is already in that folder, so the move must not give it a "(copy)" name
            // either.
            QCOMPARE(TreeListing(src), before);
            return;
        }
        QCOMPARE(TreeListing(src), (QList<QByteArray>{"d", "d (copy)", "d (copy)/inner", "d/inner",
                                                      "f", "f (copy)"}));
        QCOMPARE(ReadFile(src + "/f (copy)"), QByteArray("precious"));
        QCOMPARE(ReadFile(src + "/d (copy)/inner"), QByteArray("inner"));
        // The new items are reported by the path the caller gave, through "other", although they
        // are really in src.
        QCOMPARE(result.created, (QList<QByteArray>{other + "/f (copy)", other + "/d (copy)"}));
    }

    // Fault: a folder copied into itself recurses until the disk is full; a move into its
    // own subfolder loses it.
    void folderIntoItselfIsRefused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("target"); // below the folder
        QTest::newRow("copy into itself") << int(FileOperationKind::Copy) << QByteArray("");
        QTest::newRow("copy into subfolder") << int(FileOperationKind::Copy) << QByteArray("/sub");
        QTest::newRow("move into subfolder") << int(FileOperationKind::Move) << QByteArray("/sub");
        QTest::newRow("move into deep subfolder")
            << int(FileOperationKind::Move) << QByteArray("/sub/deeper");
    }
    // The destination is d itself or a folder below it. The one source must give one failure and
    // one error question, and the listing must show that not even an empty folder was made first.
    void folderIntoItselfIsRefused() {
        QFETCH(int, kind);
        QFETCH(QByteArray, target);
        ScratchDir dir;
        const QByteArray d = dir.path() + "/d";
        QVERIFY(::mkdir(d, 0755) == 0 && ::mkdir(d + "/sub", 0755) == 0 &&
                ::mkdir(d + "/sub/deeper", 0755) == 0);
        QVERIFY(WriteFile(d + "/sub/file", "file"));
        const QList<QByteArray> before = TreeListing(dir.path());

        ScriptedQuestions questions;
        // Answers the refusal with Skip, so that the run ends with a recorded failure and does not
        // wait for a better answer.
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {d}, d + target, questions);

        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(questions.errors.size(), 1);
        QCOMPARE(TreeListing(dir.path()), before);
    }

    // Fault: a cancelled copy leaves a partial file under the real name or its temporary
    // file behind, or (replacing) has already destroyed the old file.
    void cancelDuringLargeCopyLeavesNothingHalfWritten_data() {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new name") << false;
        QTest::newRow("replacing an old file") << true;
    }
    void cancelDuringLargeCopyLeavesNothingHalfWritten() {
        QFETCH(bool, replacing);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        // 48 << 20 is 50331648 bytes, meant to be enough for a progress report to arrive while
        // data is still being copied.
        const qsizetype size = 48 << 20;
        QVERIFY(WriteFile(src + "/big.bin", Noise(size)));
        if (replacing)
            QVERIFY(WriteFile(dst + "/big.bin", "old contents"));

        ScriptedQuestions questions;
        // Needed only by the row with an old file. Under a new name there is no conflict and the
        // answer stays unused.
        questions.conflictAnswers = {answer(ConflictAnswer::Replace)};
        qint64 bytesWhenCancelled = -1;
        FileOperationRequest request{FileOperationKind::Copy, {src + "/big.bin"}, dst, {}};
        const FileOperationResult result =
            RunOperation(request, questions,
                         [&](FileOperationEngine& engine, const FileOperationProgress& progress) {
                             // Acts on the first report that shows any bytes. The starting value
                             // -1 makes sure that cancel is called once and that later reports do
                             // not overwrite the count.
                             if (bytesWhenCancelled < 0 && progress.bytesDone > 0) {
                                 bytesWhenCancelled = progress.bytesDone;
                                 engine.cancel();
                             }
                         });

        QVERIFY(result.cancelled);
        // Makes sure the cancel came in the middle. Had the first report come only at the full
        // size, the checks below would say nothing about half-written files.
        QVERIFY(bytesWhenCancelled > 0 && bytesWhenCancelled < size);
        QVERIFY(result.done.isEmpty());
        // Anything extra in this list would be a partial file or a temporary one left behind.
        QCOMPARE(TreeListing(dst), replacing ? QList<QByteArray>{"big.bin"} : QList<QByteArray>{});
        // Replace had been answered, yet the old contents must last until the new file is
        // complete.
        if (replacing)
            QCOMPARE(ReadFile(dst + "/big.bin"), QByteArray("old contents"));
        QCOMPARE(LStat(src + "/big.bin").st_size, off_t(size));
    }
};

// The class is defined in a source file and uses Q_OBJECT, so the moc output has to be included
// here, after the class definition it refers to.
DYRAFOLD_TEST_MAIN(FileOpsCopyTest)
#include "tst_fileops_copy.moc"
