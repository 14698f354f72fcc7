// The image window: opened from the preview's button or a double click on the picture, one new
// window per request at 19, 27, sized to the picture and the screen, its height following its
// width when the frame is dragged, independent of the preview, freed when closed; nothing
// opens without a picture to show.

#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/TMSOfficeCaption.h"
#include "platform/widgets/TPMultiMedia.h"
#include "preview/PreviewPanel.h"
#include "preview/WindowView.h"

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QSize kScreen(1024, 768);

void writePicture(const QString& path, QSize size, const char* format = "png") {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    QVERIFY2(picture.save(path, format), qPrintable(path));
}

struct Fixture {
    QTemporaryDir dir;
    TFormMain form;
    PreviewPanel* panel;
    QList<QPointer<TWindowView>> windows;

    Fixture() {
        QFile::remove(UserStorePath());
        form.FormCreate({"dyrafold"});
        form.show();
        panel = form.preview();
        panel->setScreenSize([](const QWidget&) { return kScreen; });
        QObject::connect(panel, &PreviewPanel::imageWindowOpened,
                         [this](TWindowView* window) { windows.append(window); });
        form.findChild<QCheckBox*>(QStringLiteral("CheckViewer"))->setChecked(true);
    }
    ~Fixture() {
        for (const QPointer<TWindowView>& window : std::as_const(windows))
            delete window.data();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    TPMultiMedia* view() const { return panel->preview(); }

    void showFolder() {
        TFolderPane& pane = *form.pane1();
        const ShellLocation location = ShellLocation::fileSystem(QFile::encodeName(dir.path()));
        QSignalSpy filled(pane.list, &TPTShellList::OnFillComplete);
        pane.tree->OpenLocation(location);
        QTRY_VERIFY(pane.list->folder() == location && !filled.isEmpty());
        QTRY_VERIFY(!pane.list->model()->isFilling());
    }
    // Selects the file in pane 1's list and clicks; waits for the picture unless told not to.
    void choose(const QString& name, bool wait = true) {
        TPTShellList* list = form.pane1()->list;
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (QString::fromUtf8(list->ItemData(i).name) == name)
                row = i;
        QVERIFY2(row >= 0, qPrintable(name));
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect);
        form.PTShellList1Click();
        if (wait)
            QTRY_VERIFY(!view()->isLoading());
    }
    // Shows one picture of that size, then asks for its window.
    TWindowView* open(QSize size, const QString& name = QStringLiteral("picture.png")) {
        writePicture(path(name), size);
        showFolder();
        choose(name);
        panel->ButtWindowImgClick();
        return windows.isEmpty() ? nullptr : windows.last().data();
    }
};

} // namespace

class ImageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void sizedToPictureAndScreen_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::newRow("neither") << QSize(200, 150) << QSize(200, 150);
        QTest::newRow("tall") << QSize(600, 1200) << QSize(359, 718);
        QTest::newRow("wide") << QSize(1100, 500) << QSize(1024, 465);
        QTest::newRow("wide, height cut") << QSize(2000, 1900) << QSize(1024, 718);
    }
    void sizedToPictureAndScreen() {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        Fixture f;
        TWindowView* window = f.open(picture, "cat.png");
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        QCOMPARE(window->pos(), TWindowView::kDesignedPosition);
        QTRY_COMPARE(window->clientSize(), client);
        QCOMPARE(window->MultiMedia1->Picture().size(), picture);
        QCOMPARE(window->MultiMedia1->toolTip(),
                 QStringLiteral("cat.png (%1x%2)").arg(picture.width()).arg(picture.height()));
    }

    void titleAndButtons() {
        Fixture f;
        TWindowView* window = f.open(QSize(64, 48));
        QVERIFY(window);
        const TMSOfficeCaption* caption = window->MSOfficeCaption1;
        QCOMPARE(caption->CompanyText(), QStringLiteral("KORVANE "));
        QCOMPARE(caption->AppNameText(), QStringLiteral("Dyrafold Orbelline 99 v1.3"));
        QCOMPARE(caption->CaptionText(), QStringLiteral("*Resizable Window*"));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("KORVANE ")));
        QVERIFY(window->windowTitle().endsWith(
            QStringLiteral(" Dyrafold Orbelline 99 v1.3 *Resizable Window*")));
        // Minimize and close, but no maximize: not by a button, nor by a double click.
        QVERIFY(window->findChild<QToolButton*>(QStringLiteral("CaptionMinimize"))->isVisible());
        QVERIFY(window->findChild<QToolButton*>(QStringLiteral("CaptionClose"))->isVisible());
        QVERIFY(window->findChild<QToolButton*>(QStringLiteral("CaptionMaximize"))->isHidden());
        QTest::mouseDClick(window->MSOfficeCaption1, Qt::LeftButton, {},
                           window->MSOfficeCaption1->rect().center());
        QVERIFY(!window->isMaximized());
    }

    void draggedFrameKeepsProportions() {
        Fixture f;
        TWindowView* window = f.open(QSize(400, 300));
        QVERIFY(window);
        QTRY_COMPARE(window->clientSize(), QSize(400, 300));
        const QSize frame = window->frameExtra();
        window->resize(QSize(800, 123) + frame); // a corner dragged
        QTRY_COMPARE(window->clientSize(), QSize(800, 600));
        window->resize(QSize(2000, 900) + frame);
        QTRY_COMPARE(window->clientSize(), QSize(2000, 718));
        window->resize(QSize(800, 50) + frame); // only the bottom edge: the height snaps back
        QTRY_COMPARE(window->clientSize(), QSize(800, 600));
    }

    // The window holds as many pixels as it shows: a picture that fits the screen, all of them,
    // though the preview decoded it coarser.
    void showsThePictureAtItsOwnSize() {
        Fixture f;
        writePicture(f.path("photo.jpg"), QSize(1000, 740), "jpeg");
        f.showFolder();
        f.choose("photo.jpg");
        QVERIFY(f.view()->Picture().isReduced());
        f.panel->ButtWindowImgClick();
        QCOMPARE(f.windows.size(), 1);
        TWindowView* window = f.windows.last();
        QTRY_COMPARE(window->clientSize(), QSize(1000, 740));
        QTRY_COMPARE(window->MultiMedia1->Picture().pixels().size(), QSize(1000, 740));
    }

    void everyRequestOpensAnotherWindow() {
        Fixture f;
        TWindowView* first = f.open(QSize(64, 48));
        QVERIFY(first);
        // A double click on the preview's picture asks as the button does.
        QTest::mouseDClick(f.view(), Qt::LeftButton);
        QTest::mouseClick(f.panel->windowButton(), Qt::LeftButton);
        QCOMPARE(f.windows.size(), 3);
        for (const QPointer<TWindowView>& window : std::as_const(f.windows)) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->pos(), TWindowView::kDesignedPosition);
        }
        QCOMPARE(f.panel->currentImageWindow(), f.windows.last().data());
    }

    void independentOfThePreviewAndFreedOnClose() {
        Fixture f;
        writePicture(f.path("other.png"), QSize(30, 90));
        QPointer<TWindowView> window = f.open(QSize(64, 48));
        QVERIFY(window);
        f.choose("other.png");
        QCOMPARE(f.view()->Picture().size(), QSize(30, 90));
        f.form.findChild<QCheckBox*>(QStringLiteral("CheckViewer"))->setChecked(false);
        QVERIFY(window->isVisible());
        QCOMPARE(window->MultiMedia1->Picture().size(), QSize(64, 48));
        QCOMPARE(window->MultiMedia1->Picture().sourcePath(), f.path("picture.png"));

        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(f.panel->currentImageWindow() == nullptr);
    }

    void nothingOpensWithoutAPicture() {
        Fixture f;
        // The panel just switched on is empty.
        f.panel->ButtWindowImgClick();
        QTest::mouseDClick(f.view(), Qt::LeftButton);
        QCOMPARE(f.windows.size(), 0);
        // A file that cannot be decoded shows its name, but there is no picture to put in a
        // window, nor proportions to keep.
        QFile broken(f.path("broken.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\xFF\xD8 this is no JPEG");
        broken.close();
        f.showFolder();
        f.choose("broken.jpg");
        QCOMPARE(f.panel->NameLine(), QStringLiteral("broken.jpg"));
        QVERIFY(f.view()->Picture().isEmpty());
        f.panel->ButtWindowImgClick();
        QCOMPARE(f.windows.size(), 0);
    }

    void aVanishedChoiceLendsItsNameToTheShownPicture() {
        Fixture f;
        writePicture(f.path("gone.png"), QSize(10, 10));
        TWindowView* first = f.open(QSize(64, 48));
        QVERIFY(first);
        QVERIFY(QFile::remove(f.path("gone.png")));
        f.choose("gone.png");
        f.panel->ButtWindowImgClick();
        QCOMPARE(f.windows.size(), 2);
        QCOMPARE(f.windows.last()->MultiMedia1->toolTip(), QStringLiteral("gone.png (64x48)"));
    }

    // Asked for while the newly chosen file is still being decoded, the window shows that
    // file's picture, not the one the view held before.
    void aRequestDuringTheDecodeWaitsForIt() {
        Fixture f;
        writePicture(f.path("next.png"), QSize(90, 30));
        QVERIFY(f.open(QSize(64, 48)));
        f.choose("next.png", false);
        QVERIFY(f.view()->isLoading());
        f.panel->ButtWindowImgClick();
        QTRY_COMPARE(f.windows.size(), 2);
        QCOMPARE(f.windows.last()->MultiMedia1->Picture().size(), QSize(90, 30));
        QCOMPARE(f.windows.last()->MultiMedia1->toolTip(), QStringLiteral("next.png (90x30)"));
    }
};

DYRAFOLD_TEST_MAIN(ImageWindowTest)
#include "tst_image_window.moc"
