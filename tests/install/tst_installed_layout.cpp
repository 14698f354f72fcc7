// Run from <prefix>/bin of a fresh install (see run_install_test.cmake): the files are where
// the desktop looks for them, and the program's own look-ups find its help file and its PCX
// reader from there, not from the build folder.

#include "ModalBoxes.h"
#include "PcxWriter.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "platform/application/TApplication.h"
#include "platform/help/HelpFile.h"
#include "platform/help/THelpViewer.h"
#include "platform/imaging/ImagePlugins.h"
#include "platform/shell/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The program runs from <prefix>/bin, so its parent is the prefix. cleanPath() folds the "..",
// turning "/opt/x/bin/.." into "/opt/x"; the help file test compares paths as text and would fail
// without it.
QString prefix() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// Takes a path relative to the prefix, without a leading slash.
QString installed(const QString& path) {
    return prefix() + u'/' + path;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The image reader test has to stay ahead
// of the help test, which creates a TFormMain.
class InstalledLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots, and a failure here keeps them from running. A help file or
    // plugins folder beside the program would let the look-ups succeed without the installed
    // files.
    void initTestCase() {
        QVERIFY2(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/DYRAF.HLP") &&
                     !QFileInfo::exists(QCoreApplication::applicationDirPath() + "/plugins"),
                 "run from an installed bin/ folder, not the build's");
    }

    void filesAreWhereTheDesktopLooks() {
        const QFileInfo program(installed("bin/dyrafold"));
        QVERIFY(program.isFile() && program.isExecutable());
        // The renderer is invalid when the file is missing as well as when it is not readable SVG,
        // so one check covers both.
        QSvgRenderer icon(installed("share/icons/hicolor/scalable/apps/dyrafold.svg"));
        QVERIFY(icon.isValid());

        QFile entry(installed("share/applications/dyrafold.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        // Split into lines because the checks below want whole lines: "Exec=dyrafold" with an
        // argument after it would not match.
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
        // The entry names the installed program and icon.
        QVERIFY(lines.contains("Exec=dyrafold"));
        QVERIFY(lines.contains("Icon=dyrafold"));
        QVERIFY(lines.contains("Name=Dyrafold Orbelline"));
    }

    // First: the main window's image view adds the plugin folders itself.
    void imageReadersFindTheInstalledPcxPlugin() {
        // Without this check, a reader that was there already could make the next one pass without
        // InstallImagePlugins() doing anything.
        QVERIFY(!QImageReader::supportedImageFormats().contains("pcx"));
        InstallImagePlugins();
        QVERIFY(QImageReader::supportedImageFormats().contains("pcx"));

        // The pixels of an Indexed8 image are positions in a colour table, so the table gets its
        // size before any pixel is set.
        QImage picture(3, 2, QImage::Format_Indexed8);
        picture.setColorCount(256);
        picture.fill(0);
        picture.setPixel(1, 1, 1);
        QList<QRgb> palette(256, qRgb(0, 0, 0));
        // Only pixel (1, 1) uses entry 1, so it must read back as this colour while the others
        // stay black.
        palette[1] = qRgb(200, 30, 40);
        QTemporaryDir dir;
        QFile file(dir.filePath("small.pcx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WritePcx(picture, {.endPalette = palette}));
        // Closing writes out what is still buffered, so the reader finds the complete file.
        file.close();

        QImageReader reader(file.fileName());
        const QImage read = reader.read();
        QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(read.size(), QSize(3, 2));
        QCOMPARE(read.pixel(1, 1), qRgb(200, 30, 40));
        QCOMPARE(read.pixel(0, 0), qRgb(0, 0, 0));
    }

    void helpButtonFindsTheInstalledHelpFile() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        // The path must be the installed one exactly; a help file found elsewhere fails here even
        // if it opens.
        QCOMPARE(form.HelpFile(), installed("share/dyrafold/DYRAF.HLP"));
        form.show();
        QTest::mouseClick(form.findChild<QToolButton*>("ButtHelp"), Qt::LeftButton);
        auto* viewer = form.findChild<THelpViewer*>();
        QVERIFY(viewer);
        QCOMPARE(viewer->currentTopic(), 1000);
        QFile file(form.HelpFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The installed file is parsed separately, so the title expected in the viewer comes from
        // the file and is not repeated in the test.
        const HelpFile help = HelpFile::parse(QString::fromUtf8(file.readAll()));
        QVERIFY(help.topics.contains(1000));
        QVERIFY(viewer->shownText().contains(help.topics[1000].title));
        QVERIFY(!viewer->shownText().contains("could not be opened"));
    }
};

DYRAFOLD_TEST_MAIN(InstalledLayoutTest)
#include "tst_installed_layout.moc"
