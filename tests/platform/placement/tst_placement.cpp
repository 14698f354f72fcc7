// The window placement: designed rectangle on a first run, the stored one after, garbage and
// values of the wrong type falling back to the design, and the normal rectangle kept when the
// window closes maximized.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/placement/TFnpFormEnh.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"

#include <QFile>
#include <QTest>
#include <QWidget>

namespace {

const QString kKey = QStringLiteral("Software\\Korvane\\Dyrafold");
// The rectangle is the outer one, frame included. The second value is what the frame adds, so the
// widget itself gets 623 - 8 = 615 by 420 - 27 = 393.
const TFnpFormEnh::Defaults kDefaults{QRect(320, 192, 623, 420), QSize(8, 27)};

// The widget is declared before the placement that points to it, so it is built first and
// destroyed last. Its name is set only after the placement is constructed, yet the stored values
// lie under that name, so the name has to be read when restoring or saving.
struct Window {
    QWidget widget;
    TFnpFormEnh placement{&widget, kKey, kDefaults};
    Window() { widget.setObjectName(QStringLiteral("FormMain")); }
};

// Writes each value as a string, creating the form's key when it is missing, so a test can plant
// values before a window reads them.
void storePlacement(const QMap<QString, QString>& values) {
    TRegistry store;
    QVERIFY(store.OpenKey(kKey + QStringLiteral("\\FormMain"), true));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.WriteString(it.key(), it.value());
}

// Opens the store afresh on each call and gives a marker text for a missing key, which a test can
// tell from an empty value.
QString stored(const QString& name) {
    TRegistry store;
    if (!store.OpenKey(kKey + QStringLiteral("\\FormMain"), false))
        return QStringLiteral("<no key>");
    return store.ReadString(name);
}

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no row sees what an
    // earlier one stored.
    void init() { QFile::remove(UserStorePath()); }

    void firstRunGivesTheDesignAndCreatesTheKey() {
        Window w;
        w.placement.RestorePlacement();
        QCOMPARE(w.widget.pos(), QPoint(320, 192));
        QCOMPARE(w.widget.size(), QSize(615, 393));
        QVERIFY(TRegistry().KeyExists(kKey));
        // Restoring creates the program's key but leaves the form's own key absent.
        QVERIFY(!TRegistry().KeyExists(kKey + QStringLiteral("\\FormMain")));
    }

    void storedValues_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QRect>("outer");
        QTest::newRow("decimal") << "100"
                                 << "800" << QRect(100, 50, 800, 600);
        // 0x64 is 100 and 0X320 is 800, so both cases of the prefix must give the same rectangle
        // as the decimal row.
        QTest::newRow("hexadecimal") << "0x64"
                                     << "0X320" << QRect(100, 50, 800, 600);
        // Each value falls back alone: Left and Width come from the design, while Top and Height
        // are still the stored 50 and 600.
        QTest::newRow("empty and garbage") << ""
                                           << "wide" << QRect(320, 50, 623, 600);
        // A position off the screen is taken as stored, not pulled back.
        QTest::newRow("off the screen") << "-5000"
                                        << "800" << QRect(-5000, 50, 800, 600);
    }
    void storedValues() {
        QFETCH(QString, left);
        QFETCH(QString, width);
        QFETCH(QRect, outer);
        storePlacement({{"Left", left},
                        {"Top", "50"},
                        {"Width", width},
                        {"Height", "600"},
                        {"WindowState", "2"}});
        Window w;
        w.placement.RestorePlacement();
        QCOMPARE(w.widget.pos(), outer.topLeft());
        // Stored sizes include the frame: 800 x 600 outside gives a widget of 792 x 573.
        QCOMPARE(w.widget.size(), outer.size() - kDefaults.frameExtra);
        QVERIFY2(!w.widget.isMaximized(), "the stored state is never applied");
    }

    void aValueOfTheWrongTypeCountsAsMissing() {
        storePlacement({{"Left", "10"}});
        {
            TRegistry store;
            QVERIFY(store.OpenKey(kKey + QStringLiteral("\\FormMain"), false));
            // Width is written as an integer where the placement stores strings. The 900 must be
            // ignored, leaving the design's 623 - 8 = 615, while the valid Left of 10 is still
            // used.
            store.WriteInteger(QStringLiteral("Width"), 900);
        }
        Window w;
        w.placement.RestorePlacement();
        QCOMPARE(w.widget.pos(), QPoint(10, 192));
        QCOMPARE(w.widget.width(), 615);
    }

    void sizesRoundTripExactly() {
        {
            // The first window is gone before the second one reads the store, as between two runs
            // of the program.
            Window w;
            w.placement.RestorePlacement();
            w.widget.show();
            w.widget.setGeometry(QRect(QPoint(40, 60), QSize(700, 500)));
            w.placement.SavePlacement();
        }
        // The frame is added on saving, 700 + 8 and 500 + 27, and taken off again on restoring. If
        // only one side did so, the window would change size with every run.
        QCOMPARE(stored("Width"), QStringLiteral("708"));
        QCOMPARE(stored("Height"), QStringLiteral("527"));
        QCOMPARE(stored("WindowState"), QStringLiteral("0"));
        Window again;
        again.placement.RestorePlacement();
        QCOMPARE(again.widget.size(), QSize(700, 500));
    }

    void closingMaximizedKeepsTheNormalRectangle() {
        Window w;
        w.placement.RestorePlacement();
        w.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        w.widget.resize(640, 480);
        // The normal rectangle must have caught up before the window is maximized, since it is
        // what gets saved. It counts the frame: 640 + 8 by 480 + 27.
        QTRY_COMPARE(w.placement.normalRectangle().size(), QSize(648, 507));
        w.widget.showMaximized();
        QTRY_VERIFY(w.widget.isMaximized());
        w.placement.SavePlacement();
        // The state is recorded as maximized, while the size beside it stays that of the normal
        // window.
        QCOMPARE(stored("WindowState"), QStringLiteral("2"));
        QCOMPARE(stored("Width"), QStringLiteral("648"));
        QCOMPARE(stored("Height"), QStringLiteral("507"));
    }
};

DYRAFOLD_TEST_MAIN(PlacementTest)
#include "tst_placement.moc"
