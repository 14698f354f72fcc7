// The help window opens the file at the asked topic, and says so in the window when the
// file or the topic is missing (never a crash or a blank window).

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/help/THelpViewer.h"
#include "platform/shell/IconTheme.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The preamble stands before the first @topic line, so it belongs to no topic. The second heading
// has extra spaces around its title, which the parser has to strip.
const char* kSample = "ignored preamble\n"
                      "@topic 1000 Overview\n"
                      "<p>Two panes. See <a href=\"topic:1020\">Refresh</a>.</p>\n"
                      "@topic 1020   Refresh File List  \n"
                      "<p>Reads the folder again.</p>\n";

// Returns the path of a fresh sample file, valid only while the caller's QTemporaryDir lives. The
// QFile closes on return, so the text is on disk before the viewer opens it.
QString writeSample(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("DYRAF.HLP"));
    QFile file(path);
    // QVERIFY can't be used in a function that returns a value, so a failure here ends the whole
    // run.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the sample help file");
    file.write(kSample);
    return path;
}

} // namespace

// Each private slot is a test that Qt Test runs by itself, and each builds its own viewer, so no
// state passes between them.
class HelpViewerTest : public QObject {
    Q_OBJECT
private slots:
    void parsesTopicsByContext() {
        const HelpFile file = HelpFile::parse(QString::fromUtf8(kSample));
        QCOMPARE(file.topics.keys(), (QList<int>{1000, 1020}));
        QCOMPARE(file.topics[1020].title, QStringLiteral("Refresh File List"));
        QVERIFY(file.topics[1000].body.contains(QStringLiteral("Two panes")));
        QVERIFY(!file.topics[1000].body.contains(QStringLiteral("preamble")));
    }

    void opensAtTheAskedTopicAndFollowsLinks() {
        QTemporaryDir dir;
        THelpViewer viewer;
        viewer.showTopic(writeSample(dir), 1020);
        QCOMPARE(viewer.currentTopic(), 1020);
        QVERIFY(viewer.shownText().contains(QStringLiteral("Reads the folder again")));

        // The list is looked up by its object name, so renaming HelpContents in the viewer breaks
        // this lookup.
        auto* contents = viewer.findChild<QListWidget*>(QStringLiteral("HelpContents"));
        QCOMPARE(contents->count(), 2);
        // Row 0 is topic 1000. Selecting it from code must turn the page away from 1020.
        contents->setCurrentRow(0);
        QCOMPARE(viewer.currentTopic(), 1000);
    }

    void missingFileIsSaidInTheWindow() {
        THelpViewer viewer;
        viewer.showTopic(QStringLiteral("/nonexistent/DYRAF.HLP"), 1000);
        // -1 stands for no topic shown, here and for an unknown topic.
        QCOMPARE(viewer.currentTopic(), -1);
        QVERIFY(viewer.shownText().contains(QStringLiteral("/nonexistent/DYRAF.HLP")));
        QVERIFY(viewer.shownText().contains(QStringLiteral("could not be opened")));
    }

    void missingTopicIsSaidInTheWindow() {
        QTemporaryDir dir;
        THelpViewer viewer;
        // The file itself opens and holds topics 1000 and 1020, so only the topic lookup can fail.
        viewer.showTopic(writeSample(dir), 4242);
        QCOMPARE(viewer.currentTopic(), -1);
        QVERIFY(viewer.shownText().contains(QStringLiteral("no topic 4242")));
    }
};

DYRAFOLD_TEST_MAIN(HelpViewerTest)
#include "tst_help_viewer.moc"
