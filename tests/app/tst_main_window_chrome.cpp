// The main window's caption: its designed texts, and a roll-up that never outlives the run.

#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"
#include "platform/widgets/TMSOfficeCaption.h"
#include "platform/widgets/TWinRoller.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Shows real main windows and checks them from outside: the first test compares the caption's
// texts and drawn runs and where the client area starts, the second rolls a window up, closes it
// and opens another. The two windows of the second test share only the user store, which carries
// the placement from one to the other. The store is emptied before each test, so neither test
// depends on the other's settings.
class MainWindowChromeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, not between the two windows of one test, so
    // the second window still finds what the first one saved.
    void init() { QFile::remove(UserStorePath()); }

    void captionReadsTheCompanyTextThenTheTitle() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* caption = form.findChild<TMSOfficeCaption*>();
        QVERIFY(caption);
        QCOMPARE(caption->CompanyText(), QStringLiteral("KORVANE "));
        QVERIFY(caption->AppNameText().isEmpty());
        QCOMPARE(caption->CaptionText(), QStringLiteral("Dyrafold Orbelline 99 v1.3"));
        const QList<CaptionRun> runs = caption->drawnRuns();
        // The application name is empty and gets no run of its own, which leaves two runs rather
        // than three.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].part, CaptionPart::Company);
        QCOMPARE(runs[1], (CaptionRun{CaptionPart::Caption, "Dyrafold Orbelline 99 v1.3"}));
        // Everything below the caption is the designed client area, laid out as before.
        QCOMPARE(form.contentsRect(), QRect(QPoint(4, 23), TFormMain::kDesignedClientSize));
        QCOMPARE(form.findChild<QWidget*>("Panel3")->geometry().topLeft(), QPoint(4, 23));
    }

    void rolledUpWindowOpensUnrolledAtItsWholeSize() {
        {
            // The inner block destroys this window before the store is read and the next window is
            // created.
            TFormMain form;
            form.FormCreate({"dyrafold"});
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            auto* roller = form.findChild<TWinRoller*>();
            QVERIFY(roller);
            QTest::mouseClick(roller->button(), Qt::LeftButton);
            QVERIFY(roller->isRolledUp());
            // Rolling up leaves the widget's size whole, so the height stored at closing is not
            // that of a rolled-up strip.
            QCOMPARE(form.size(), TFormMain::kDesignedOuterRectangle.size());

            // The caption's close box closes as the window manager's does: settings saved.
            QSignalSpy closed(&form, &TFormMain::closed);
            QTest::mouseClick(form.findChild<QToolButton*>("CaptionClose"), Qt::LeftButton);
            QCOMPARE(closed.size(), 1);
            QVERIFY(!form.isVisible());
        }
        TRegistry placement;
        QVERIFY(placement.OpenKey(QStringLiteral("Software\\Korvane\\Dyrafold\\FormMain"), false));
        QCOMPARE(placement.ReadString("Height"), QStringLiteral("420"));

        TFormMain again;
        again.FormCreate({"dyrafold"});
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(!again.findChild<TWinRoller*>()->isRolledUp());
        // A mask left over would clip the window even though its size is right, so both are
        // checked.
        QVERIFY(again.mask().isEmpty());
        QCOMPARE(again.size(), TFormMain::kDesignedOuterRectangle.size());
        QVERIFY(again.pane1()->isEnabled());
    }
};

DYRAFOLD_TEST_MAIN(MainWindowChromeTest)
#include "tst_main_window_chrome.moc"
