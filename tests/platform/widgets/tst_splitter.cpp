// The splitters start where designed, keep the divider's share when resized (the share the
// user last dragged to), and never squeeze a part below twenty pixels.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/TPTSplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>

namespace {

// Drags the divider by delta pixels along the splitter, the way the mouse does.
void dragDivider(TPTSplitter& splitter, int delta) {
    QSplitterHandle* handle = splitter.handle(1);
    // Points are local to the handle; starting at its middle keeps the press inside it however
    // thin it is.
    const QPointF start(handle->width() / 2.0, handle->height() / 2.0);
    const QPointF end = splitter.orientation() == Qt::Vertical ? start + QPointF(0, delta)
                                                               : start + QPointF(delta, 0);
    // A mouse event carries the local and the global position, and the two must agree, because the
    // splitter moves the handle itself during a live drag.
    auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    // On a release the left button is still the one that caused the event, but it no longer counts
    // among those held down. Without live resizing, this is the event that moves the divider.
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
}

struct Fixture {
    TPTSplitter splitter{Qt::Vertical};
    QWidget first, second;
    // The position is given together with the height it was designed for, and the splitter is then
    // resized to that height, so the divider starts exactly at the given position.
    Fixture(int position, int designed) {
        splitter.setParts(&first, &second);
        splitter.setPosition(position, designed);
        splitter.resize(300, designed);
        splitter.show();
    }
    // The parts are members, not heap objects, so they are detached before any member is destroyed
    // and no parent can delete them.
    ~Fixture() {
        first.setParent(nullptr);
        second.setParent(nullptr);
    }
};

} // namespace

class SplitterTest : public QObject {
    Q_OBJECT
private slots:
    void startsAtTheDesignedPosition() {
        Fixture f(161, 335);
        QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
        QCOMPARE(f.splitter.handleWidth(), 3);
        QCOMPARE(f.splitter.position(), 161);
        QCOMPARE(f.splitter.sizes().at(1), 335 - 161 - 3);
    }

    void resizingKeepsTheDesignedShare() {
        Fixture f(161, 335);
        f.splitter.resize(300, 670);
        // The share is taken of the whole height, handle included: 161 of 335 becomes 322 of 670.
        // Shares of the space without the handle would give about 323.
        QCOMPARE(f.splitter.position(), 322);
        f.splitter.resize(300, 335);
        QCOMPARE(f.splitter.position(), 161);
    }

    void resizingKeepsTheShareOfTheLastDrag() {
        // A live drag moves the divider with the mouse, the other kind only on release; both have
        // to record the new share.
        for (bool live : {true, false}) {
            Fixture f(161, 335);
            f.splitter.setOpaqueResize(live);
            QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
            dragDivider(f.splitter, -60);
            const int dragged = f.splitter.position();
            // The target is 161 - 60 = 101, with one pixel of slack. The position really reached
            // is the base for the doubling below, which must be exact.
            QVERIFY2(qAbs(dragged - 101) <= 1, qPrintable(QString::number(dragged)));
            f.splitter.resize(300, 670);
            QCOMPARE(f.splitter.position(), 2 * dragged);
        }
    }

    void noPartBelowTwentyPixels() {
        Fixture f(161, 335);
        QVERIFY(QTest::qWaitForWindowExposed(&f.splitter));
        // The mouse asks for 161 - 400, far above the top, and the divider stops at 20.
        dragDivider(f.splitter, -400);
        QCOMPARE(f.splitter.position(), 20);
        dragDivider(f.splitter, 1000);
        QCOMPARE(f.splitter.sizes().at(1), 20);
        // A window made very small still leaves both parts their minimum.
        f.splitter.setPosition(5, 335);
        QCOMPARE(f.splitter.position(), 20);
    }
};

DYRAFOLD_TEST_MAIN(SplitterTest)
#include "tst_splitter.moc"
