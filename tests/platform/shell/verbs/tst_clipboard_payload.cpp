// Guards the files on the clipboard: the bytes other file managers expect, their payloads
// read back as they write them (copy and cut), and names that are not UTF-8 kept byte for
// byte through the real clipboard.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/verbs/ClipboardPayload.h"
#include "platform/shell/verbs/ShellClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using Formats = QList<std::pair<QString, QByteArray>>;
Q_DECLARE_METATYPE(Formats)
Q_DECLARE_METATYPE(ClipboardFiles)

namespace {

const QByteArray kOdd = "/tmp/caf\xe9 \xff"; // Latin-1 bytes: not UTF-8

QByteArray dataOf(const QMimeData* data, const char* format) {
    return data ? data->data(QString::fromLatin1(format)) : QByteArray("<no data>");
}

} // namespace

class ClipboardPayloadTest : public QObject {
    Q_OBJECT
private slots:
    // Nautilus refuses empty lines in its format; Dolphin reads the cut mark; both need the
    // raw bytes percent-encoded, never mangled to U+FFFD.
    void writesFormatsExactly_data() {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("gnome");
        QTest::addColumn<QByteArray>("kdeCut");
        QTest::newRow("copy") << false
                              << QByteArray("copy\nfile:///tmp/a%20b\nfile:///tmp/caf%E9%20%FF")
                              << QByteArray();
        QTest::newRow("cut") << true
                             << QByteArray("cut\nfile:///tmp/a%20b\nfile:///tmp/caf%E9%20%FF")
                             << QByteArray("1");
    }
    void writesFormatsExactly() {
        QFETCH(bool, cut);
        QFETCH(QByteArray, gnome);
        QFETCH(QByteArray, kdeCut);
        ShellClipboard::instance().setFiles({{"/tmp/a b", kOdd}, cut});
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(dataOf(data, "text/uri-list"),
                 QByteArray("file:///tmp/a%20b\r\nfile:///tmp/caf%E9%20%FF\r\n"));
        QCOMPARE(dataOf(data, "x-special/gnome-copied-files"), gnome);
        QCOMPARE(data->hasFormat(QStringLiteral("application/x-kde-cutselection")), cut);
        QCOMPARE(dataOf(data, "application/x-kde-cutselection"), kdeCut);
        QCOMPARE(dataOf(data, "text/plain"), "/tmp/a b\n" + kOdd);
        // And back, byte for byte.
        const std::optional<ClipboardFiles> files = ShellClipboard::instance().files();
        QVERIFY(files);
        QCOMPARE(files->paths, (QList<QByteArray>{"/tmp/a b", kOdd}));
        QCOMPARE(files->cut, cut);
    }

    void readsOtherProgramsPayloads_data() {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<bool>("found");
        QTest::addColumn<ClipboardFiles>("expected");
        const auto gnome = [](const QByteArray& text) {
            return std::pair{QStringLiteral("x-special/gnome-copied-files"), text};
        };
        const auto uris = [](const QByteArray& text) {
            return std::pair{QStringLiteral("text/uri-list"), text};
        };
        const auto kdeCut =
            std::pair{QStringLiteral("application/x-kde-cutselection"), QByteArray("1")};
        const auto files = [](QList<QByteArray> paths, bool cut) {
            return ClipboardFiles{std::move(paths), cut};
        };
        QTest::newRow("nautilus copy, trailing newline")
            << Formats{gnome("copy\nfile:///home/u/a%20b\nfile:///home/u/c\n"),
                       uris("file:///home/u/a%20b\r\nfile:///home/u/c\r\n")}
            << true << files({"/home/u/a b", "/home/u/c"}, false);
        QTest::newRow("nautilus cut")
            << Formats{gnome("cut\nfile:///home/u/a"), uris("file:///home/u/a\r\n")} << true
            << files({"/home/u/a"}, true);
        QTest::newRow("dolphin copy") << Formats{uris("file:///d/x\r\nfile:///d/y\r\n")} << true
                                      << files({"/d/x", "/d/y"}, false);
        QTest::newRow("dolphin cut")
            << Formats{uris("file:///d/x\r\n"), kdeCut} << true << files({"/d/x"}, true);
        QTest::newRow("gnome format wins over the uri list")
            << Formats{gnome("copy\nfile:///g"), uris("file:///u\r\n"), kdeCut} << true
            << files({"/g"}, false);
        QTest::newRow("broken gnome format: the uri list")
            << Formats{gnome("move\nfile:///g"), uris("file:///u\r\n")} << true
            << files({"/u"}, false);
        QTest::newRow("raw bytes and localhost")
            << Formats{uris("file://localhost/t/caf%E9\nfile:/t/%C3%A9/\n")} << true
            << files({"/t/caf\xe9", "/t/\xc3\xa9"}, false);
        QTest::newRow("comments and other schemes left out")
            << Formats{uris("# from a browser\r\nsftp://host/x\r\nfile:///y\r\n")} << true
            << files({"/y"}, false);
        QTest::newRow("only remote or trash urls")
            << Formats{gnome("copy\ntrash:///a\nfile://otherhost/b")} << false << ClipboardFiles{};
        QTest::newRow("a NUL in a name is no file")
            << Formats{uris("file:///a%00b\r\n")} << false << ClipboardFiles{};
        QTest::newRow("plain text paths are not files")
            << Formats{{QStringLiteral("text/plain"), QByteArray("/etc/passwd")}} << false
            << ClipboardFiles{};
    }
    void readsOtherProgramsPayloads() {
        QFETCH(Formats, formats);
        QFETCH(bool, found);
        QFETCH(ClipboardFiles, expected);
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : formats)
            data->setData(format, bytes);
        // Through the real clipboard, as a paste reads it.
        QGuiApplication::clipboard()->setMimeData(data);
        const std::optional<ClipboardFiles> files = ShellClipboard::instance().files();
        QCOMPARE(files.has_value(), found);
        if (found) {
            QCOMPARE(files->paths, expected.paths);
            QCOMPARE(files->cut, expected.cut);
        }
    }

    // The offscreen clipboard gives no data at all once cleared.
    void emptyClipboardOffersNothing() {
        QGuiApplication::clipboard()->clear();
        QVERIFY(!ShellClipboard::instance().files());
        QVERIFY(!ReadFilesMimeData(nullptr));
    }

    // The lists dim what we cut, known from what we put there: another program's clipboard
    // is not read back for it (its owner may never answer), and any change of the clipboard
    // by someone else ends our cut. A paste still reads theirs.
    void cutSetFollowsOurOwnFiles() {
        ShellClipboard& clipboard = ShellClipboard::instance();
        QSignalSpy changed(&clipboard, &ShellClipboard::cutChanged);
        clipboard.setFiles({{"/w/a"}, true});
        QVERIFY(clipboard.isCut("/w/a"));
        QVERIFY(clipboard.hasCutIn("/w"));
        QVERIFY(!clipboard.isCut("/w/b"));
        QCOMPARE(changed.count(), 1);

        auto* data = new QMimeData;
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "cut\nfile:///w/b");
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(!clipboard.hasCut());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(clipboard.files(), (ClipboardFiles{{"/w/b"}, true}));

        clipboard.setFiles({{"/w/a"}, true});
        clipboard.setFiles({{"/w/a"}, false});
        QVERIFY(!clipboard.hasCut());
        QCOMPARE(changed.count(), 4);
    }

    // After a move only what was not moved stays on offer; a clipboard changed since the
    // paste read it, by us or by someone else, is left alone.
    void forgetMovedKeepsWhatWasLeft() {
        ShellClipboard& clipboard = ShellClipboard::instance();
        const ClipboardFiles pasted{{"/m/a", "/m/b"}, true};
        clipboard.setFiles(pasted);
        clipboard.forgetMoved(clipboard.offer(), {"/m/a"});
        QCOMPARE(clipboard.files(), (ClipboardFiles{{"/m/b"}, true}));
        clipboard.forgetMoved(clipboard.offer(), {"/m/b"});
        QVERIFY(!clipboard.files());

        clipboard.setFiles(pasted);
        ClipboardOffer offer = clipboard.offer();
        clipboard.setFiles({{"/other"}, false});
        clipboard.forgetMoved(offer, {"/m/a", "/m/b"});
        QCOMPARE(clipboard.files(), (ClipboardFiles{{"/other"}, false}));

        clipboard.setFiles(pasted);
        offer = clipboard.offer();
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), "file:///m/a\r\n");
        QGuiApplication::clipboard()->setMimeData(data);
        clipboard.forgetMoved(offer, {"/m/a", "/m/b"});
        QCOMPARE(clipboard.files(), (ClipboardFiles{{"/m/a"}, false}));
    }
};

DYRAFOLD_TEST_MAIN(ClipboardPayloadTest)
#include "tst_clipboard_payload.moc"
