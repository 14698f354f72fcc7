// Guards the names a copy gets when its own is taken: the suffix goes before the extension,
// a name that already has one counts on, and nothing passes the 255-byte limit or cuts a
// UTF-8 sequence in two.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/CopyNames.h"
#include "platform/shell/IconTheme.h"

#include <QTest>

class FileOpsNamesTest : public QObject {
    Q_OBJECT
private slots:
    void candidateNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("expected");
        const int copyOf = int(NameStyle::CopyOf), numbered = int(NameStyle::Numbered);
        QTest::newRow("first copy")
            << QByteArray("a.txt") << false << copyOf << 1 << QByteArray("a (copy).txt");
        QTest::newRow("second copy")
            << QByteArray("a.txt") << false << copyOf << 2 << QByteArray("a (copy 2).txt");
        QTest::newRow("copy of a copy")
            << QByteArray("a (copy).txt") << false << copyOf << 1 << QByteArray("a (copy 2).txt");
        QTest::newRow("copy of copy 5")
            << QByteArray("a (copy 5).txt") << false << copyOf << 1 << QByteArray("a (copy 6).txt");
        QTest::newRow("keep both")
            << QByteArray("a.txt") << false << numbered << 1 << QByteArray("a (2).txt");
        QTest::newRow("keep both of (2)")
            << QByteArray("a (2).txt") << false << numbered << 1 << QByteArray("a (3).txt");
        QTest::newRow("not a count") << QByteArray("a (draft).txt") << false << numbered << 1
                                     << QByteArray("a (draft) (2).txt");
        QTest::newRow("folder keeps its dot")
            << QByteArray("my.dir") << true << copyOf << 1 << QByteArray("my.dir (copy)");
        QTest::newRow("hidden file")
            << QByteArray(".bashrc") << false << copyOf << 1 << QByteArray(".bashrc (copy)");
        QTest::newRow("compressed tar")
            << QByteArray("src.tar.gz") << false << copyOf << 1 << QByteArray("src (copy).tar.gz");
        QTest::newRow("plain tar")
            << QByteArray("src.tar") << false << numbered << 1 << QByteArray("src (2).tar");
        QTest::newRow("trailing dot")
            << QByteArray("end.") << false << copyOf << 1 << QByteArray("end. (copy)");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe.bin") << false << copyOf << 1
                                   << QByteArray("\xff\xfe (copy).bin");
    }
    void candidateNames() {
        QFETCH(QByteArray, name);
        QFETCH(bool, isFolder);
        QFETCH(int, style);
        QFETCH(int, n);
        QFETCH(QByteArray, expected);
        QCOMPARE(CandidateName(name, isFolder, NameStyle(style), n), expected);
    }

    // Fault: a long name that gets longer than the file system allows (the copy fails), or
    // is cut inside a multi-byte character (the name turns to garbage).
    void longNamesAreShortenedOnCharacterBoundaries() {
        QByteArray stem;
        while (stem.size() < 250)
            stem += "\xc3\xa9"; // é, two bytes
        const QByteArray name = stem + ".txt";
        const QByteArray copy = CandidateName(name, false, NameStyle::CopyOf, 12);
        QVERIFY(copy.size() <= 255);
        QVERIFY(copy.endsWith(" (copy 12).txt"));
        const QByteArray kept = copy.left(copy.size() - qsizetype(strlen(" (copy 12).txt")));
        QVERIFY(stem.startsWith(kept));
        QCOMPARE(QString::fromUtf8(kept).toUtf8(), kept); // still valid UTF-8
    }
};

DYRAFOLD_TEST_MAIN(FileOpsNamesTest)
#include "tst_fileops_names.moc"
