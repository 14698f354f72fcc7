// The title panel moves by its caption and sizes by its frame, never leaving its parent,
// and keeps its content below the caption.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/TTitlePanel.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// Presses at from (in widget's coordinates), moves by delta and releases, as the mouse does:
// the screen positions follow the mouse, not the widget, which may move under it.
void drag(QWidget* widget, QPoint from, QPoint delta) {
    // The starting screen position is taken once, before any event is sent, so later offsets are
    // not measured from a widget that has already moved.
    const QPoint start = widget->mapToGlobal(from);
    auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
        const QPoint global = start + offset;
        // The local position is worked out again for each event. When the widget has followed the
        // mouse, it stays the same while the screen position changes, as in a real drag.
        QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    // Two moves are sent, so a handler that added the whole offset to a panel already moved would
    // show up: for a delta of (100, 50) the offsets are (50, 25) and (100, 50), and such a handler
    // would end at 150, not 100.
    send(QEvent::MouseMove, delta / 2, Qt::LeftButton);
    send(QEvent::MouseMove, delta, Qt::LeftButton);
    // The released button is named as the cause but is no longer among the held ones.
    send(QEvent::MouseButtonRelease, delta, Qt::NoButton);
}

// The panel is a child of parent and is deleted with it. The expected values in the rows below
// follow from the parent's 600 x 400 and the panel's 150 x 135 at (3, 34).
struct Fixture {
    QWidget parent;
    TTitlePanel* panel;
    QWidget* content;

    Fixture() {
        parent.resize(600, 400);
        panel = new TTitlePanel(&parent);
        panel->setCaption(QStringLiteral("Image Preview"));
        content = new QWidget;
        panel->setWidget(content);
        panel->setGeometry(3, 34, 150, 135);
        // A visible widget gets its resize event at once, a hidden one only when it is shown, so
        // the shrinking test needs the parent on screen.
        parent.show();
    }
    // Looks up whatever child lies at the middle of the caption. Events are sent straight to a
    // widget here, so the drag must name the one the mouse would really hit.
    QWidget* caption() const { return panel->childAt(panel->captionRect().center()); }
};

} // namespace

class TitlePanelTest : public QObject {
    Q_OBJECT

private slots:
    void captionDragMovesWithinTheParent_data() {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("inside") << QPoint(100, 50) << QPoint(103, 84);
        // The panel stops where its far edges meet the parent's: 600 - 150 = 450 and 400 - 135 =
        // 265.
        QTest::newRow("past the bottom right") << QPoint(2000, 900) << QPoint(450, 265);
        QTest::newRow("past the top left") << QPoint(-500, -500) << QPoint(0, 0);
    }

    void captionDragMovesWithinTheParent() {
        QFETCH(QPoint, delta);
        QFETCH(QPoint, position);
        Fixture f;
        // Without a caption widget the drag would have nothing to act on, and a hit on the content
        // would test the wrong thing.
        QVERIFY(f.caption() && f.caption() != f.content);
        drag(f.caption(), QPoint(30, 7), delta);
        QCOMPARE(f.panel->pos(), position);
        QCOMPARE(f.panel->size(), QSize(150, 135));
    }

    void frameDragSizesWithinTheParent_data() {
        QTest::addColumn<QPoint>("grab"); // relative to the panel's bottom-right corner
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("bottom-right corner")
            << QPoint(-2, -2) << QPoint(50, 30) << QRect(3, 34, 200, 165);
        // Grabbed well above the corner, the right edge takes only the horizontal part: the width
        // becomes 150 + 40 = 190 and the 30 downwards is ignored.
        QTest::newRow("right edge") << QPoint(-1, -60) << QPoint(40, 30) << QRect(3, 34, 190, 135);
        // The top left corner stays put, so the room left is 600 - 3 = 597 by 400 - 34 = 366.
        QTest::newRow("corner past the parent")
            << QPoint(-2, -2) << QPoint(5000, 5000) << QRect(3, 34, 597, 366);
        // The grab lands at x = 150 - 149 = 1. The left side moves from 3 to 43 and the width
        // drops to 110, so the right side stays at 153.
        QTest::newRow("left edge keeps the right one")
            << QPoint(-149, -60) << QPoint(40, 0) << QRect(43, 34, 110, 135);
        QTest::newRow("never below the smallest size")
            << QPoint(-2, -2) << QPoint(-500, -500)
            << QRect(QPoint(3, 34), TTitlePanel(nullptr).minimumSizeHint());
    }

    void frameDragSizesWithinTheParent() {
        QFETCH(QPoint, grab);
        QFETCH(QPoint, delta);
        QFETCH(QRect, geometry);
        Fixture f;
        // Width and height lie one past the last pixel, so a grab of -1 is the outermost column or
        // row.
        drag(f.panel, QPoint(f.panel->width(), f.panel->height()) + grab, delta);
        QCOMPARE(f.panel->geometry(), geometry);
    }

    void shrinkingParentKeepsItInside() {
        Fixture f;
        f.panel->move(400, 200);
        // The panel would still reach to (550, 335), so it has to move to lie within 300 x 200.
        f.parent.resize(300, 200);
        QVERIFY(f.parent.rect().contains(f.panel->geometry()));
        // The parent is now smaller than the panel was, so only the position is checked: the top
        // left corner wins.
        f.parent.resize(100, 100);
        QCOMPARE(f.panel->pos(), QPoint(0, 0));
    }

    void contentFillsBelowTheCaption() {
        Fixture f;
        QTRY_VERIFY(f.content->isVisible());
        const QRect caption = f.panel->captionRect();
        const QRect content = f.content->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and the - 1 in
        // the check against the frame below.
        QCOMPARE(content.top(), caption.bottom() + 1);
        QCOMPARE(content.left(), caption.left());
        QCOMPARE(content.width(), caption.width());
        QCOMPARE(content.bottom(), f.panel->height() - TTitlePanel::kFrameWidth - 1);
        QCOMPARE(f.panel->caption(), QStringLiteral("Image Preview"));
    }
};

DYRAFOLD_TEST_MAIN(TitlePanelTest)
#include "tst_title_panel.moc"
