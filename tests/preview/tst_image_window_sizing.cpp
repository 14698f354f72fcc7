// The sizing rules of the image window (tall, wide, neither; the resize rule with its integer
// division and its cut to SH - 50; rounding halves to even; pictures without pixels) and the
// preview's texts worked out from a path (the seven extensions, the shown name, the join).

#include "preview/ImageWindowSizing.h"
#include "preview/PreviewNames.h"

#include <QTest>

// Pure functions are checked against tables of numbers and paths, with no window or application
// object. A new window's width comes from picture and screen, and the height is then worked out
// from that width by the same function that serves a dragged frame. Qt Test pairs each test with
// the function of the same name ending in _data and runs it once per row, so a new case is only a
// new row.
class ImageWindowSizingTest : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        // Exact halves go to the even neighbour, so 0.5 and 2.5 go down but 1.5 goes up; a plain
        // round-half-up would fail the first and third rows.
        QTest::newRow("0.5 down to 0") << 0.5 << 0;
        QTest::newRow("1.5 up to 2") << 1.5 << 2;
        QTest::newRow("2.5 down to 2") << 2.5 << 2;
        QTest::newRow("just above a half") << 2.5000001 << 3;
        QTest::newRow("just below a half") << 3.4999999 << 3;
        QTest::newRow("-0.5 up to 0") << -0.5 << 0;
        QTest::newRow("-1.5 down to -2") << -1.5 << -2;
    }
    void roundsHalvesToEven() {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    // A new window's client size: width by the tall/wide/neither rule, height by the resize rule.
    void newWindowSize_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("client");
        const QSize xga(1024, 768);
        QTest::newRow("neither") << QSize(200, 150) << xga << QSize(200, 150);
        // 740 is more than 768 - 50 = 718, yet the picture is not tall, since its width reaches
        // 740 + 50 = 790. It is not wider than the screen either, so it keeps its size.
        QTest::newRow("neither: 1000 >= 790, 1000 <= 1024")
            << QSize(1000, 740) << xga << QSize(1000, 740);
        // The width stays 1000 and the height comes out at 800, which is over 768 and is therefore
        // cut to 718.
        QTest::newRow("neither, height cut to SH - 50")
            << QSize(1000, 800) << xga << QSize(1000, 718);
        QTest::newRow("tall") << QSize(600, 1200) << xga << QSize(359, 718);
        // 1024 * 1200 / 1600 is exactly 768. Only a height above the screen's is cut, so this one
        // stays although it exceeds 718.
        QTest::newRow("wide, height equal to SH kept")
            << QSize(1600, 1200) << xga << QSize(1024, 768);
        QTest::newRow("wide, height cut") << QSize(2000, 1900) << xga << QSize(1024, 718);
        QTest::newRow("wide and low") << QSize(1100, 500) << xga << QSize(1024, 465);
        QTest::newRow("square counts as tall") << QSize(800, 800) << xga << QSize(718, 718);
        QTest::newRow("718 high is not tall") << QSize(600, 718) << xga << QSize(600, 718);
        // The width is 718 * 600 / 719 = 599.17, rounded to 599. The height is then 599 * 719 /
        // 600 = 717.8, and dropping the remainder gives 717, one less than the 718 aimed at.
        QTest::newRow("719 high is tall") << QSize(600, 719) << xga << QSize(599, 717);
        QTest::newRow("exactly SW wide is not wide") << QSize(1024, 500) << xga << QSize(1024, 500);
        // SH - 50 = 512 and H = 1024 make W / H exact, so the widths below are true halves.
        QTest::newRow("tall, 500.5 rounds to 500")
            << QSize(1001, 1024) << QSize(1024, 562) << QSize(500, 511);
        QTest::newRow("tall, 501.5 rounds to 502")
            << QSize(1003, 1024) << QSize(1024, 562) << QSize(502, 512);
    }
    void newWindowSize() {
        QFETCH(QSize, picture);
        QFETCH(QSize, screen);
        QFETCH(QSize, client);
        const std::optional<int> width = ImageWindowClientWidth(picture, screen);
        // This check ends the test when there is no width, so the optional is never read while
        // empty.
        QVERIFY(width);
        QCOMPARE(*width, client.width());
        // The computed width is passed on, not the expected one, so the two functions are tested
        // as a chain.
        const std::optional<int> height = ImageWindowClientHeight(*width, picture, screen.height());
        QVERIFY(height);
        QCOMPARE(*height, client.height());
    }

    // The user drags the frame: the height follows whatever width results.
    void resizeRule_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("clientHeight");
        QTest::newRow("corner dragged to 800") << QSize(400, 300) << 800 << 768 << 600;
        // 2000 * 300 / 400 = 1500 is over 768, so the height becomes 718 while the width stays as
        // dragged; the proportions are given up here.
        QTest::newRow("corner dragged to 2000") << QSize(400, 300) << 2000 << 768 << 718;
        // 100 * 2 / 3 is 66.67, and integer division gives 66 where rounding would give 67.
        QTest::newRow("remainder dropped") << QSize(3, 2) << 100 << 768 << 66;
        QTest::newRow("SH + 1 is cut") << QSize(100, 769) << 100 << 768 << 718;
        // 30000 * 100000 is 3,000,000,000, beyond the 2,147,483,647 a 32-bit int can hold, so the
        // product needs a wider type before it is divided and cut.
        QTest::newRow("product beyond 32 bits") << QSize(1, 100000) << 30000 << 768 << 718;
    }
    void resizeRule() {
        QFETCH(QSize, picture);
        QFETCH(int, clientWidth);
        QFETCH(int, screenHeight);
        QFETCH(int, clientHeight);
        // An optional equals a plain number only if it holds one, so a missing height fails the
        // comparison as well.
        QCOMPARE(ImageWindowClientHeight(clientWidth, picture, screenHeight), clientHeight);
    }

    void pictureWithoutPixelsDividesByNothing() {
        // A zero on either side is enough for no result: the height rule divides by the picture's
        // width, the tall rule by its height.
        for (const QSize picture : {QSize(0, 0), QSize(640, 0), QSize(0, 480)}) {
            QCOMPARE(ImageWindowClientWidth(picture, QSize(1024, 768)), std::nullopt);
            QCOMPARE(ImageWindowClientHeight(300, picture, 768), std::nullopt);
        }
    }

    void previewExtensions_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::newRow("mixed case") << "/p/PHOTO.JpG" << true;
        QTest::newRow(".jpeg") << "/p/photo.jpeg" << true;
        QTest::newRow(".gif") << "/p/a.gif" << true;
        QTest::newRow(".bmp") << "/p/a.BMP" << true;
        QTest::newRow(".pcx") << "/p/a.pcx" << true;
        QTest::newRow(".tif") << "/p/a.tif" << true;
        // Only what follows the last dot counts, so the b in the middle does no harm.
        QTest::newRow(".png") << "/p/a.b.png" << true;
        QTest::newRow(".tiff") << "/p/scan.tiff" << false;
        QTest::newRow(".jpe") << "/p/pic.jpe" << false;
        QTest::newRow("no extension") << "/p/picture" << false;
        // The last dot of the whole path lies in the folder here, so the search has to stay within
        // the file name.
        QTest::newRow("dot in a folder's name only") << "/p/dir.jpg/picture" << false;
        QTest::newRow("trailing blank") << "/p/a.jpg " << false;
        QTest::newRow("dotless i is no ASCII I") << QStringLiteral("/p/a.g\u0131f") << false;
        QTest::newRow("empty") << "" << false;
    }
    void previewExtensions() {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QCOMPARE(IsPreviewExtension(path), shown);
    }

    void shownNameAndJoin() {
        // The root already ends in a slash and must not get a second one; other folders need one
        // added.
        QCOMPARE(JoinFolderAndName("/", "photo.jpg"), QStringLiteral("/photo.jpg"));
        QCOMPARE(JoinFolderAndName("/home/u", "photo.jpg"), QStringLiteral("/home/u/photo.jpg"));
        QCOMPARE(ShownFileName("/home/u/cat.jpg"), QStringLiteral("cat.jpg"));
        // ":" and "\" are ordinary characters in a Linux name.
        QCOMPARE(ShownFileName("/p/a:b\\c.jpg"), QStringLiteral("a:b\\c.jpg"));
        const QString longName = QString(300, u'n') + ".jpg";
        // The name has 304 characters and is cut to the first 255, all of them n, so the extension
        // is lost from the shown text.
        QCOMPARE(ShownFileName("/p/" + longName), longName.left(255));
    }
};

QTEST_APPLESS_MAIN(ImageWindowSizingTest)
#include "tst_image_window_sizing.moc"
