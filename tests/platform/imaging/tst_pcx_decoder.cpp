// The PCX reader decodes every layout the format allows pixel for pixel, through the plugin
// as any Qt program reads it, and fails cleanly, never reading past its input, on files
// that are truncated, damaged or claim absurd sizes.

#include "ImageMagick.h"
#include "PcxWriter.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/imaging/ImagePlugins.h"
#include "platform/imaging/PcxDecoder.h"
#include "platform/shell/IconTheme.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture with gradients, hard edges and an odd size, so that a wrong stride, plane order
// or bit order shows in some pixel.
QImage drawnTrueColour(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(250, 10, 30));
    gradient.setColorAt(0.5, QColor(20, 240, 60));
    gradient.setColorAt(1, QColor(40, 50, 255));
    painter.fillRect(picture.rect(), gradient);
    painter.fillRect(3, 2, size.width() / 3, size.height() / 2, QColor(255, 255, 0));
    painter.setPen(Qt::black);
    painter.drawLine(0, size.height() - 1, size.width() - 1, 0);
    return picture;
}

// An indexed picture using every colour of the palette, in diagonal bands.
QImage drawnIndexed(QSize size, const QList<QRgb>& palette) {
    // In this format setPixel takes a palette index, not a colour. Each row starts two colours
    // further on: with 16 colours, pixel (5, 3) gets index 11. A line shifted or repeated by the
    // decoder therefore shows.
    QImage picture(size, QImage::Format_Indexed8);
    picture.setColorTable(palette);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, uint((x + 2 * y) % palette.size()));
    return picture;
}

// 37 has no factor in common with 256, so the red values alone differ for up to 256 colours. The
// blue term turns negative from i = 20 on; qRgb keeps its low eight bits, so -5 becomes 251.
QList<QRgb> distinctColours(int count) {
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours.append(qRgb((i * 37) % 256, (i * 91 + 15) % 256, (255 - i * 13) % 256));
    return colours;
}

// Serves as the palette of a test picture and as the expected colours when the decoder has to fall
// back on its built-in palette.
constexpr std::array<QRgb, 16> kDefaultEga = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};

// The first pixel where the two pictures differ, as text; empty when they are equal.
QString firstDifference(const QImage& decoded, const QImage& expected, bool withAlpha = false) {
    // The sizes are compared first, since the loops below read both pictures at the expected
    // picture's coordinates.
    if (decoded.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(decoded.width())
            .arg(decoded.height())
            .arg(expected.width())
            .arg(expected.height());
    // Alpha is left out unless asked for, so pictures in formats with and without alpha compare by
    // colour alone.
    const QRgb mask = withAlpha ? 0xffffffff : 0x00ffffff;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((decoded.pixel(x, y) & mask) != (expected.pixel(x, y) & mask))
                return QStringLiteral("pixel %1,%2 is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(decoded.pixel(x, y) & mask, 8, 16)
                    .arg(expected.pixel(x, y) & mask, 8, 16);
    return {};
}

// Makes a valid 8 by 4, 24-bit file and then overwrites single bytes at the given offsets. The
// picture data stays as written for the valid header, so each bad header differs from a good one
// just in the bytes listed. Values above 127 are fine: the cast keeps the bit pattern.
QByteArray headerWith(std::initializer_list<std::pair<int, int>> bytes) {
    PcxLayout layout;
    layout.planes = 3;
    QByteArray data = WritePcx(drawnTrueColour(QSize(8, 4)), layout);
    for (auto [offset, value] : bytes)
        data[offset] = char(value);
    return data;
}

// ImageMagick sets a bit for black in 1-bit files, against the black-and-white header
// palette it writes itself and the usual reading (0 black, 1 white) that we follow; so
// its monochrome pictures come back inverted.
QImage expectedFromImageMagick(const QImage& original, int bitsPerPixel) {
    if (bitsPerPixel != 1)
        return original;
    QImage inverted = original.convertToFormat(QImage::Format_RGB32);
    inverted.invertPixels();
    return inverted;
}

} // namespace

// Two ways lead to the decoder: DecodePcx is called directly where a test needs its error text and
// truncated flag, and QImageReader where the plugin is tested. The files come from convert or from
// WritePcx, whose layouts convert does not cover. Pictures are compared exactly, without
// tolerance, since PCX loses nothing.
class PcxDecoderTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots; the tests that go through QImageReader depend
    // on the plugin being installed by then.
    void initTestCase() { InstallImagePlugins(); }

    // ImageMagick's files, read back through QImageReader: the way every Qt program gets
    // them once the plugin is installed.
    void readsImageMagickFiles_data() {
        QTest::addColumn<QImage>("original");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<int>("planes");

        const QImage colour = drawnTrueColour(QSize(41, 27));
        QTest::newRow("24-bit, coded") << colour << QStringList{"-type", "TrueColor"} << 8 << 3;
        QTest::newRow("24-bit, uncoded")
            << colour << QStringList{"-type", "TrueColor", "-compress", "none"} << 8 << 3;
        QTest::newRow("256-colour palette")
            << drawnIndexed(QSize(39, 22), distinctColours(200)) << QStringList{} << 8 << 1;
        QTest::newRow("16 colours in a 256-colour palette")
            << drawnIndexed(QSize(17, 9), QList<QRgb>(kDefaultEga.begin(), kDefaultEga.end()))
            << QStringList{} << 8 << 1;
        QImage mono = drawnIndexed(QSize(35, 13), {qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QTest::newRow("monochrome")
            << mono.convertToFormat(QImage::Format_Mono) << QStringList{} << 1 << 1;
    }

    void readsImageMagickFiles() {
        QFETCH(QImage, original);
        QFETCH(QStringList, options);
        QFETCH(int, bitsPerPixel);
        QFETCH(int, planes);
        // Skips the row instead of failing it, as convert is an optional program on the test
        // machine.
        if (ConvertProgram().isEmpty())
            QSKIP("ImageMagick's convert is not installed");

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("original.png"));
        const QString pcx = dir.filePath(QStringLiteral("converted.pcx"));
        QVERIFY(original.save(png));
        QString error;
        // The order matters to convert: the input first, then the options that act on it, and the
        // output last.
        QVERIFY2(RunConvert(QStringList{png} + options + QStringList{pcx}, &error),
                 qPrintable(error));

        QFile file(pcx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        PcxHeaderInfo info;
        // The first 128 bytes are the whole header, so the layout can be checked without decoding
        // the picture.
        QVERIFY2(ReadPcxHeader(file.peek(128), &info, &error), qPrintable(error));
        QCOMPARE(info.bitsPerPixel, bitsPerPixel); // the layout this row is meant to cover
        QCOMPARE(info.planes, planes);
        file.close();

        QImageReader reader(pcx, "pcx");
        // Asked before read(), so the size has to come from the header.
        QCOMPARE(reader.size(), original.size());
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        const QString difference =
            firstDifference(decoded, expectedFromImageMagick(original, bitsPerPixel));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The layouts of older painting programs, written by hand.
    void decodesEveryLayout_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QImage>("expected");
        QTest::addColumn<QByteArray>("file");

        // Writes the picture's indices in the given layout and adds a row. The decoder should give
        // back the picture's own colours, unless shown names others: then only the expected
        // picture's colour table is replaced, and the indices stay the same. The palette stored in
        // the file is the one in the layout, so a caller must pass it there as well.
        auto row = [](const char* name, QSize size, const QList<QRgb>& palette, PcxLayout layout,
                      QList<QRgb> shown = {}) {
            const QImage picture = drawnIndexed(size, palette);
            QImage expected = picture;
            if (!shown.isEmpty())
                expected.setColorTable(shown);
            QTest::newRow(name) << picture << expected << WritePcx(picture, layout);
        };
        const QList<QRgb> sixteen = distinctColours(16);
        PcxLayout ega{.bitsPerPixel = 1, .planes = 4, .headerPalette = sixteen};
        row("EGA, 16 colours in 4 planes", QSize(29, 11), sixteen, ega);
        PcxLayout egaWide = ega;
        // 29 pixels of one bit need 4 bytes in each plane; the other 8 are padding to be skipped
        // before the next plane starts.
        egaWide.bytesPerLine = 12;
        row("EGA, scan lines wider than the picture", QSize(29, 11), sixteen, egaWide);
        PcxLayout egaUncoded = ega;
        egaUncoded.rle = false;
        row("EGA, uncoded", QSize(13, 5), sixteen, egaUncoded);
        row("16 colours packed 4 bits a pixel", QSize(23, 7), sixteen,
            PcxLayout{.bitsPerPixel = 4, .headerPalette = sixteen});
        const QList<QRgb> four = distinctColours(4);
        row("CGA, 4 colours", QSize(15, 6), four,
            PcxLayout{.bitsPerPixel = 2, .headerPalette = four});
        // Three planes of one bit make indices 0 to 7. This has as many planes as a 24-bit file,
        // so the decoder can't go by the plane count alone.
        row("8 colours in 3 planes", QSize(9, 9), distinctColours(8),
            PcxLayout{.bitsPerPixel = 1, .planes = 3, .headerPalette = distinctColours(8)});
        // 9 pixels fill 2 of the 6 bytes. The header palette is left at zero, and black and white
        // are still expected.
        row("monochrome, wide scan lines", QSize(9, 3), {qRgb(0, 0, 0), qRgb(255, 255, 255)},
            PcxLayout{.bitsPerPixel = 1, .bytesPerLine = 6});
        const QList<QRgb> defaultEga(kDefaultEga.begin(), kDefaultEga.end());
        // The file does carry sixteen colours in its header, but they must be ignored because of
        // the version.
        row("version 3 has no palette: the standard EGA colours", QSize(16, 4), sixteen,
            PcxLayout{.version = 3, .bitsPerPixel = 4, .headerPalette = sixteen}, defaultEga);
        // No palette is passed to the writer, so all 48 palette bytes are zero. Taken literally,
        // they would make the whole picture black.
        row("an empty header palette: the standard EGA colours", QSize(16, 4), sixteen,
            PcxLayout{.bitsPerPixel = 1, .planes = 4}, defaultEga);
        const QList<QRgb> many = distinctColours(256);
        // 37 is odd, while the smallest count the writer picks by itself is even (32 here), so a
        // reader that rounds the stored value loses its place.
        row("256 colours, wide odd scan lines", QSize(31, 8), many,
            PcxLayout{.bytesPerLine = 37, .endPalette = many});

        const QImage colour = drawnTrueColour(QSize(19, 7));
        // Each plane has 19 bytes of picture and 5 of padding, so green starts at byte 24 of the
        // line and blue at byte 48.
        QTest::newRow("24-bit, wide scan lines")
            << colour << colour << WritePcx(colour, PcxLayout{.planes = 3, .bytesPerLine = 24});
    }

    void decodesEveryLayout() {
        QFETCH(QImage, picture);
        QFETCH(QImage, expected);
        QFETCH(QByteArray, file);
        const PcxResult result = DecodePcx(file);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // A complete file must not be marked as cut short, even when its lines carry padding.
        QVERIFY(!result.truncated);
        const QString difference = firstDifference(result.image, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void keepsTheAlphaOfFourPlanes() {
        QImage picture(5, 3, QImage::Format_ARGB32);
        // x * 60 + y gives each of the 15 pixels its own alpha, 242 at most, so mixed-up pixels or
        // a dropped fourth plane can't go unnoticed.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                picture.setPixel(x, y, qRgba(x * 50, y * 100, 7, x * 60 + y));
        const PcxResult result = DecodePcx(WritePcx(picture, PcxLayout{.planes = 4}));
        const QString difference = firstDifference(result.image, picture, true);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A run may go on from one scan line into the next; one past the picture's end is cut.
    void runsCrossLinesAndAreCutAtTheEnd() {
        // Only the header of this file is kept. With 4 bytes a line there is no padding, so the 12
        // decoded bytes are the 12 pixels in order.
        QByteArray file =
            WritePcx(drawnIndexed(QSize(4, 3), distinctColours(2)), PcxLayout{.bytesPerLine = 4});
        file.truncate(128);
        file.append("\xC6\x07\xC6\x09", 4); // 6 of 7, then 6 of 9 where 6 remain
        file.append("\xFF\xFF\xFF", 3);     // stray bytes after the picture
        const PcxResult result = DecodePcx(file);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY(!result.truncated);
        const int expected[3][4] = {{7, 7, 7, 7}, {7, 7, 9, 9}, {9, 9, 9, 9}};
        // Compares indices and not colours, because the file has no palette at its end to give 7
        // and 9 a known colour.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(result.image.pixelIndex(x, y), expected[y][x]);
    }

    // A download cut short: what was there is shown, the rest is black.
    void truncatedFileGivesWhatWasDecoded() {
        const QImage picture = drawnTrueColour(QSize(20, 10));
        // Uncoded, so that a place in the file can be worked out from the line number.
        const QByteArray whole = WritePcx(picture, PcxLayout{.planes = 3, .rle = false});
        const qsizetype lineBytes = 3 * 20;
        // 128 + 240 + 30 = 398 bytes: four whole lines, then the fifth line's red plane and half
        // of its green one.
        const QByteArray cut = whole.left(128 + 4 * lineBytes + lineBytes / 2);

        const PcxResult result = DecodePcx(cut);
        QVERIFY(result.error.isEmpty());
        QVERIFY(result.truncated);
        QCOMPARE(result.image.size(), picture.size());
        // Only the four whole lines are compared; the fifth has lost part of its colours.
        QVERIFY(
            firstDifference(result.image.copy(0, 0, 20, 4), picture.copy(0, 0, 20, 4)).isEmpty());
        QCOMPARE(result.image.pixel(19, 9), qRgb(0, 0, 0));

        QBuffer buffer;
        buffer.setData(cut);
        QImageReader reader(&buffer, "pcx");
        // Through the plugin too, a cut file gives a picture of full size and not a null one.
        QCOMPARE(reader.read().size(), picture.size());

        // The lengths from 0 to 721 in steps of 7 end inside the header as well as at many
        // different places within the lines.
        for (qsizetype length = 0; length < whole.size(); length += 7)
            DecodePcx(whole.left(length)); // never reads past the end; checked by ASan
    }

    // Most rows change one property of the valid 8 by 4 file, which has 8 bits, 3 planes and 8
    // bytes a line, so that no other fault can be the cause of the refusal.
    void refusesBadHeaders_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("shorter than a header") << headerWith({}).left(100);
        // Unlike a file cut within its picture data, one with no data at all is an error and gives
        // no picture.
        QTest::newRow("header without picture data") << headerWith({}).left(128);
        QTest::newRow("not a PCX file") << headerWith({{0, 0x89}});
        QTest::newRow("unknown version") << headerWith({{1, 9}});
        QTest::newRow("unknown coding") << headerWith({{2, 2}});
        QTest::newRow("3 bits a pixel") << headerWith({{3, 3}});
        QTest::newRow("8 bits in 2 planes") << headerWith({{65, 2}});
        QTest::newRow("no planes") << headerWith({{65, 0}});
        QTest::newRow("4 bits in 4 planes") << headerWith({{3, 4}, {65, 4}});
        // The left edge is 9 and the right edge 3, which would make the width negative.
        QTest::newRow("right edge left of the left edge") << headerWith({{4, 9}, {8, 3}});
        // 5 bytes a line can't hold 8 pixels of 8 bits.
        QTest::newRow("scan line shorter than the picture") << headerWith({{66, 5}, {67, 0}});
        // The right edge is 0x9C40, so the width is 40001; the bytes per line are raised to 40001
        // as well, leaving the width as the only fault.
        QTest::newRow("wider than 32768")
            << headerWith({{8, 0x40}, {9, 0x9c}, {66, 0x41}, {67, 0x9c}});
        // Both edges are 0x7FFF and the line has 0x8000 bytes, so each side is 32768 and the
        // header agrees with itself. Only the total is absurd: three bytes a pixel come to 3 GiB.
        QTest::newRow("32768 x 32768 in 24 bits")
            << headerWith({{8, 0xff}, {9, 0x7f}, {10, 0xff}, {11, 0x7f}, {66, 0}, {67, 0x80}});
    }

    void refusesBadHeaders() {
        QFETCH(QByteArray, file);
        const PcxResult result = DecodePcx(file);
        QVERIFY(result.image.isNull());
        QVERIFY(!result.error.isEmpty());

        // The same bytes through the plugin must give a null picture as well.
        QBuffer buffer;
        buffer.setData(file);
        QImageReader reader(&buffer, "pcx");
        QVERIFY(reader.read().isNull());
    }

    // Any Qt program finds the reader by the content alone, and the size without decoding.
    void pluginIsFoundByContent() {
        QVERIFY(QImageReader::supportedImageFormats().contains("pcx"));
        QTemporaryDir dir;
        const QImage picture = drawnTrueColour(QSize(12, 5));
        // The .dat name gives no hint of the format, so only the first bytes of the file can lead
        // to the plugin.
        QFile file(dir.filePath(QStringLiteral("picture.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WritePcx(picture, PcxLayout{.planes = 3}));
        // Closing writes out what QFile still buffers, before the reader opens the file by name.
        file.close();

        // No format is passed, unlike in the other tests, so Qt has to ask its plugins which one
        // knows the content.
        QImageReader reader(file.fileName());
        QCOMPARE(reader.format(), QByteArray("pcx"));
        QCOMPARE(reader.size(), QSize(12, 5));
        QVERIFY(firstDifference(reader.read(), picture).isEmpty());
    }
};

DYRAFOLD_TEST_MAIN(PcxDecoderTest)
#include "tst_pcx_decoder.moc"
