// The roll-up button: rolling up leaves only the caption drawn and reachable while the window
// keeps its place and size; rolling down gives back the same window, contents and focus.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/TMSOfficeCaption.h"
#include "platform/widgets/TWinRoller.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A small window with a caption and a roller is built afresh for each test, then rolled by mouse,
// menu or direct call, and its mask, geometry and contents are compared before and after. The
// roller works on the caption, so the caption has to exist first. Rolling up shows as a mask over
// an unchanged geometry, and an empty mask means that the whole window is back. Tests wait for the
// window to be exposed or active before they rely on layout, focus or clicks, since the window
// system answers later.
struct Window : QWidget {
    Window() {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit;
        off = new QPushButton(QStringLiteral("off"));
        // One control is disabled from the start, which tells restoring the earlier states apart
        // from simply enabling everything on the way down.
        off->setEnabled(false);
        layout->addWidget(edit);
        layout->addWidget(off);
        caption = new TMSOfficeCaption(this);
        roller = new TWinRoller(caption);
        setGeometry(50, 60, 400, 300);
    }
    QLineEdit* edit;
    QPushButton* off;
    TMSOfficeCaption* caption;
    TWinRoller* roller;
};

} // namespace

class WinRollerTest : public QObject {
    Q_OBJECT
private slots:
    void rollsUpToTheCaptionAndDownToTheSameWindow() {
        Window w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A widget has the keyboard focus only in the active window, hence the wait above; the
        // focus set here is the one that must return after rolling down.
        w.edit->setFocus();
        QToolButton* button = w.roller->button();
        QCOMPARE(button->icon().name(), QStringLiteral("dyrafold-roll-up"));
        QCOMPARE(button->toolTip(), QStringLiteral("Roll Up"));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(w.roller->isRolledUp());
        // The size stays 400 by 300 while rolled up; only the mask cuts the window down.
        QCOMPARE(w.geometry(), QRect(50, 60, 400, 300));
        QCOMPARE(w.mask(), QRegion(w.caption->captionArea()));
        // In a normal window the strip left over includes the frame's top border above the bar.
        QCOMPARE(w.caption->captionArea().height(),
                 TMSOfficeCaption::kBorder + TMSOfficeCaption::kBarHeight);
        QVERIFY2(!w.edit->isEnabled() && !w.edit->hasFocus(), "contents take no keys");
        QVERIFY(!w.caption->resizable());
        // Disabling the contents must spare the caption and its button, or nothing could be
        // clicked to roll down again.
        QVERIFY(w.caption->isEnabled() && button->isEnabled());
        QCOMPARE(button->icon().name(), QStringLiteral("dyrafold-roll-down"));
        QCOMPARE(button->toolTip(), QStringLiteral("Roll Down"));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!w.roller->isRolledUp());
        QCOMPARE(w.geometry(), QRect(50, 60, 400, 300));
        QVERIFY(w.mask().isEmpty());
        QVERIFY(w.edit->isEnabled());
        QVERIFY2(!w.off->isEnabled(), "what was disabled before stays disabled");
        QVERIFY(w.edit->hasFocus());
        QVERIFY(w.caption->resizable());
        QCOMPARE(button->icon().name(), QStringLiteral("dyrafold-roll-up"));
    }

    void buttonSitsLeftOfTheOthers() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* minimize = w.caption->findChild<QToolButton*>("CaptionMinimize");
        const QRect roll = w.roller->button()->geometry();
        QCOMPARE(w.roller->button()->parentWidget(), w.caption);
        QVERIFY(roll.right() < minimize->geometry().left());
        // QRect::right() is the last pixel inside the rectangle, so a difference of 4 leaves three
        // free pixels: with right at 99 and left at 103, these are 100, 101 and 102.
        QVERIFY(minimize->geometry().left() - roll.right() <= 4);
        QCOMPARE(roll.height(), minimize->height());
        QVERIFY(!w.roller->button()->accessibleName().isEmpty());
    }

    void maskFollowsTheWindowWhileRolledUp() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.roller->rollUp();
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        // Maximized, the strip starts at the very corner and has no border above it, and it must
        // take the new width. The wait is needed because the window system resizes in its own
        // time.
        QTRY_COMPARE(w.mask(), QRegion(0, 0, w.width(), TMSOfficeCaption::kBarHeight));
        w.showNormal();
        QTRY_COMPARE(w.size(), QSize(400, 300));
        // Back at normal size, the mask has to be worked out again, with the border included; the
        // maximized one would be wrong here.
        QCOMPARE(w.mask(), QRegion(w.caption->captionArea()));
        w.roller->rollDown();
        QVERIFY(w.mask().isEmpty());
    }

    // Keyboard users reach it through the window menu (Alt+Space), before its Close.
    void windowMenuRollsUpAndDown() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QAction*> actions = w.caption->windowMenu()->actions();
        // The action is looked up once, by its first text. That text changes with the state, so
        // the later steps reuse the pointer instead of searching again.
        auto roll = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->text() == QStringLiteral("Roll &Up");
        });
        QVERIFY(roll != actions.end());
        QCOMPARE(actions.last()->text(), QStringLiteral("&Close"));
        (*roll)->trigger();
        QVERIFY(w.roller->isRolledUp());
        QCOMPARE((*roll)->text(), QStringLiteral("Roll &Down"));
        (*roll)->trigger();
        QVERIFY(!w.roller->isRolledUp());
    }

    void disabledRollerRollsDownAndHides() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.roller->rollUp();
        // Disabling while rolled up must not leave the window stuck as a strip: it rolls down
        // first, and the button that could have done it disappears.
        w.roller->setEnabled(false);
        QVERIFY(!w.roller->isRolledUp());
        QVERIFY(w.mask().isEmpty());
        QVERIFY(w.roller->button()->isHidden());
        // While disabled, a direct call to roll up is ignored too, not just the button.
        w.roller->rollUp();
        QVERIFY(!w.roller->isRolledUp());
    }
};

DYRAFOLD_TEST_MAIN(WinRollerTest)
#include "tst_win_roller.moc"
