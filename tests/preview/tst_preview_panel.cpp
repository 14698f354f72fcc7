// The preview panel: which selected file it shows (the first in list order, and only a picture
// by one of the seven extensions), what leaves it unchanged (a folder anywhere in the
// selection, a non-picture first, nothing selected, a vanished file, a folder without a
// file-system path, the check box off), and the check box that always opens it empty.

#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/TPMultiMedia.h"
#include "platform/widgets/TTitlePanel.h"
#include "preview/PreviewPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills the whole image with one colour, since the tests tell pictures apart by size and path, not
// by content. The format is passed explicitly, so a name such as "picture" without an extension
// still gets real image data. A failed save records a test failure but returns only from this
// helper; the calling test runs on.
void writePicture(const QString& path, QSize size, const char* format) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY2(picture.save(path, format), qPrintable(path));
}

void writeText(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
}

// A main window over a temporary folder that starts with seed.png. Members are destroyed in
// reverse order, so the window goes before the folder it may be showing. The two pointers belong
// to the form and are valid only as long as it is.
struct Fixture {
    QTemporaryDir dir;
    TFormMain form;
    PreviewPanel* panel;
    QCheckBox* checkViewer;

    Fixture() {
        // Must come before FormCreate, so that nothing an earlier case stored is there when the
        // window is set up.
        QFile::remove(UserStorePath());
        form.FormCreate({"dyrafold"});
        form.show();
        panel = form.preview();
        checkViewer = form.findChild<QCheckBox*>(QStringLiteral("CheckViewer"));
        // The seed picture every case starts from.
        writePicture(path("seed.png"), QSize(40, 30), "png");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    TPMultiMedia* view() const { return panel->preview(); }

    void show(TFolderPane& pane, const QString& folder) {
        const ShellLocation location = ShellLocation::fileSystem(QFile::encodeName(folder));
        show(pane, location);
    }
    void show(TFolderPane& pane, const ShellLocation& location) {
        // The spy is connected before the location is opened, so a fill that completes at once is
        // counted too.
        QSignalSpy filled(pane.list, &TPTShellList::OnFillComplete);
        pane.tree->OpenLocation(location);
        // The folder alone is not enough, because it can match before the items are there; the
        // completed fill is awaited as well, so that click finds the names.
        QTRY_VERIFY(pane.list->folder() == location && !filled.isEmpty());
        QTRY_VERIFY(!pane.list->model()->isFilling());
    }
    // Selects the named items of the pane's list and clicks, as the user's click does.
    void click(TFolderPane& pane, const QStringList& names) {
        QItemSelectionModel* selection = pane.list->selectionModel();
        // Each item is then added with Select, which keeps the ones before it. The loop runs in
        // list order, so the order of names has no effect, and an empty names leaves nothing
        // selected while the click handler still runs.
        selection->clearSelection();
        int found = 0;
        for (int i = 0; i < pane.list->count(); ++i)
            if (names.contains(QString::fromUtf8(pane.list->ItemData(i).name))) {
                selection->select(pane.list->model()->index(i, 0), QItemSelectionModel::Select);
                ++found;
            }
        // Without this count a misspelt or unlisted name would select nothing, and the cases that
        // expect an unchanged preview would pass for the wrong reason.
        QCOMPARE(found, names.size());
        if (&pane == form.pane1())
            form.PTShellList1Click();
        else
            form.PTShellList2Click();
        // The picture is loaded asynchronously, so the checks after a click may only run once
        // loading is over. Where the click starts no load, this passes at once.
        QTRY_VERIFY(!view()->isLoading());
    }
    void click(const QStringList& names) { click(*form.pane1(), names); }
    // The name line, the chosen file and the picture all tell of the same file.
    void verifyShows(const QString& name, QSize size) {
        // The expected paths are built from the fixture's own folder, so this serves only files in
        // there; a picture from another folder needs its own comparisons.
        QCOMPARE(panel->NameLine(), name);
        QCOMPARE(panel->PreviewFile(), path(name));
        QCOMPARE(view()->MediaName(), path(name));
        QCOMPARE(view()->Picture().sourcePath(), path(name));
        QCOMPARE(view()->Picture().size(), size);
    }
};

} // namespace

class PreviewPanelTest : public QObject {
    Q_OBJECT
private slots:
    void startsHiddenAndEmpty() {
        Fixture f;
        QVERIFY(!f.checkViewer->isChecked());
        QVERIFY(f.checkViewer->isVisible());
        QVERIFY(!f.panel->viewer()->isVisible());
        QCOMPARE(f.panel->viewer()->caption(), QStringLiteral("Image Preview"));
        QCOMPARE(f.panel->NameLine(), QString());
        QCOMPARE(f.panel->PreviewFile(), QString());
        QVERIFY(f.view()->Picture().isEmpty());
    }

    // Each row selects items after seed.png was shown; "shown" empty means nothing changed.
    void choosesTheFirstSelectedPicture_data() {
        // An empty "shown" stands for seed.png at 40 x 30, not for an empty preview. Items count
        // in list order: a.jpg comes before b.txt and is shown, while a.txt comes before b.jpg and
        // blocks it.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first selected file wins") << QStringList{"a.jpg", "b.txt"} << "a.jpg";
        QTest::newRow("non-picture first") << QStringList{"a.txt", "b.jpg"} << "";
        QTest::newRow("folder and picture") << QStringList{"sub", "b.jpg"} << "";
        QTest::newRow("folder alone") << QStringList{"sub"} << "";
        QTest::newRow("nothing selected") << QStringList{} << "";
        // The extension is matched without regard to case.
        QTest::newRow("PHOTO.JpG") << QStringList{"PHOTO.JpG"} << "PHOTO.JpG";
        QTest::newRow("photo.jpeg") << QStringList{"photo.jpeg"} << "photo.jpeg";
        // This row and the next two hold real image data, so only their names can keep them from
        // being shown.
        QTest::newRow("scan.tiff") << QStringList{"scan.tiff"} << "";
        QTest::newRow("pic.jpe") << QStringList{"pic.jpe"} << "";
        QTest::newRow("no extension") << QStringList{"picture"} << "";
    }
    void choosesTheFirstSelectedPicture() {
        QFETCH(QStringList, selected);
        QFETCH(QString, shown);
        Fixture f;
        // The folder and all files are made before the pane opens, so that its fill lists them.
        QDir(f.dir.path()).mkdir("sub");
        writePicture(f.path("a.jpg"), QSize(16, 12), "jpeg");
        writePicture(f.path("b.jpg"), QSize(12, 16), "jpeg");
        writeText(f.path("a.txt"));
        writeText(f.path("b.txt"));
        writePicture(f.path("PHOTO.JpG"), QSize(20, 10), "jpeg");
        writePicture(f.path("photo.jpeg"), QSize(10, 20), "jpeg");
        writePicture(f.path("scan.tiff"), QSize(8, 8), "tiff");
        writePicture(f.path("pic.jpe"), QSize(8, 8), "jpeg");
        writePicture(f.path("picture"), QSize(8, 8), "png");
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        // A picture is shown first so that "unchanged" can be told from "empty". No other file
        // here is 40 x 30, so a stale preview cannot pass for a new one.
        f.click({"seed.png"});
        f.verifyShows("seed.png", QSize(40, 30));

        f.click(selected);
        if (shown.isEmpty())
            f.verifyShows("seed.png", QSize(40, 30));
        else
            f.verifyShows(shown, QImage(f.path(shown)).size());
    }

    void clickingTheShownFileDecodesItAgain() {
        Fixture f;
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        f.click({"seed.png"});
        // The file changes under the same name: the next click shows what it holds now.
        writePicture(f.path("seed.png"), QSize(50, 10), "png");
        // Created after the first click, so it counts only what the second one causes. The size
        // going from 40 x 30 to 50 x 10 proves that the file was read again.
        QSignalSpy changed(f.view(), &TPMultiMedia::pictureChanged);
        f.click({"seed.png"});
        QVERIFY(!changed.isEmpty());
        f.verifyShows("seed.png", QSize(50, 10));
    }

    void aVanishedFileBecomesPreviewFileOnly() {
        Fixture f;
        writePicture(f.path("gone.png"), QSize(8, 8), "png");
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        f.click({"seed.png"});
        // Removed only after the list was filled, because click needs the item to be listed still.
        // The chosen file then moves on to gone.png, while the name line and the picture stay with
        // seed.png.
        QVERIFY(QFile::remove(f.path("gone.png")));
        f.click({"gone.png"});
        QCOMPARE(f.panel->PreviewFile(), f.path("gone.png"));
        QCOMPARE(f.panel->NameLine(), QStringLiteral("seed.png"));
        QCOMPARE(f.view()->Picture().sourcePath(), f.path("seed.png"));
    }

    void aFileInAFolderWithoutPathChangesNothing() {
        Fixture f;
        // The Desktop top node lists the desktop folder's files, but has no path of its own.
        QVERIFY(QDir().mkpath(QDir::homePath() + "/Desktop"));
        writePicture(QDir::homePath() + "/Desktop/desk.png", QSize(8, 8), "png");
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        f.click({"seed.png"});
        f.show(*f.form.pane1(), ShellLocation::desktop());
        // Checks the premise of the case: the file is listed, but its folder gives no path to
        // build a file name from.
        QCOMPARE(f.form.pane1()->tree->FolderPath(), QString());
        f.click({"desk.png"});
        f.verifyShows("seed.png", QSize(40, 30));
    }

    void oneViewForBothPanes() {
        Fixture f;
        QTemporaryDir other;
        writePicture(other.filePath("two.png"), QSize(9, 7), "png");
        f.show(*f.form.pane1(), f.dir.path());
        f.show(*f.form.pane2(), other.path());
        f.checkViewer->setChecked(true);
        f.click(*f.form.pane2(), {"two.png"});
        QCOMPARE(f.panel->PreviewFile(), other.filePath("two.png"));
        QCOMPARE(f.view()->Picture().size(), QSize(9, 7));
        // A key released in pane 1's list shows pane 1's selection in the same view.
        TPTShellList* list = f.form.pane1()->list;
        for (int i = 0; i < list->count(); ++i)
            if (list->ItemData(i).name == "seed.png")
                list->selectionModel()->select(list->model()->index(i, 0),
                                               QItemSelectionModel::ClearAndSelect);
        // Only the release is sent, without a press, so the Down key does not move the selection
        // just made. Selecting through the model runs no click handler, which leaves the key
        // release as the trigger.
        QTest::keyRelease(list->currentView(), Qt::Key_Down);
        QTRY_VERIFY(!f.view()->isLoading());
        f.verifyShows("seed.png", QSize(40, 30));
    }

    void uncheckedTheListsTouchNothing() {
        Fixture f;
        writePicture(f.path("a.png"), QSize(8, 8), "png");
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        f.click({"seed.png"});
        f.checkViewer->setChecked(false);
        QVERIFY(!f.panel->viewer()->isVisible());
        // The click handler still runs with the box off. The chosen file stays seed.png instead of
        // becoming a.png, and the name line and picture, emptied by the unchecking, stay empty.
        f.click({"a.png"});
        QCOMPARE(f.panel->PreviewFile(), f.path("seed.png"));
        QCOMPARE(f.panel->NameLine(), QString());
        QCOMPARE(f.view()->MediaName(), QString());
        QVERIFY(f.view()->Picture().isEmpty());
    }

    void checkingAgainShowsAnEmptyPanel() {
        Fixture f;
        f.show(*f.form.pane1(), f.dir.path());
        f.checkViewer->setChecked(true);
        QVERIFY(f.panel->viewer()->isVisible());
        // At its place in the main window's client area, below the window's own caption bar.
        QCOMPARE(f.panel->viewer()->geometry(),
                 PreviewPanel::kDesignedGeometry.translated(f.form.contentsRect().topLeft()));
        f.click({"seed.png"});
        // Off and on again with no click between: the name line and the picture are emptied, and
        // only the chosen file's path outlives it.
        f.checkViewer->setChecked(false);
        f.checkViewer->setChecked(true);
        QVERIFY(f.panel->viewer()->isVisible());
        QCOMPARE(f.panel->NameLine(), QString());
        QVERIFY(f.view()->Picture().isEmpty());
        QCOMPARE(f.panel->PreviewFile(), f.path("seed.png")); // kept
    }
};

DYRAFOLD_TEST_MAIN(PreviewPanelTest)
#include "tst_preview_panel.moc"
