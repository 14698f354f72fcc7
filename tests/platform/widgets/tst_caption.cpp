// The drawn caption bar: the title built from its three texts, what it draws when they do not
// fit (the company text goes first, then the rest is cut with an ellipsis), its buttons, and
// the frame around the window that moves and sizes it.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/FrameGrip.h"
#include "platform/widgets/TMSOfficeCaption.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The company text carries a blank of its own at the end, and the title puts a separator after it
// as well. That is why the expected titles below have two blanks after KORVANE while the drawn
// text has one.
const QString kCompany = QStringLiteral("KORVANE ");
const QString kAppName = QStringLiteral("Dyrafold Orbelline 99 v1.3");
const QString kCaption = QStringLiteral("*Resizable Window*");

// Visibility is left at its default. The width test depends on that default being shown, because
// it takes the first run for the company text and the second for the application name.
CaptionTexts texts(const QString& company, const QString& appName, const QString& caption) {
    CaptionTexts t;
    t[CaptionPart::Company].text = company;
    t[CaptionPart::AppName].text = appName;
    t[CaptionPart::Caption].text = caption;
    return t;
}

// Adds nothing between the runs, so a blank seen in the result has to come from the text of a run
// itself.
QString joined(const QList<CaptionRun>& runs) {
    QString text;
    for (const CaptionRun& run : runs)
        text += run.text;
    return text;
}

// A window with contents, counting the close events that reach it.
class Window : public QWidget {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content = new QLabel(QStringLiteral("contents"));
        layout->addWidget(content);
        // The bar is not put into the layout. It takes its place in the margins it sets on the
        // window, and the layout keeps the label inside what remains.
        caption = new TMSOfficeCaption(this);
        // The frame, button and drag tests count on this size: they compute the bar's width from
        // 400 and expect 400 by 300 again after a restore or a move.
        resize(400, 300);
    }
    QLabel* content;
    TMSOfficeCaption* caption;
    int closes = 0;

protected:
    // Accepting lets the close go through and hides the window, so a test can check both the count
    // and the visibility.
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
};

// Presses at from, moves to from + delta and releases, in global coordinates, on widget.
void drag(QWidget* widget, QPoint local, QPoint delta) {
    // The global start is taken once, before the press. When the window moves under the pointer
    // during the drag, the later points still refer to the screen and not to the moved widget.
    const QPoint global = widget->mapToGlobal(local);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // The local position is worked out again for each event, since the widget may have moved
        // since the last one. The buttons argument is the state after the event, hence no button
        // on release.
        QMouseEvent event(type, widget->mapFromGlobal(QPointF(at)), QPointF(at), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // sendEvent runs the handler before it returns, so the event can live on the stack and the
        // next one is mapped against the window's new place.
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    send(QEvent::MouseMove, global + delta, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + delta, Qt::NoButton);
}

} // namespace

// Every test that needs a window builds its own, so none depends on the state or the order of the
// others. The text, width and background rules are checked through functions that need no window,
// the rest through real events on a shown one.
class CaptionTest : public QObject {
    Q_OBJECT
private slots:
    void titleIsTheShownPartsJoined_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("companyVisible");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("drawn"); // the company text's own blank is the gap after it
        QTest::newRow("image window") << kCompany << kAppName << kCaption << true
                                      << "KORVANE  Dyrafold Orbelline 99 v1.3 *Resizable Window*"
                                      << "KORVANE Dyrafold Orbelline 99 v1.3 *Resizable Window*";
        // An empty part must bring no separator with it: the title has the same two blanks after
        // KORVANE as with a company and a name, not three.
        QTest::newRow("main window: no application name")
            << kCompany << QString() << kAppName << true << "KORVANE  Dyrafold Orbelline 99 v1.3"
            << "KORVANE Dyrafold Orbelline 99 v1.3";
        QTest::newRow("company hidden") << kCompany << kAppName << kCaption << false
                                        << "Dyrafold Orbelline 99 v1.3 *Resizable Window*"
                                        << "Dyrafold Orbelline 99 v1.3 *Resizable Window*";
        // With nothing after it the company text stays as given, its closing blank included, in
        // the title and in the drawn text alike.
        QTest::newRow("company only")
            << kCompany << QString() << QString() << true << kCompany << kCompany;
        QTest::newRow("nothing") << QString() << QString() << QString() << true << QString()
                                 << QString();
    }
    void titleIsTheShownPartsJoined() {
        QFETCH(QString, company);
        QFETCH(QString, appName);
        QFETCH(QString, caption);
        QFETCH(bool, companyVisible);
        QFETCH(QString, title);
        QFETCH(QString, drawn);
        CaptionTexts t = texts(company, appName, caption);
        t[CaptionPart::Company].visible = companyVisible;
        QCOMPARE(ComposeCaptionTitle(t), title);
        QCOMPARE(joined(CaptionRuns(t)), drawn);

        // The same row again through the widget: after the last setter the window's own title must
        // equal what the free function composed.
        Window window;
        window.caption->setPartVisible(CaptionPart::Company, companyVisible);
        window.caption->setCompanyText(company);
        window.caption->setAppNameText(appName);
        window.caption->setCaptionText(caption);
        QCOMPARE(window.windowTitle(), title);
    }

    // The window title is both input and output here. A title set from outside becomes the caption
    // text, and the window then shows the composed title in its place.
    void titleSetOnTheWindowBecomesTheCaptionText() {
        Window window;
        window.caption->setCompanyText(kCompany);
        window.setWindowTitle(kAppName);
        QCOMPARE(window.caption->CaptionText(), kAppName);
        QCOMPARE(window.windowTitle(), kCompany + u' ' + kAppName);
        window.caption->setAppNameText(QStringLiteral("App"));
        QCOMPARE(window.windowTitle(), kCompany + u' ' + "App " + kAppName);
        // Composing sets the window title again, and that must not be read back as a new caption
        // text; otherwise the company and application name would pile up in front with each
        // change.
        QCOMPARE(window.caption->CaptionText(), kAppName);
    }

    // At every width: the runs fit; the company text shows only when everything fits; what is
    // left of the rest is its beginning, ending in an ellipsis when cut.
    void runsThatDoNotFitLoseTheCompanyTextFirstThenTheirEnd() {
        const CaptionFonts fonts(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        // The three parts differ in weight and slant, so a width is only right when each run is
        // measured in the font of its own part.
        QVERIFY(fonts[CaptionPart::Company].bold() && fonts[CaptionPart::Company].italic());
        QVERIFY(fonts[CaptionPart::AppName].bold() && !fonts[CaptionPart::AppName].italic());
        QVERIFY(!fonts[CaptionPart::Caption].bold());

        const CaptionTexts t = texts(kCompany, kAppName, kCaption);
        const QList<CaptionRun> all = CaptionRuns(t);
        const int full = CaptionRunsWidth(all, fonts);
        // Drops the first run, which is the company text; the comparisons below rest on that
        // order.
        const QList<CaptionRun> rest = all.mid(1);
        const int restWidth = CaptionRunsWidth(rest, fonts);
        const QString restText = joined(rest);
        QVERIFY(restWidth < full);

        // A width that fits exactly counts as fitting. One pixel less drops the company text
        // whole, never cut, and leaves the other runs untouched down to their own exact width.
        QCOMPARE(FitCaptionRuns(t, fonts, full), all);
        QCOMPARE(FitCaptionRuns(t, fonts, full - 1), rest);
        QCOMPARE(FitCaptionRuns(t, fonts, restWidth), rest);
        // No room gives an empty list, not a lone ellipsis.
        QVERIFY(FitCaptionRuns(t, fonts, 0).isEmpty());

        // Stops short of the full width, because from there on the company text is allowed.
        for (int width = 0; width < full; ++width) {
            const QList<CaptionRun> runs = FitCaptionRuns(t, fonts, width);
            const QByteArray at = "at width " + QByteArray::number(width);
            QVERIFY2(CaptionRunsWidth(runs, fonts) <= width, at);
            for (const CaptionRun& run : runs)
                QVERIFY2(run.part != CaptionPart::Company, at);
            if (width >= restWidth)
                continue;
            // Empty is a valid result when not even the ellipsis has room, so only text that is
            // there is checked.
            const QString text = joined(runs);
            if (text.isEmpty())
                continue;
            QVERIFY2(text.endsWith(u'\u2026'), at);
            // The ellipsis is a single character, so chopping one leaves the kept beginning. If
            // the ellipsis stands alone, the empty rest passes, as every string starts with it.
            QVERIFY2(restText.startsWith(text.chopped(1)), at);
        }
        // Room for the application name and a little more: its run whole, the caption cut.
        const int appNameWidth =
            QFontMetrics(fonts[CaptionPart::AppName]).horizontalAdvance(all[1].text);
        // The 30 extra pixels have to hold the ellipsis but not the whole caption, or there would
        // be no cut second run to look at.
        const QList<CaptionRun> cut = FitCaptionRuns(t, fonts, appNameWidth + 30);
        QCOMPARE(cut.size(), 2);
        QCOMPARE(cut[0], all[1]);
        QCOMPARE(cut[1].part, CaptionPart::Caption);
    }

    void barDrawsWhatFitsItsWidth() {
        Window window;
        window.caption->setCompanyText(kCompany);
        window.caption->setAppNameText(kAppName);
        window.caption->setCaptionText(kCaption);
        window.resize(900, 300);
        // Shown before the second resize, since Qt holds back the resize event of a hidden widget
        // until it is shown.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.caption->drawnRuns(), CaptionRuns(window.caption->texts()));
        window.resize(200, 300);
        const QList<CaptionRun> runs = window.caption->drawnRuns();
        QVERIFY(!runs.isEmpty());
        QCOMPARE(runs.first().part, CaptionPart::AppName);
        QVERIFY(joined(runs).endsWith(u'\u2026'));
        // The buttons are never drawn over.
        auto* minimize = window.caption->findChild<QToolButton*>("CaptionMinimize");
        QVERIFY(21 + CaptionRunsWidth(window.caption->drawnRuns(), window.caption->fonts()) <=
                minimize->geometry().left());
    }

    void backgroundIsAGradientFromBlackUnlessFewColours() {
        const QColor caption(0, 0, 128);
        const QBrush plain = TMSOfficeCaption::background(caption, 8, 300);
        QCOMPARE(plain.style(), Qt::SolidPattern);
        QCOMPARE(plain.color(), caption);
        const QBrush gradient = TMSOfficeCaption::background(caption, 24, 300);
        // The style is checked before the stops are read: a brush that is not a gradient returns a
        // null gradient, and a failed comparison leaves the test first.
        QCOMPARE(gradient.style(), Qt::LinearGradientPattern);
        const QGradientStops stops = gradient.gradient()->stops();
        QCOMPARE(stops.first().second, QColor(Qt::black));
        QCOMPARE(stops.last().second, caption);
    }

    void windowHasNoFrameOfTheWindowManagerButOurs() {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        const int b = TMSOfficeCaption::kBorder;
        // The margins reserve the border on all four sides and the bar's height on top of it,
        // which keeps the contents clear of both.
        QCOMPARE(window.contentsMargins(), QMargins(b, b + TMSOfficeCaption::kBarHeight, b, b));
        QCOMPARE(window.caption->geometry(),
                 QRect(b, b, 400 - 2 * b, TMSOfficeCaption::kBarHeight));
        QCOMPARE(window.content->geometry(), window.contentsRect());
        // Unlike the bar's geometry, this area starts at the window's outer corner and includes
        // the top border and the full width.
        QCOMPARE(window.caption->captionArea(), QRect(0, 0, 400, b + TMSOfficeCaption::kBarHeight));

        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // Maximized, the border goes and only the bar's height remains on top. The grips must go
        // too, as there is nothing left to size.
        QCOMPARE(window.contentsMargins(), QMargins(0, TMSOfficeCaption::kBarHeight, 0, 0));
        for (FrameGrip* grip : window.findChildren<FrameGrip*>())
            QVERIFY(grip->isHidden());
    }

    void buttonsMaximizeRestoreAndClose() {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The buttons are looked up by object name, so those names have to stay as they are.
        auto* maximize = window.caption->findChild<QToolButton*>("CaptionMaximize");
        auto* close = window.caption->findChild<QToolButton*>("CaptionClose");
        QCOMPARE(maximize->toolTip(), QStringLiteral("Maximize"));
        QTest::mouseClick(maximize, Qt::LeftButton);
        // The window system may change the state some time after the click, so the test polls for
        // it.
        QTRY_VERIFY(window.isMaximized());
        QCOMPARE(maximize->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(maximize->icon().name(), QStringLiteral("window-restore"));
        QTest::mouseClick(maximize, Qt::LeftButton);
        QTRY_VERIFY(!window.isMaximized());
        QCOMPARE(window.size(), QSize(400, 300));

        // A double click on the bar does the same.
        QTest::mouseDClick(window.caption, Qt::LeftButton, {}, QPoint(120, 10));
        QTRY_VERIFY(window.isMaximized());
        QTest::mouseDClick(window.caption, Qt::LeftButton, {}, QPoint(120, 10));
        QTRY_VERIFY(!window.isMaximized());

        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(window.closes, 1);
        QVERIFY(!window.isVisible());
    }

    void notMaximizableWindowHasNoMaximizing() {
        Window window;
        window.caption->setMaximizable(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // isHidden tells that the button itself was hidden, whatever the state of its parents.
        QVERIFY(window.caption->findChild<QToolButton*>("CaptionMaximize")->isHidden());
        QTest::mouseDClick(window.caption, Qt::LeftButton, {}, QPoint(120, 10));
        QVERIFY(!window.isMaximized());
    }

    void altF4ClosesThroughTheWindowsClose() {
        Window window;
        window.show();
        window.activateWindow();
        // The test waits until the window is active, not merely exposed, before it sends the key.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
        QCOMPARE(window.closes, 1);
    }

    void draggingTheBarMovesTheWindow() {
        Window window;
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Read after showing, because a window manager may place the window elsewhere than asked.
        const QPoint start = window.pos();
        drag(window.caption, QPoint(150, 10), QPoint(40, 25));
        QCOMPARE(window.pos(), start + QPoint(40, 25));
        QCOMPARE(window.size(), QSize(400, 300));
    }

    // An edge follows only its own axis: the right edge dragged by (30, 50) widens 400 to 430 and
    // leaves the height at 300. A corner follows both.
    void draggingTheFrameSizesTheWindow_data() {
        QTest::addColumn<QString>("grip");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("geometry");
        // Grips: 1 top, 2 bottom, 3 left, 4 right; at is in the grip.
        QTest::newRow("right edge")
            << "FrameGrip4" << QPoint(2, 100) << QPoint(30, 50) << QRect(100, 100, 430, 300);
        // At x 395 of a 400 wide window the bottom grip acts as the corner, so both sizes grow:
        // 400 + 30 and 300 + 50.
        QTest::newRow("bottom-right corner")
            << "FrameGrip2" << QPoint(395, 2) << QPoint(30, 50) << QRect(100, 100, 430, 350);
        // The opposite corner stays put: the origin goes to (80, 90) and the size to 420 by 310,
        // so the far corner is still at (500, 400).
        QTest::newRow("top-left corner")
            << "FrameGrip1" << QPoint(3, 2) << QPoint(-20, -10) << QRect(80, 90, 420, 310);
        // Moving the left edge by 500 would leave no width. It stops at the minimum of 150 with
        // the right edge still at 500, hence x = 350; the window is not pushed along.
        QTest::newRow("left edge, never below the minimum")
            << "FrameGrip3" << QPoint(2, 100) << QPoint(500, 0) << QRect(350, 100, 150, 300);
    }
    void draggingTheFrameSizesTheWindow() {
        QFETCH(QString, grip);
        QFETCH(QPoint, at);
        QFETCH(QPoint, delta);
        QFETCH(QRect, geometry);
        Window window;
        window.setMinimumSize(150, 100);
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        drag(window.findChild<FrameGrip*>(grip), at, delta);
        QCOMPARE(window.geometry(), geometry);
    }
};

DYRAFOLD_TEST_MAIN(CaptionTest)
#include "tst_caption.moc"
