// Decompression bombs: a small file whose header claims a huge picture is refused before the
// picture is allocated, in every format the image view reads, and Qt's readers (our PCX
// plugin among them) keep to the process's allocation limit.
//
// Fixture: a small real picture of each format, written here, then the same bytes with the
// header's width and height patched to 30000 x 30000 (3.6 GB of pixels).

#include "PcxWriter.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/imaging/ImagePlugins.h"
#include "platform/imaging/PictureDecoder.h"
#include "platform/shell/IconTheme.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/resource.h>

namespace {

constexpr quint32 kHuge = 30000;

quint32 crc32(const char* data, qsizetype size) {
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "tiff") == 0)
        writer.setCompression(0);
    if (!writer.write(picture))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

void putBig16(QByteArray& b, qsizetype at, quint32 v) {
    qToBigEndian(quint16(v), b.data() + at);
}
void putLittle16(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(quint16(v), b.data() + at);
}

// Each patch sets the claimed size of one format's header; false when the layout is not
// the one expected (the fixture would then prove nothing).
bool patchPng(QByteArray& b) {
    if (b.mid(12, 4) != "IHDR")
        return false;
    qToBigEndian(kHuge, b.data() + 16);
    qToBigEndian(kHuge, b.data() + 20);
    qToBigEndian(crc32(b.constData() + 12, 17), b.data() + 29);
    return true;
}

bool patchJpeg(QByteArray& b) {
    for (qsizetype at = 2; at + 9 < b.size();) {
        const quint8 marker = quint8(b.at(at + 1));
        if (marker >= 0xC0 && marker <= 0xC2) {
            putBig16(b, at + 5, kHuge);
            putBig16(b, at + 7, kHuge);
            return true;
        }
        at += 2 + qFromBigEndian<quint16>(b.constData() + at + 2);
    }
    return false;
}

bool patchBmp(QByteArray& b) {
    qToLittleEndian(qint32(kHuge), b.data() + 18);
    qToLittleEndian(qint32(kHuge), b.data() + 22);
    return b.startsWith("BM");
}

bool patchTiff(QByteArray& b) {
    const bool little = b.startsWith("II");
    auto read16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(b.constData() + at)
                      : qFromBigEndian<quint16>(b.constData() + at);
    };
    const quint32 ifd = little ? qFromLittleEndian<quint32>(b.constData() + 4)
                               : qFromBigEndian<quint32>(b.constData() + 4);
    int patched = 0;
    for (int i = 0; i < read16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        const quint16 tag = read16(entry);
        if (tag != 256 && tag != 257 && tag != 278) // width, length, rows per strip
            continue;
        if (read16(entry + 2) == 3)
            little ? putLittle16(b, entry + 8, kHuge) : putBig16(b, entry + 8, kHuge);
        else
            little ? qToLittleEndian(kHuge, b.data() + entry + 8)
                   : qToBigEndian(kHuge, b.data() + entry + 8);
        patched += tag != 278;
    }
    return patched == 2;
}

// The well-known smallest GIF: one pixel, a two-colour table.
const QByteArray kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                          35);

bool patchGif(QByteArray& b) {
    putLittle16(b, 6, kHuge); // the logical screen
    putLittle16(b, 8, kHuge);
    putLittle16(b, 24, kHuge); // the one image
    putLittle16(b, 26, kHuge);
    return b.at(19) == 0x2c;
}

bool patchPcx(QByteArray& b) {
    putLittle16(b, 8, kHuge - 1); // xMax, yMax
    putLittle16(b, 10, kHuge - 1);
    putLittle16(b, 66, kHuge); // bytes per line of each plane
    return true;
}

QImage smallPicture() {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    return picture;
}

QByteArray smallPcx() {
    PcxLayout layout;
    layout.planes = 3;
    return WritePcx(smallPicture(), layout);
}

bool patchHeader(const QByteArray& format, QByteArray& bytes) {
    if (format == "png")
        return patchPng(bytes);
    if (format == "jpeg")
        return patchJpeg(bytes);
    if (format == "bmp")
        return patchBmp(bytes);
    if (format == "tiff")
        return patchTiff(bytes);
    if (format == "gif")
        return patchGif(bytes);
    return format == "pcx" && patchPcx(bytes);
}

qint64 peakMemoryMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

class PictureLimitsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() {
        InstallImagePlugins();
        LimitImageAllocations();
        QVERIFY(dir_.isValid());
        QVERIFY2(QImageReader::supportedImageFormats().contains("tiff"),
                 "Qt's TIFF plugin is missing (qt6-image-formats-plugins)");
    }

    void hugeClaimsAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // what the view says; "" for the reader's own words

        const QImage picture = smallPicture();
        const QString tooLarge =
            QStringLiteral("The picture is too large to show (30000 x 30000 pixels).");
        QTest::newRow("png") << "bomb.png" << QByteArray("png") << encoded(picture, "png")
                             << tooLarge;
        QTest::newRow("jpeg") << "bomb.jpg" << QByteArray("jpeg") << encoded(picture, "jpeg")
                              << tooLarge;
        // Qt's BMP reader checks the file against its header before it tells a size.
        QTest::newRow("bmp") << "bomb.bmp" << QByteArray("bmp") << encoded(picture, "bmp")
                             << QString();
        QTest::newRow("tiff") << "bomb.tif" << QByteArray("tiff") << encoded(picture, "tiff")
                              << tooLarge;
        QTest::newRow("gif") << "bomb.gif" << QByteArray("gif") << kTinyGif << tooLarge;
        QTest::newRow("pcx") << "bomb.pcx" << QByteArray("pcx") << smallPcx() << tooLarge;
    }

    // The image window decodes the whole picture: refused.
    void hugeClaimsAreRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);

        // The unpatched file decodes: what refuses the patched one is its size alone.
        const DecodedPicture small = DecodePicture({write("small-" + name, bytes), {}});
        QCOMPARE(int(small.outcome), int(DecodedPicture::Outcome::Shown));

        QVERIFY(patchHeader(format, bytes));
        const qint64 before = peakMemoryMegabytes();
        const DecodedPicture huge = DecodePicture({write(name, bytes), {}});
        QCOMPARE(int(huge.outcome), int(DecodedPicture::Outcome::Failed));
        QVERIFY(huge.picture.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(huge.error, error);
        QVERIFY2(
            peakMemoryMegabytes() - before < 256,
            qPrintable(
                QStringLiteral("peak memory grew by %1 MB").arg(peakMemoryMegabytes() - before)));
    }

    // A JPEG preview decodes at an eighth of the claimed size in the DCT domain: 56 MB for the
    // bomb's 3.6 GB, within the limit, and the view keeps only what it shows.
    void hugeJpegPreviewStaysSmall() {
        QByteArray bytes = encoded(smallPicture(), "jpeg");
        QVERIFY(patchJpeg(bytes));
        const qint64 before = peakMemoryMegabytes();
        const DecodedPicture preview =
            DecodePicture({write("bomb preview.JPG", bytes), {300, 200}});
        QCOMPARE(int(preview.outcome), int(DecodedPicture::Outcome::Shown));
        QCOMPARE(preview.picture.size(), QSize(30000, 30000)); // the true size, for the window
        QVERIFY(preview.fitted.width() <= 300 && preview.fitted.height() <= 200);
        QVERIFY2(
            peakMemoryMegabytes() - before < 256,
            qPrintable(
                QStringLiteral("peak memory grew by %1 MB").arg(peakMemoryMegabytes() - before)));
    }

    // Other programs reading PCX through our plugin get the limit they set for all readers.
    void pcxPluginKeepsTheReadersLimit() {
        const QImage picture = QImage(1024, 1024, QImage::Format_RGB32); // 4 MiB of pixels
        PcxLayout layout;
        layout.planes = 3;
        QByteArray bytes = WritePcx(picture, layout);
        const int previous = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(2);
        QBuffer tight(&bytes);
        QImageReader refusing(&tight, "pcx");
        QCOMPARE(refusing.size(), QSize(1024, 1024)); // the header is still read
        QVERIFY(refusing.read().isNull());
        QImageReader::setAllocationLimit(8);
        QBuffer roomy(&bytes);
        QImageReader reading(&roomy, "pcx");
        QCOMPARE(reading.read().size(), QSize(1024, 1024));
        QImageReader::setAllocationLimit(previous);
    }
};

DYRAFOLD_TEST_MAIN(PictureLimitsTest)
#include "tst_picture_limits.moc"
