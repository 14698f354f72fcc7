// Guards the properties window: folder totals that follow no link (a loop would count
// forever, or count a tree twice), the count stopping with the window, permission changes
// that touch only the boxes the user changed and report failure, and raw-byte names.

#include "DeepTrees.h"
#include "DialogFixtures.h"
#include "FaultFixtures.h"
#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/properties/PropertiesDialog.h"
#include "platform/shell/properties/PropertiesWindow.h"
#include "platform/shell/properties/TreeTotals.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

namespace {

// root/
//   a            100 bytes
//   link-to-a -> a
//   sub/
//     b          50 bytes
//     l -> ..    a loop, never to be followed
//     deeper/
//       c        7 bytes
//       \xff.bin 3 bytes (a name that is not UTF-8)
void makeTree(const ScratchTree& tree) {
    tree.file("a", QByteArray(100, 'a'));
    tree.link("link-to-a", "a");
    tree.folder("sub");
    tree.file("sub/b", QByteArray(50, 'b'));
    tree.link("sub/l", "..");
    tree.folder("sub/deeper");
    tree.file("sub/deeper/c", QByteArray(7, 'c'));
    tree.file("sub/deeper/\xff.bin", "xyz");
}

QString field(QWidget* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no field %1>").arg(QLatin1String(name));
}

QCheckBox* permission(QWidget* dialog, const char* name) {
    return dialog->findChild<QCheckBox*>(QStringLiteral("permission_") + QLatin1String(name));
}

void waitForCount(PropertiesDialog& dialog) {
    if (dialog.isCounting()) {
        QSignalSpy done(&dialog, &PropertiesDialog::countFinished);
        QVERIFY(done.wait(30000));
    }
}

quint32 modeOf(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFF;
}

} // namespace

class PropertiesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void countsTreeWithoutFollowingLinks_data() {
        QTest::addColumn<QList<QByteArray>>("items");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("folders");
        QTest::addColumn<qint64>("bytes");
        // Links count as files of their own length: "a" is 1 byte, ".." is 2.
        QTest::newRow("whole tree")
            << QList<QByteArray>{""} << qint64(6) << qint64(3) << qint64(100 + 1 + 50 + 2 + 7 + 3);
        QTest::newRow("folder holding the loop")
            << QList<QByteArray>{"sub"} << qint64(4) << qint64(2) << qint64(50 + 2 + 7 + 3);
        QTest::newRow("file, link and folder") << QList<QByteArray>{"a", "link-to-a", "sub/deeper"}
                                               << qint64(4) << qint64(1) << qint64(100 + 1 + 7 + 3);
        QTest::newRow("loop link alone")
            << QList<QByteArray>{"sub/l"} << qint64(1) << qint64(0) << qint64(2);
    }
    void countsTreeWithoutFollowingLinks() {
        QFETCH(QList<QByteArray>, items);
        QFETCH(qint64, files);
        QFETCH(qint64, folders);
        QFETCH(qint64, bytes);
        ScratchTree tree;
        makeTree(tree);
        QList<QByteArray> paths;
        for (const QByteArray& item : items)
            paths << (item.isEmpty() ? tree.root() : tree.path(item));
        std::atomic<bool> stop{false};
        TreeTotals totals;
        QVERIFY(CountTrees(paths, stop, {}, totals));
        QCOMPARE(totals.files, files);
        QCOMPARE(totals.folders, folders);
        QCOMPARE(totals.bytes, bytes);
        QCOMPARE(totals.unreadable, qint64(0));
    }

    void stoppedCountEndsEarly() {
        ScratchTree tree;
        makeTree(tree);
        std::atomic<bool> stop{true};
        TreeTotals totals;
        QVERIFY(!CountTrees({tree.root()}, stop, {}, totals));
        QCOMPARE(totals.files + totals.folders, qint64(0));
    }

    // As root too: the count's thread is made while root's override of file modes is dropped.
    void unreadableFolderIsReported() {
        ScratchTree tree;
        makeTree(tree);
        const QByteArray unreadable = tree.path("sub/deeper");
        QCOMPARE(::chmod(unreadable.constData(), 0), 0);
        const auto readable = qScopeGuard([&] { ::chmod(unreadable.constData(), 0755); });
        HonouredFileModes modes;
        QVERIFY(modes.held());
        PropertiesDialog dialog({tree.path("sub")});
        waitForCount(dialog);
        QCOMPARE(field(&dialog, "contents"), "2 files, 1 folder; 1 folder could not be read");
    }

    // Deeper than a thread's stack and than PATH_MAX: every level counted, none unreadable,
    // with the soft limit of open files a desktop session gives.
    void countsTreesDeeperThanThePathLimit_data() { AddDeepChainRows(); }
    void countsTreesDeeperThanThePathLimit() {
        const DeepChainCase deep;
        QVERIFY(deep.made());
        PropertiesDialog dialog({deep.top()});
        waitForCount(dialog);
        QCOMPARE(field(&dialog, "contents"),
                 QStringLiteral("1 file, %1 folders").arg(QLocale().toString(deep.levels())));
        QCOMPARE(field(&dialog, "size"), FormatTotalSize(6));
    }

    // The window shows the folder's contents without the folder itself, and its total.
    void singleFolderShowsFinalTotals() {
        ScratchTree tree;
        makeTree(tree);
        PropertiesDialog dialog({tree.path("sub")});
        QCOMPARE(field(&dialog, "name"), "sub");
        QCOMPARE(field(&dialog, "location"), QString::fromUtf8(tree.root()));
        waitForCount(dialog);
        QCOMPARE(field(&dialog, "contents"), "4 files, 1 folder");
        QCOMPARE(field(&dialog, "size"), "62 bytes");
    }

    void severalItemsShowCountAndTotal() {
        ScratchTree tree;
        makeTree(tree);
        tree.file("big", QByteArray(2048, 'x'));
        PropertiesDialog dialog({tree.path("a"), tree.path("big"), tree.path("sub")});
        QCOMPARE(field(&dialog, "items"), "3 items");
        QCOMPARE(field(&dialog, "location"), QString::fromUtf8(tree.root()));
        waitForCount(dialog);
        QCOMPARE(field(&dialog, "contents"), "6 files, 2 folders");
        QCOMPARE(field(&dialog, "size"), FormatTotalSize(100 + 2048 + 62));
        QVERIFY(!dialog.findChild<QCheckBox*>()); // no permissions for several
    }

    // Names are shown lossily, but every call uses the bytes: a decoded and re-encoded
    // path would name no file, and the size would be missing.
    void rawByteNameIsReadByItsBytes() {
        ScratchTree tree;
        makeTree(tree);
        PropertiesDialog dialog({tree.path("sub/deeper/\xff.bin")});
        QCOMPARE(field(&dialog, "name"), QStringLiteral("\uFFFD.bin"));
        QCOMPARE(field(&dialog, "size"), "3 bytes");
        QVERIFY(!field(&dialog, "owner").isEmpty());
    }

    void linksShowTheirTarget() {
        ScratchTree tree;
        makeTree(tree);
        tree.link("dangling", "nowhere");
        PropertiesDialog toFile({tree.path("link-to-a")});
        QCOMPARE(field(&toFile, "linkTarget"), "a");
        QVERIFY(field(&toFile, "type").startsWith("Link to "));
        QCOMPARE(field(&toFile, "size"), "100 bytes"); // the target's
        PropertiesDialog loop({tree.path("sub/l")});
        QCOMPARE(field(&loop, "linkTarget"), "..");
        QVERIFY(!loop.isCounting()); // a link to a folder is not counted through
        PropertiesDialog dangling({tree.path("dangling")});
        QCOMPARE(field(&dangling, "linkTarget"), "nowhere");
        QVERIFY(!permission(&dangling, "user_read")); // nothing to change
    }

    // Apply changes only the boxes the user changed: bits changed on disk meanwhile by
    // someone else stay as they are now.
    void applyChangesOnlyTheToggledBits() {
        ScratchTree tree;
        tree.file("f", "x");
        const QByteArray path = tree.path("f");
        QCOMPARE(::chmod(path.constData(), 0644), 0);
        PropertiesDialog dialog({path});
        QVERIFY(permission(&dialog, "user_write")->isChecked());
        QVERIFY(!permission(&dialog, "user_execute")->isChecked());
        QPushButton* applyButton =
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
        QVERIFY(!applyButton->isEnabled());
        permission(&dialog, "user_execute")->setChecked(true);
        permission(&dialog, "other_read")->setChecked(false);
        QVERIFY(applyButton->isEnabled());
        QCOMPARE(::chmod(path.constData(), 0664), 0); // another program, meanwhile
        QTest::mouseClick(applyButton, Qt::LeftButton);
        QCOMPARE(modeOf(path), quint32(0760));
        QVERIFY(!applyButton->isEnabled());
        QVERIFY(permission(&dialog, "group_write")->isChecked()); // shows the disk now
    }

    void okAppliesAndCloses() {
        ScratchTree tree;
        tree.file("f", "x");
        const QByteArray path = tree.path("f");
        QCOMPARE(::chmod(path.constData(), 0600), 0);
        ShowPropertiesWindow(nullptr, {path});
        QPointer<PropertiesDialog> dialog;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<PropertiesDialog*>(widget))
                dialog = found;
        QVERIFY(dialog && dialog->isVisible());
        permission(dialog, "group_read")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(modeOf(path), quint32(0640));
        QTRY_VERIFY(!dialog); // freed when closed
    }

    // A failed chmod is reported, and OK keeps the window open with the user's choice.
    void failedChangeIsReportedAndKeepsTheWindow() {
        ScratchTree tree;
        tree.file("f", "x");
        PropertiesDialog dialog({tree.path("f")});
        dialog.show();
        permission(&dialog, "other_write")->setChecked(true);
        QCOMPARE(::unlink(tree.path("f").constData()), 0);
        MessageBoxCatcher boxes;
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
        QVERIFY(boxes.seen().first().text.startsWith("Unable to change the permissions of 'f': "));
        QVERIFY(dialog.isVisible());
        QVERIFY(permission(&dialog, "other_write")->isChecked());
    }

    void ownerOfOthersFilesCannotChangeThem() {
        if (RunningAsRoot())
            QSKIP("root may change every file");
        PropertiesDialog dialog({"/"});
        QVERIFY(!permission(&dialog, "user_read")->isEnabled());
    }

    // Closing while a big tree is being counted stops the worker; the window goes away
    // without waiting for the count to end and without a signal reaching a dead window.
    void closingStopsTheCount() {
        ScratchTree tree;
        for (int i = 0; i < 200; ++i) {
            const QByteArray folder = "d" + QByteArray::number(i);
            tree.folder(folder);
            for (int j = 0; j < 20; ++j)
                tree.file(folder + "/f" + QByteArray::number(j));
        }
        ShowPropertiesWindow(nullptr, {tree.root()});
        QPointer<PropertiesDialog> dialog;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<PropertiesDialog*>(widget))
                dialog = found;
        QVERIFY(dialog);
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    void goneItemsAreSkipped() {
        ScratchTree tree;
        const int before = QApplication::topLevelWidgets().size();
        ShowPropertiesWindow(nullptr, {tree.path("missing")});
        ShowPropertiesWindow(nullptr, {});
        QCOMPARE(QApplication::topLevelWidgets().size(), before);
    }
};

DYRAFOLD_TEST_MAIN(PropertiesWindowTest)
#include "tst_properties_window.moc"
