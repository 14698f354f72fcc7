// The image view shows the seven picture types by their upper-cased extension, empties for
// an empty name or a missing file, says inside itself (never in a message box) why a file
// cannot be shown, keeps a JPEG's true size while decoding it only as finely as the preview
// needs, and draws the picture stretched to fit, centred.

#include "ModalBoxes.h"
#include "PcxWriter.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/imaging/StretchRatio.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/TPMultiMedia.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Red on the left half, blue on the right: shows that the picture itself was drawn, and
// which way round.
QImage halves(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(220, 20, 20));
    // For an odd width the middle column is blue: at 9 pixels wide, columns 0 to 3 are red and 4
    // to 8 blue.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(20, 20, 220));
    return picture;
}

// The limits lie well away from the 220 and 20 that halves() paints, so JPEG loss and scaling
// don't upset the check. A black or blended pixel passes neither this nor bluish().
bool reddish(QRgb c) {
    return qRed(c) > 150 && qBlue(c) < 90;
}
bool bluish(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 90;
}

// Writes the picture in the given format whatever the name's extension says, which lets a test put
// PNG data under a wrong extension. Returns the path, or an empty string when writing fails. The
// folder must already exist.
QString writePicture(const QTemporaryDir& dir, const QString& name, const QImage& picture,
                     const char* format) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    if (qstrcmp(format, "pcx") == 0) {
        // With three planes of 8 bits WritePcx takes the RGB of each pixel, so the RGB32 picture
        // needs no palette.
        file.write(WritePcx(picture, PcxLayout{.planes = 3}));
        return path;
    }
    return picture.save(&file, format, 90) ? path : QString();
}

// Returns void because QVERIFY leaves the function with a plain return when it fails.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A JPEG whose EXIF says the camera was turned: orientation 6, shown turned a quarter clockwise.
QByteArray turnedJpeg(const QImage& picture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "jpeg", 90);
    // The length is given because the data holds zero bytes, at which a plain C string would end:
    // 8 bytes of header, 2 of count, 12 of entry and 4 of next offset make 26.
    const QByteArray tiff("II*\0\x08\0\0\0" // little-endian, first directory at 8
                          "\x01\0"          // one entry
                          "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" // Orientation, SHORT, 6
                          "\0\0\0\0",                          // no next directory
                          26);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment's length is stored high byte first and counts its own two bytes: 6 + 26 bytes of
    // payload give 34, written as 0x00 0x22.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    app1.append(payload);
    // The first two bytes are the JPEG start marker, which must stay in front; the EXIF segment
    // goes directly after it.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Sets the name and waits for the view's answer.
bool load(TPMultiMedia& view, const QString& path) {
    // The spy must exist before the name is set, since the signal can come during the call itself.
    QSignalSpy changed(&view, &TPMultiMedia::pictureChanged);
    view.setMediaName(path);
    // The count is looked at first because wait() only returns true for a further signal. True
    // means that the view answered, not that it has a picture: a refused file also ends here, so
    // callers check Picture() and statusText() themselves.
    return changed.count() > 0 || changed.wait(10000);
}

} // namespace

// Each test makes its own view and temporary folder. A slot ending in _data fills the table for
// the test of the same name, which then runs once for each row. Most loads go through load(),
// because decoding is asynchronous unless a test turns that off.
class ImageViewTest : public QObject {
    Q_OBJECT

private slots:
    void showsEachTypeByItsExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "photo.png" << QByteArray("png");
        QTest::newRow("mixed-case .JpG") << "PHOTO.JpG" << QByteArray("jpeg");
        QTest::newRow(".jpeg") << "photo.jpeg" << QByteArray("jpeg");
        QTest::newRow(".BMP") << "PICTURE.BMP" << QByteArray("bmp");
        QTest::newRow(".tif") << "scan.tif" << QByteArray("tiff");
        QTest::newRow(".pcx, our own reader") << "old.pcx" << QByteArray("pcx");
        QTest::newRow("a dot in the folder name") << "my.pictures/photo.png" << QByteArray("png");
    }

    void showsEachTypeByItsExtension() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        // QFile makes no folders, so the row with a folder in its name could not be written
        // without this.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my.pictures")));
        const QString path = writePicture(dir, name, halves(QSize(64, 48)), format);
        QVERIFY(!path.isEmpty());

        TPMultiMedia view;
        view.resize(200, 100);
        view.show();
        QVERIFY(load(view, path));
        QCOMPARE(view.statusText(), QString());
        QCOMPARE(view.Picture().Width(), 64);
        QCOMPARE(view.Picture().Height(), 48);
        QCOMPARE(view.MediaName(), path);

        const QImage shown = view.grab().toImage();
        const QRect drawn = view.pictureRect();
        // The height limits the scale: 64 x 100 / 48 gives a width of 133, and the 67 columns left
        // over put the left edge at 33.
        QCOMPARE(drawn, QRect(33, 0, 133, 100));
        // Samples a quarter of the way in from each side, far from the seam where scaling mixes
        // the two colours.
        QVERIFY(reddish(shown.pixel(drawn.left() + drawn.width() / 4, drawn.center().y())));
        QVERIFY(bluish(shown.pixel(drawn.right() - drawn.width() / 4, drawn.center().y())));
        QCOMPARE(shown.pixel(5, 50), qRgb(0, 0, 0)); // black around it
    }

    // Only the seven extensions choose a decoder, whatever the file holds.
    void otherExtensionsAreNotDecoded_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow(".tiff") << "scan.tiff";
        QTest::newRow(".jpe") << "pic.jpe";
        QTest::newRow("no extension") << "picture";
        QTest::newRow("dot only in the folder") << "my.pictures/picture";
    }

    // The file always holds valid PNG data, so a refusal can only come from its name. The view
    // must still answer, with a reason and no picture.
    void otherExtensionsAreNotDecoded() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my.pictures")));
        const QString path = writePicture(dir, name, halves(QSize(8, 8)), "png");
        TPMultiMedia view;
        QVERIFY(load(view, path));
        QVERIFY(view.Picture().isEmpty());
        QVERIFY(!view.statusText().isEmpty());
    }

    void emptiesForAnEmptyNameOrAMissingFile() {
        QTemporaryDir dir;
        const QString path = writePicture(dir, "a.png", halves(QSize(8, 6)), "png");
        TPMultiMedia view;
        // An empty name, a file that does not exist and a folder must all leave the view empty
        // without a status text: none of them counts as a decoding failure.
        for (const QString& emptying : {QString(), dir.filePath("gone.png"), dir.path()}) {
            // A picture is loaded first in each round, so that there is something to empty.
            QVERIFY(load(view, path));
            QCOMPARE(view.Picture().size(), QSize(8, 6));
            // Created after the load above, so it counts only the answer to the emptying name.
            QSignalSpy answered(&view, &TPMultiMedia::mediaLoaded);
            view.setMediaName(emptying);
            if (emptying.isEmpty())
                QVERIFY(answered.isEmpty()); // at once, no decode
            else
                QVERIFY(answered.wait(10000)); // the test of the file is the worker's
            QVERIFY(view.Picture().isEmpty());
            QCOMPARE(view.Picture().size(), QSize(0, 0));
            QCOMPARE(view.statusText(), QString());
            QVERIFY(!view.isLoading());
        }
    }

    // The same name written again loads the file again.
    void everyWriteLoadsAnew() {
        QTemporaryDir dir;
        const QString path = writePicture(dir, "a.png", halves(QSize(8, 6)), "png");
        TPMultiMedia view;
        QVERIFY(load(view, path));
        // The new picture has another size under the same path, so a view that kept its old result
        // would still report 8 by 6.
        QVERIFY(!writePicture(dir, "a.png", halves(QSize(30, 10)), "png").isEmpty());
        QVERIFY(load(view, path));
        QCOMPARE(view.Picture().size(), QSize(30, 10));
    }

    // In each row the extension chooses a decoder, and the content then fails it.
    void undecodableFileSaysWhyWithoutAMessageBox_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named .jpg") << "notes.jpg" << QByteArray("just some text\n");
        // Only the 8-byte PNG signature, given with its length; the .gif name decides which
        // decoder sees it.
        QTest::newRow("png named .gif") << "wrong.gif" << QByteArray("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("empty .bmp") << "empty.bmp" << QByteArray();
        // The header is complete and valid, but none of the picture data follows it.
        QTest::newRow("pcx header only")
            << "short.pcx" << WritePcx(halves(QSize(9, 9)), PcxLayout{.planes = 3}).left(128);
    }

    void undecodableFileSaysWhyWithoutAMessageBox() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        // Must be in place before the loads, so that a message box opened by either of them is
        // noticed.
        MessageBoxCatcher boxes;
        TPMultiMedia view;
        view.resize(300, 120);
        view.show();
        // Starts from a shown picture, so the failure must also clear what was there before.
        QVERIFY(load(view, writePicture(dir, "before.png", halves(QSize(8, 8)), "png")));
        QVERIFY(load(view, path));
        QVERIFY(view.Picture().isEmpty());
        QVERIFY(!view.statusText().isEmpty());
        QVERIFY(boxes.seen().isEmpty());

        const QImage shown = view.grab().toImage();
        bool text = false;
        // Without a picture the view is dark, so one pixel brighter than mid-grey is taken as the
        // painted text. The search stops at the first one.
        for (int y = 0; y < shown.height() && !text; ++y)
            for (int x = 0; x < shown.width() && !text; ++x)
                text = qGray(shown.pixel(x, y)) > 128;
        QVERIFY2(text, "the reason is painted in the view");
    }

    // The preview decodes a large JPEG at a fraction of its size, yet tells its true size; a
    // copy in a larger view (an image window) gets the full picture, and stays independent.
    void reducedPreviewKeepsTrueSizeAndCopiesRefine() {
        QTemporaryDir dir;
        const QString path = writePicture(dir, "big.jpg", halves(QSize(1600, 1200)), "jpeg");
        TPMultiMedia preview;
        preview.resize(250, 190);
        preview.show();
        QVERIFY(load(preview, path));
        const TPicture picture = preview.Picture();
        QCOMPARE(picture.size(), QSize(1600, 1200));
        QVERIFY(picture.isReduced());
        // The picture is drawn 250 pixels wide at most, so half the true width is more than
        // enough. The next check sets the lower bound: fewer pixels than are drawn would have to
        // be enlarged and look blurred.
        QVERIFY(picture.pixels().width() <= 800);
        QVERIFY(picture.pixels().width() >= preview.pictureRect().width());

        TPMultiMedia window;
        window.setFrameStyle(QFrame::Box);
        window.resize(1202, 902);
        QSignalSpy refined(&window, &TPMultiMedia::pictureChanged);
        // The copy carries the reduced pixels. They are at most 800 wide, too few for this window,
        // so it has to decode the file again by itself.
        window.setPicture(picture);
        // The true size holds at once, before any finer decoding is done.
        QCOMPARE(window.Picture().size(), QSize(1600, 1200));
        window.show();
        // Polls while running the event loop, since the full pixels arrive some time after the
        // window is shown.
        QTRY_COMPARE_WITH_TIMEOUT(window.Picture().pixels().size(), QSize(1600, 1200), 10000);

        // Another picture in the preview must change neither the window nor the local copy.
        QVERIFY(load(preview, writePicture(dir, "small.png", halves(QSize(10, 10)), "png")));
        QCOMPARE(window.Picture().size(), QSize(1600, 1200));
        QCOMPARE(picture.size(), QSize(1600, 1200));
    }

    // A photo taken with the camera turned stands upright, with its size turned too, also
    // when decoded at a reduced size.
    void turnedPhotoStandsUpright() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("turned.jpg"));
        // Stored 1600 by 800 with red on the left. Turned a quarter clockwise it is 800 by 1600
        // with red on top.
        writeBytes(path, turnedJpeg(halves(QSize(1600, 800))));
        TPMultiMedia view;
        view.resize(100, 200);
        view.show();
        QVERIFY(load(view, path));
        QCOMPARE(view.Picture().size(), QSize(800, 1600));
        QVERIFY(view.Picture().isReduced());
        // 800 by 1600 fits 100 by 200 exactly at one eighth. Had only the pixels been turned and
        // not the size, the rectangle would be wrong.
        QCOMPARE(view.pictureRect(), QRect(0, 0, 100, 200));
        const QImage shown = view.grab().toImage();
        QVERIFY(reddish(shown.pixel(50, 40))); // the left half is on top now
        QVERIFY(bluish(shown.pixel(50, 160)));
    }

    // Clicking quickly through files: only the last one asked for is shown.
    void newestRequestWins() {
        QTemporaryDir dir;
        TPMultiMedia view;
        view.resize(100, 100);
        QSignalSpy changed(&view, &TPMultiMedia::pictureChanged);
        // Nothing in this loop runs the event loop, so no answer can be delivered between the five
        // requests. The widths run from 100 to 500, which tells the pictures apart.
        for (int i = 1; i <= 5; ++i)
            view.setMediaName(writePicture(dir, QStringLiteral("p%1.png").arg(i),
                                           halves(QSize(100 * i, 50)), "png"));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 10000);
        QCOMPARE(view.Picture().size(), QSize(500, 50));
        // The four overtaken requests must not signal at all, not even before the last one is
        // shown.
        QCOMPARE(changed.count(), 1);
    }

    void synchronousLoadIsThereOnReturn() {
        QTemporaryDir dir;
        TPMultiMedia view;
        // With this off, setMediaName has to finish the decoding itself: the checks follow
        // directly, with no event loop in between.
        view.setAsynchronous(false);
        view.setMediaName(writePicture(dir, "a.bmp", halves(QSize(7, 5)), "bmp"));
        QCOMPARE(view.Picture().size(), QSize(7, 5));
        QVERIFY(!view.isLoading());
    }

    void doubleClickFires() {
        TPMultiMedia view;
        view.resize(50, 50);
        view.show();
        QSignalSpy clicked(&view, &TPMultiMedia::OnDblClick);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(25, 25));
        QCOMPARE(clicked.count(), 1);
        // Clicking the view must not take the keyboard focus from another widget.
        QCOMPARE(view.focusPolicy(), Qt::NoFocus);
    }

    // The smaller of the two scale factors counts, and the space left over is split evenly. For
    // 400 by 100 in 200 by 200 the factor is one half: 200 by 50, with 150 rows left and so a top
    // of 75.
    void stretchRatioGeometry_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("wide, centred vertically")
            << QSize(400, 100) << QRect(0, 0, 200, 200) << QRect(0, 75, 200, 50);
        QTest::newRow("tall, centred horizontally")
            << QSize(100, 400) << QRect(0, 0, 200, 200) << QRect(75, 0, 50, 200);
        QTest::newRow("small picture enlarged")
            << QSize(10, 5) << QRect(0, 0, 300, 100) << QRect(50, 0, 200, 100);
        QTest::newRow("same proportions fill the area")
            << QSize(640, 480) << QRect(0, 0, 320, 240) << QRect(0, 0, 320, 240);
        // The area's own corner is added to the centring: 1 + 75 = 76.
        QTest::newRow("inside a frame")
            << QSize(400, 100) << QRect(1, 1, 200, 200) << QRect(1, 76, 200, 50);
        // The factor is 2 / 4, so the height is 2.5, which becomes 2 and not 3. The 8 rows left
        // over put the top at 4.
        QTest::newRow("half a pixel rounds to even")
            << QSize(4, 5) << QRect(0, 0, 2, 10) << QRect(0, 4, 2, 2);
        // A factor of 0.01 would give a height of 0.01, which is raised to 1. Of the 9 rows left
        // over, 4 go above.
        QTest::newRow("never thinner than a pixel")
            << QSize(1000, 1) << QRect(0, 0, 10, 10) << QRect(0, 4, 10, 1);
        // An empty picture has no proportions to scale by, so the answer is a null rectangle
        // instead of a division by zero.
        QTest::newRow("no picture") << QSize(0, 0) << QRect(0, 0, 10, 10) << QRect();
    }

    void stretchRatioGeometry() {
        QFETCH(QSize, picture);
        QFETCH(QRect, area);
        QFETCH(QRect, drawn);
        QCOMPARE(StretchRatioRect(picture, area), drawn);
    }
};

DYRAFOLD_TEST_MAIN(ImageViewTest)
#include "tst_image_view.moc"
