// A mount that stops answering (a FUSE file system of the tests' own whose every call waits),
// met by the real main window: started next to it and inside it, browsed into and out of,
// Computer, the Trash and properties beside it, the gestures that test a path before they act
// (drag and drop, rename, New Folder, find, Speed Dirs) on it and beside it, and the window
// closed while it hangs. The GUI thread must answer throughout (UiWatchdog ends the test when
// it does not), and nothing may wait for the mount.
//
//   <scratch>/parent/
//       hung/        the mount: folder/ (inner/), file.txt, picture.jpg
//       note.txt
//       sibling/sub/

#include "HangingMount.h"
#include "ModalBoxes.h"
#include "ModalDialogs.h"
#include "PaneDriving.h"
#include "ProgramCopy.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "UiWatchdog.h"
#include "app/FormMain.h"
#include "app/SettingsNames.h"
#include "panes/FolderPane.h"
#include "panes/FormRename.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/shell/find/FindDialog.h"
#include "platform/shell/find/FindResultsModel.h"
#include "platform/shell/properties/PropertiesDialog.h"
#include "platform/shell/properties/PropertiesWindow.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"
#include "platform/widgets/FlatButtons.h"
#include "speeddirs/FormPrgSpeed.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// Deadlines add up on the way into the mount (its probe, the tree's read, the list's read).
constexpr int kPatience = 15000;

QString overlay(const TFolderPane* pane) {
    const auto* label = pane->list->findChild<QLabel*>(QStringLiteral("readError"));
    return label && label->isVisible() ? label->text() : QString();
}

QList<QByteArray> names(const TFolderPane* pane) {
    QList<QByteArray> shown;
    for (int i = 0; i < pane->list->count(); ++i)
        shown << pane->list->ItemData(i).name;
    std::sort(shown.begin(), shown.end());
    return shown;
}

bool greyed(const QModelIndex& index) {
    const QVariant brush = index.data(Qt::ForegroundRole);
    return brush.isValid() && brush.value<QBrush>() == QGuiApplication::palette().brush(
                                                           QPalette::Disabled, QPalette::Text);
}

// The folders above with the mount blocked, and the main window, started with its panes'
// last folders set. The window goes first, while the mount still hangs.
struct HungFixture {
    ScratchDir dir;
    const QByteArray parent = dir / "parent";
    const QByteArray hung = parent + "/hung";
    const QByteArray sibling = parent + "/sibling";
    std::unique_ptr<HangingMount> mount;
    std::unique_ptr<TFormMain> form;

    HungFixture() {
        ::mkdir(parent.constData(), 0755);
        ::mkdir(sibling.constData(), 0755);
        ::mkdir((sibling + "/sub").constData(), 0755);
        QFile note(QFile::decodeName(parent + "/note.txt"));
        if (note.open(QIODevice::WriteOnly))
            note.write("a note beside the mount\n");
        note.close();
        mount = std::make_unique<HangingMount>(hung);
        if (mount->mounted())
            mount->block("all");
    }
    // A new store with these last folders (none stored for an empty one).
    static void storeLastFolders(const QByteArray& pane1, const QByteArray& pane2) {
        QFile::remove(UserStorePath());
        TRegistry store;
        store.OpenKey(SettingsNames::kProgramKeyFromRoot, true);
        for (const auto& [name, path] :
             {std::pair{"LastPathUsed1", pane1}, {"LastPathUsed2", pane2}})
            if (!path.isEmpty())
                store.WriteString(QLatin1String(name), QFile::decodeName(path));
    }
    // Starts the window with these last folders.
    void start(const QByteArray& pane1, const QByteArray& pane2) {
        storeLastFolders(pane1, pane2);
        form = std::make_unique<TFormMain>();
        form->FormCreate({QStringLiteral("dyrafold")});
        form->show();
    }
    // Starts the window with both panes beside the mount; true once pane 1 lists their folder.
    bool startBeside() {
        start(parent, parent);
        return QTest::qWaitFor([this] { return pane1()->list->count() == 3; }, kPatience);
    }
    TFolderPane* pane1() const { return form->pane1(); }
    TFolderPane* pane2() const { return form->pane2(); }
    QModelIndex row(const TFolderPane* pane, const QByteArray& name) const {
        return pane->list->model()->index(IndexOf(pane->list, name), 0);
    }
};

// Drags paths over the pane's list to the row named onto and drops them there, as Qt
// delivers a drag from this or any program: whether the drop was taken.
bool dropOnto(TFolderPane* pane, const QList<QByteArray>& paths, const QByteArray& onto) {
    QAbstractItemView* view = pane->list->currentView();
    const QModelIndex target = view->model()->index(IndexOf(pane->list, onto), 0);
    const QPoint at = view->visualRect(target).center();
    QMimeData data;
    QList<QUrl> urls;
    for (const QByteArray& path : paths)
        urls << QUrl::fromLocalFile(QFile::decodeName(path));
    data.setUrls(urls);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
}

#define REQUIRE_MOUNT(f)                                                                           \
    do {                                                                                           \
        if (!EnterPrivateMountNamespace().isEmpty())                                               \
            QSKIP(qPrintable(EnterPrivateMountNamespace()));                                       \
        QVERIFY2((f).mount->mounted(), qPrintable((f).mount->problem()));                          \
    } while (false)

} // namespace

class HungMountsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiWatchdog> watchdog_;

private slots:
    void init() { watchdog_ = std::make_unique<UiWatchdog>(); }
    void cleanup() { watchdog_.reset(); }

    // Start-up with one pane's last folder inside the mount and the other's beside it: the
    // pane beside it lists the mount point as a folder that does not answer, the pane inside
    // goes as far as the mount and says it does not answer.
    void startsBesideAndInsideAHungMount() {
        HungFixture started;
        REQUIRE_MOUNT(started);
        started.start(started.hung + "/folder", started.parent);
        TFolderPane* inside = started.pane1();
        TFolderPane* beside = started.pane2();

        QTRY_COMPARE_WITH_TIMEOUT(names(beside), (QList<QByteArray>{"hung", "note.txt", "sibling"}),
                                  kPatience);
        const QModelIndex mountPoint = started.row(beside, "hung");
        QVERIFY(mountPoint.data(FileListModel::IsFolderRole).toBool());
        QVERIFY(greyed(mountPoint));
        QCOMPARE(mountPoint.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("hung is not responding"));
        QTRY_COMPARE(beside->objectsLabel->text(), QStringLiteral("3 Object(s)"));
        QTRY_VERIFY(beside->detailsLabel->text().contains(QStringLiteral(" (Disk Free : ")));

        QTRY_COMPARE_WITH_TIMEOUT(overlay(inside), QStringLiteral("This folder is not responding"),
                                  kPatience);
        QCOMPARE(inside->tree->selectedLocation(), ShellLocation::fileSystem(started.hung));
        QVERIFY(greyed(inside->tree->selectedNode()));
        QCOMPARE(inside->headerPanel->text(), QFile::decodeName(started.hung));
        QVERIFY(!started.mount->blockedCalls().isEmpty()); // the program did meet the mount
    }

    // Browsing into the mount and out again, the other pane going its own way meanwhile;
    // Computer shows the volume greyed with a tooltip, and once the mount answers again it is
    // seen as soon as it is opened.
    void paneOnAHungMountStaysUsable() {
        HungFixture g;
        REQUIRE_MOUNT(g);
        QVERIFY(g.startBeside());
        TFolderPane* pane = g.pane1();

        SelectOnly(pane->list, IndexOf(pane->list, "hung"));
        pane->list->openSelection();
        QTRY_COMPARE_WITH_TIMEOUT(overlay(pane), QStringLiteral("This folder is not responding"),
                                  kPatience);
        QVERIFY(ShowFolder(g.pane2(), ShellLocation::fileSystem(g.sibling + "/sub")));

        pane->upButton->click();
        QTRY_COMPARE(pane->list->folder(), ShellLocation::fileSystem(g.parent));
        QTRY_COMPARE_WITH_TIMEOUT(names(pane), (QList<QByteArray>{"hung", "note.txt", "sibling"}),
                                  kPatience);
        QCOMPARE(overlay(pane), QString());
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(g.sibling + "/sub")));
        QCOMPARE(overlay(pane), QString());

        QVERIFY(ShowFolder(pane, ShellLocation::computer()));
        const auto volumeRow = [&] {
            for (int i = 0; i < pane->list->count(); ++i)
                if (pane->list->ItemData(i).location == ShellLocation::fileSystem(g.hung))
                    return pane->list->model()->index(i, 0);
            return QModelIndex();
        };
        QVERIFY(volumeRow().isValid());
        QVERIFY(greyed(volumeRow()));
        QCOMPARE(volumeRow().data(Qt::ToolTipRole).toString(),
                 QFile::decodeName(g.hung) + QStringLiteral(" is not responding"));
        QCOMPARE(pane->list->ItemData(0).name, QByteArray("/"));
        QVERIFY(!greyed(pane->list->model()->index(0, 0)));

        g.mount->release();
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(g.hung)));
        QCOMPARE(names(pane), (QList<QByteArray>{"file.txt", "folder", "picture.jpg"}));
        QCOMPARE(overlay(pane), QString());
        QVERIFY(ShowFolder(pane, ShellLocation::computer()));
        QVERIFY(volumeRow().isValid());
        QVERIFY(!greyed(volumeRow()));
    }

    // The Trash, properties and a file sent to the Trash beside a mount that does not answer.
    void trashAndPropertiesBesideAHungMount() {
        HungFixture g;
        REQUIRE_MOUNT(g);
        QVERIFY(g.startBeside());
        TFolderPane* pane = g.pane1();

        MessageBoxCatcher boxes; // answers the question with Yes
        pane->list->setFocus();
        SelectOnly(pane->list, IndexOf(pane->list, "note.txt"));
        g.form->DeleteBtnClick();
        QTRY_COMPARE_WITH_TIMEOUT(names(pane), (QList<QByteArray>{"hung", "sibling"}), kPatience);
        QVERIFY(ShowFolder(pane, ShellLocation::trash()));
        QTRY_VERIFY(IndexOf(pane->list, "note.txt") >= 0);

        const auto openDialogs = [] {
            QList<PropertiesDialog*> dialogs;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<PropertiesDialog*>(widget);
                    dialog && dialog->isVisible())
                    dialogs << dialog;
            return dialogs;
        };
        ShowPropertiesWindow(g.form.get(), {g.sibling});
        QTRY_COMPARE(openDialogs().size(), 1);
        openDialogs().first()->close();
        QTRY_COMPARE(openDialogs().size(), 0);

        const qsizetype seen = boxes.seen().size();
        ShowPropertiesWindow(g.form.get(), {g.hung});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), seen + 1, kPatience);
        QCOMPARE(boxes.seen().last().text,
                 QStringLiteral("The properties of \"hung\" cannot be read: its file system does "
                                "not answer."));
        QCOMPARE(openDialogs().size(), 0);

        // The folder holding it: the count waits in the mount, and closing does not wait.
        ShowPropertiesWindow(g.form.get(), {g.parent});
        QTRY_COMPARE(openDialogs().size(), 1);
        QPointer<PropertiesDialog> counting = openDialogs().first();
        QTest::qWait(200);
        QVERIFY(counting->isCounting());
        counting->close();
        QTRY_VERIFY(!counting);
    }

    // Gestures that test a path before they act, done on the mount or on its mount point
    // from beside it: each says the file system does not answer (or goes on without it) and
    // changes nothing, the window answering throughout.
    void gesturesOnAHungMount_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("inside");   // done with pane 1 inside the mount
        QTest::addColumn<QString>("shown"); // what a box says; empty: no box
        for (const auto& [gesture, inside, shown] : {
                 std::tuple{"drag the mount point", false, ""},
                 {"drop onto the mount point", false, ""},
                 {"rename onto the mount point", false,
                  "hung is not responding: nothing was renamed."},
                 {"rename inside", true, "hung is not responding: nothing was renamed."},
                 {"rename in place inside", false,
                  "hung is not responding: the item may be renamed once it answers."},
                 {"new folder inside", true, "hung is not responding: no folder was made."},
                 {"find: open the mount point", false, "hung is not responding."},
                 {"speed dir editor inside", true, ""},
             })
            QTest::newRow(gesture)
                << QString::fromUtf8(gesture) << inside << QString::fromUtf8(shown);
    }
    void gesturesOnAHungMount() {
        QFETCH(QString, gesture);
        QFETCH(bool, inside);
        QFETCH(QString, shown);
        HungFixture g;
        REQUIRE_MOUNT(g);
        QVERIFY(g.startBeside());
        TFolderPane* pane = g.pane1();
        if (inside) {
            SelectOnly(pane->list, IndexOf(pane->list, "hung"));
            pane->list->openSelection();
            QTRY_COMPARE_WITH_TIMEOUT(overlay(pane),
                                      QStringLiteral("This folder is not responding"), kPatience);
        }
        const QList<QByteArray> besideBefore = names(g.pane2());
        MessageBoxCatcher boxes;
        pane->list->setFocus();

        if (gesture == "drag the mount point") {
            QVERIFY(!dropOnto(g.pane2(), {g.hung}, "sibling"));
        } else if (gesture == "drop onto the mount point") {
            QVERIFY(!dropOnto(pane, {g.parent + "/note.txt"}, "hung"));
        } else if (gesture == "rename onto the mount point") {
            SelectOnly(pane->list, IndexOf(pane->list, "note.txt"));
            bool opened = false;
            WhenDialogOpens<TFormRename>(
                [](TFormRename* dialog) {
                    dialog->findChild<QLineEdit*>(QStringLiteral("EditName"))
                        ->setText(QStringLiteral("hung"));
                    dialog->findChild<QPushButton*>(QStringLiteral("ButtOK"))->click();
                },
                &opened);
            g.form->ButtRename1Click();
            QVERIFY(opened);
        } else if (gesture == "rename in place inside") {
            // Listed while it answered; it stops as the new name is typed.
            g.mount->release();
            QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(g.hung)));
            SelectOnly(pane->list, IndexOf(pane->list, "file.txt"));
            g.mount->block("all");
            QAbstractItemView* view = pane->list->currentView();
            view->setFocus();
            view->edit(view->model()->index(IndexOf(pane->list, "file.txt"), 0));
            auto* editor = view->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("renamed.txt"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!pane->list->isEditing());
        } else if (gesture == "rename inside") {
            g.form->ButtRename1Click();
        } else if (gesture == "new folder inside") {
            g.form->ButtNewFolderClick();
        } else if (gesture == "find: open the mount point") {
            QByteArray shownFolder;
            FindDialog find(g.parent, [&](const QByteArray& folder) { shownFolder = folder; });
            FoundItem item;
            item.folder = g.parent;
            item.name = "hung";
            item.isFolder = true;
            find.results()->append({item});
            auto* results = find.findChild<QAbstractItemView*>(QStringLiteral("results"));
            find.activate(results->model()->index(0, 0));
            QCOMPARE(shownFolder, QByteArray());
        } else if (gesture == "speed dir editor inside") {
            QString caption;
            bool opened = false;
            WhenDialogOpens<TFormPrgSpeed>(
                [&](TFormPrgSpeed* editor) {
                    caption = editor->findChild<QCheckBox*>(QStringLiteral("DirName1"))->text();
                    editor->reject();
                },
                &opened);
            g.form->ButtPRGClick();
            QVERIFY(opened);
            QCOMPARE(caption, QFile::decodeName(g.hung)); // the pane's folder, answering or not
        } else {
            QFAIL("no such gesture");
        }

        QStringList texts;
        for (const SeenMessageBox& box : boxes.seen())
            texts << box.text;
        QCOMPARE(texts, shown.isEmpty() ? QStringList() : QStringList{shown});
        // Nothing changed beside the mount, and the window still answers.
        QVERIFY(ShowFolder(g.pane2(), ShellLocation::fileSystem(g.parent)));
        QCOMPARE(names(g.pane2()), besideBefore);
        QVERIFY(ShowFolder(g.pane2(), ShellLocation::fileSystem(g.sibling)));
        QCOMPARE(names(g.pane2()), QList<QByteArray>{"sub"});
    }

    // The whole program, one pane inside the mount and one beside it, closed by its close box
    // and by SIGTERM: it answers throughout, saves its settings and ends within 2 s.
    void wholeProgramEndsWithinTwoSeconds_data() {
        QTest::addColumn<int>("signalNumber"); // 0: the close box
        QTest::newRow("close box") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void wholeProgramEndsWithinTwoSeconds() {
        QFETCH(int, signalNumber);
        HungFixture g;
        REQUIRE_MOUNT(g);
        HungFixture::storeLastFolders(g.hung + "/folder", g.parent);
        ProgramCopy copy(signalNumber == 0 ? "hung-mount-close" : "hung-mount",
                         QProcessEnvironment::systemEnvironment(), true);
        // A copy that fails must not be left waiting in the mount: the mount goes first.
        const auto detachFirst = qScopeGuard([&] { g.mount->detach(); });
        QVERIFY(copy.waitFor("panes settled"));
        if (signalNumber == 0)
            QVERIFY(copy.waitFor("closing"));
        else
            ::kill(pid_t(copy.pid()), signalNumber);
        QElapsedTimer closing;
        closing.start();
        while (!copy.ended() && closing.elapsed() < ProgramCopy::kPatience)
            QTest::qWait(10);
        const qint64 took = closing.elapsed();
        qInfo("ended %lld ms after the close; the GUI thread was silent for %lld ms at most",
              static_cast<long long>(took), static_cast<long long>(copy.longestSilence()));
        QVERIFY2(took <= 2000, "the program did not end within 2 s");
        QVERIFY2(copy.longestSilence() < 2000, "the GUI thread stopped answering");
        QVERIFY(!g.mount->blockedCalls().isEmpty());
        g.mount->detach(); // what waited in the mount returns, and the process is gone
        QCOMPARE(copy.finish(), 0);
        TRegistry store;
        QVERIFY(store.OpenKey(SettingsNames::kProgramKeyFromRoot, false));
        QCOMPARE(store.ReadString(QStringLiteral("LastPathUsed1")), QFile::decodeName(g.hung));
        QCOMPARE(store.ReadString(QStringLiteral("LastPathUsed2")), QFile::decodeName(g.parent));
    }

    // Closing while a pane shows the mount saves the settings and takes the window down without
    // waiting for anything that waits in the mount.
    void closingDoesNotWaitForTheMount() {
        HungFixture g;
        REQUIRE_MOUNT(g);
        g.start(g.hung + "/folder", g.parent);
        QTRY_COMPARE_WITH_TIMEOUT(overlay(g.pane1()),
                                  QStringLiteral("This folder is not responding"), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(g.pane2()->list->count(), 3, kPatience);

        QSignalSpy closed(g.form.get(), &TFormMain::closed);
        g.form->close();
        QCOMPARE(closed.size(), 1);
        g.form.reset(); // returns: nothing joins a thread that waits in the mount
        TRegistry store;
        QVERIFY(store.OpenKey(SettingsNames::kProgramKeyFromRoot, false));
        QCOMPARE(store.ReadString(QStringLiteral("LastPathUsed1")), QFile::decodeName(g.hung));
        QCOMPARE(store.ReadString(QStringLiteral("LastPathUsed2")), QFile::decodeName(g.parent));
    }
};

DYRAFOLD_MOUNTING_TEST_MAIN(HungMountsTest)
#include "tst_hung_mounts.moc"
