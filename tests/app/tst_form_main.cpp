// The main window: its creation steps in their order, its fixed layout, its splitters, and
// the ways it closes (close box and termination signals alike).

#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/help/THelpViewer.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/TDock97.h"
#include "platform/widgets/THistoryComboBox.h"
#include "platform/widgets/TPTSplitter.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <csignal>

namespace {

// Builds a fresh TFormMain in each test and examines it from outside, through its panes and
// through child widgets found by object name. Some tests look at the window as constructed, others
// run FormCreate first, which fills, shows and titles it in numbered steps. For the order of those
// steps, a signal at the start of each one triggers a Snapshot, and the list of snapshots is
// checked afterwards. The mask histories live in the user's store, which init deletes, so no test
// sees what an earlier one saved.
const QStringList kStandardMasks = {"*.htm", "*.rtf", "*.txt", "*.doc", "*.jpg", "*.tif", "*.bmp"};

// Lists object names in the order of the toolbar's actions, which is the order on screen. Controls
// placed in a toolbar have an action too, so labels, combo boxes and separators are listed along
// with buttons. Each action must have a widget, for the result is used without a check.
QStringList toolbarOrder(QToolBar* toolbar) {
    QStringList names;
    for (QAction* action : toolbar->actions())
        names << toolbar->widgetForAction(action)->objectName();
    return names;
}

// What the window looks like when a creation step begins.
struct Snapshot {
    // The step about to run. The other fields show what earlier steps did, so the effect of step n
    // first appears in the snapshot of the step after it.
    int step;
    bool headersCleared;
    bool speedDirsShown;
    bool startupInProgress;
    bool helpFileSet;
    bool hintsCleared;
    QStringList mask1;
    QStringList mask2;
    QString title;
};

// Asks isHidden rather than isVisible, because the form itself is not shown yet and isVisible
// would be false for all its children. The two hint labels, one from each pane, are the ones the
// test fills with stale text.
Snapshot snapshot(const TFormMain& form, int step) {
    // The values are matched to the fields by position. Two neighbouring flags swapped here would
    // still compile, so a new field needs its value at the same place.
    return {step,
            form.pane1()->headerPanel->text().isEmpty() &&
                form.pane2()->headerPanel->text().isEmpty(),
            !form.findChild<QWidget*>("SpeedDir5")->isHidden() &&
                !form.findChild<QWidget*>("CheckViewer")->isHidden(),
            form.StartupInProgress(),
            !form.HelpFile().isEmpty(),
            form.pane1()->objectsLabel->text().isEmpty() &&
                form.pane2()->detailsLabel->text().isEmpty(),
            form.pane1()->maskCombo->history(),
            form.pane2()->maskCombo->history(),
            form.windowTitle()};
}

} // namespace

class FormMainTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QFile::remove(UserStorePath()); } // each test starts as a first run

    void creationStepsRunInTheirOrder() {
        TFormMain form;
        // Leftovers each step must clear, to see when it ran.
        form.pane1()->headerPanel->setText("stale");
        form.pane1()->objectsLabel->setText("stale");
        form.pane2()->detailsLabel->setText("stale");
        QList<Snapshot> seen;
        // Sender and receiver live in one thread, so the lambda runs inside FormCreate, before the
        // announced step has done its work.
        connect(&form, &TFormMain::creationStepStarted, this,
                [&](int step) { seen << snapshot(form, step); });
        QVERIFY(!form.StartupInProgress());

        form.FormCreate({"dyrafold"});

        // Without a snapshot the loops below would check nothing, and last() needs an element.
        QVERIFY(!seen.isEmpty());
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i - 1].step < seen[i].step, "steps out of order");
        // Each check is an equality, so an effect that comes too early fails just like one that
        // comes too late. At step 7, for example, mask1 must be filled and mask2 still empty.
        // StartupInProgress is the one that goes back: true from step 4 to step 11, false again at
        // step 12.
        for (const Snapshot& s : seen) {
            const QByteArray where = "at step " + QByteArray::number(s.step);
            QVERIFY2(s.headersCleared == (s.step > 1), where);
            QVERIFY2(s.speedDirsShown == (s.step > 2), where);
            QVERIFY2(s.startupInProgress == (s.step > 3 && s.step <= 11), where);
            QVERIFY2(s.helpFileSet == (s.step > 4), where);
            QVERIFY2(s.hintsCleared == (s.step > 5), where);
            QVERIFY2(s.mask1.isEmpty() == (s.step <= 6), where);
            QVERIFY2(s.mask2.isEmpty() == (s.step <= 7), where);
            // The caption bar puts its company text before the title that step 9 sets.
            QVERIFY2(s.title.endsWith("Dyrafold Orbelline 99 v1.3") == (s.step > 9), where);
        }
        QCOMPARE(seen.last().step, 12);
        QVERIFY(!form.StartupInProgress());
        QCOMPARE(form.windowTitle(), QStringLiteral("KORVANE  Dyrafold Orbelline 99 v1.3"));
        QVERIFY(form.HelpFile().endsWith(QStringLiteral("/DYRAF.HLP")));
    }

    void firstStartFillsBothMaskHistories() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        THistoryComboBox* mask1 = form.pane1()->maskCombo;
        THistoryComboBox* mask2 = form.pane2()->maskCombo;
        // Newest first. Pane 1 starts from an empty store and ends with "*.*" above the seven
        // standard masks. For pane 2 those seven move to the top and "*.*" sinks to the end: eight
        // entries again, for a mask added twice is kept once.
        QCOMPARE(mask1->history(), QStringList{"*.*"} + kStandardMasks);
        // Pane 2 reads what pane 1 has just stored, then adds the same masks on top.
        QCOMPARE(mask2->history(), kStandardMasks + QStringList{"*.*"});
        QCOMPARE(mask1->currentText(), QStringLiteral("*.*"));
        // The shown mask is not simply the top of the history, which is "*.htm" in this pane.
        QCOMPARE(mask2->currentText(), QStringLiteral("*.*"));
        // Five characters is just enough for the standard masks, such as "*.htm".
        QCOMPARE(mask1->lineEdit()->maxLength(), 5);
    }

    void toolbarsHoldTheirControlsInOrder() {
        // FormCreate is not called: the toolbars must be complete once the window is constructed.
        TFormMain form;
        const QStringList pane1 = {
            "Label3",        "PTShellCombo1", "ToolbarSep972",  "UpOneLevelBtn", "ButtRefresh",
            "ButtNewFolder", "MainSep1",      "CutButton1",     "CopyButton",    "PasteButton",
            "MainSep3",      "DeleteBtn",     "PropertyButton", "ButtRename1",   "ToolbarSep971",
            "ButtView1",     "ToolbarSep973", "Label2",         "EditMask",      "ButtHelp"};
        // The same sequence as pane 1 without the Help button at the end, but some names follow no
        // pattern: ToolbarButton973, ToolbarButton979 and ToolbarButton9710 stand where pane 1 has
        // ButtNewFolder, PropertyButton and ButtRename1.
        const QStringList pane2 = {"Label4",           "PTShellCombo2",     "ToolbarSep976",
                                   "UpOneLevelBtn2",   "ButtRefresh2",      "ToolbarButton973",
                                   "ToolbarSep974",    "CutButton2",        "CopyButton2",
                                   "PasteButton2",     "ToolbarSep975",     "DeleteBtn2",
                                   "ToolbarButton979", "ToolbarButton9710", "ToolbarSep977",
                                   "ButtView2",        "ToolbarSep978",     "Label1",
                                   "EditMask2"};
        QCOMPARE(toolbarOrder(form.pane1()->toolbar), pane1);
        QCOMPARE(toolbarOrder(form.pane2()->toolbar), pane2);
        // Searches the whole window, so a second Help button outside the toolbars would be found
        // too.
        QCOMPARE(form.findChildren<QToolButton*>("ButtHelp").size(), 1);

        // ButtSearch1 and ButtPRG are in neither toolbar, so the buttons are looked up in the
        // whole form.
        const QList<QPair<QString, QString>> hints = {{"UpOneLevelBtn2", "Up Dir"},
                                                      {"ButtRefresh2", "Refresh File List"},
                                                      {"ToolbarButton973", "Create New Folder"},
                                                      {"CutButton2", "Cut"},
                                                      {"CopyButton2", "Copy"},
                                                      {"PasteButton2", "Paste"},
                                                      {"DeleteBtn2", "Delete"},
                                                      {"ToolbarButton979", "Properties"},
                                                      {"ToolbarButton9710", "Rename"},
                                                      {"ButtView2", "Views"},
                                                      {"ButtHelp", "Help"},
                                                      {"ButtSearch1", "File Search"},
                                                      {"ButtPRG", "Program Speed Buttons"}};
        for (const auto& [name, hint] : hints) {
            auto* button = form.findChild<QToolButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->toolTip(), hint);
            // A click on such a button leaves the keyboard focus where it was.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(form.findChild<QLabel*>("Label1")->text(), QStringLiteral("File Filter: "));
        QCOMPARE(form.findChild<QToolButton*>("ButtView1")->popupMode(),
                 QToolButton::MenuButtonPopup);
        // The & stays in an action's text, so this comparison fixes the access keys g, m, L and D
        // along with the wording.
        QStringList views;
        for (QAction* item : form.findChild<QToolButton*>("ButtView1")->menu()->actions())
            views << item->text();
        QCOMPARE(views, (QStringList{"Lar&ge Icons", "S&mall Icons", "&List", "&Details"}));
    }

    void bottomBarAsDesigned() {
        TFormMain form;
        QCOMPARE(form.findChild<QWidget*>("ButtPRG")->geometry(), QRect(0, 0, 24, 24));
        for (int i = 1; i <= 5; ++i) {
            auto* button = form.findChild<QToolButton*>(QStringLiteral("SpeedDir%1").arg(i));
            QVERIFY(button);
            // The row starts where the 24 pixels of ButtPRG end. Button 3 starts at 24 + 200 =
            // 224, and button 5 ends at 524, four pixels before the check box at 528.
            QCOMPARE(button->geometry(), QRect(24 + 100 * (i - 1), 0, 100, 25));
            QCOMPARE(button->text(), QStringLiteral("Speed Dir %1").arg(i));
            QVERIFY2(button->isHidden(), "hidden until the creation steps");
        }
        auto* viewer = form.findChild<QCheckBox*>("CheckViewer");
        QCOMPARE(viewer->text(), QStringLiteral("View &Images"));
        QCOMPARE(viewer->geometry().topLeft().x(), 528);
        // Like the speed buttons, it is shown only by FormCreate, which this test leaves out.
        QVERIFY(viewer->isHidden());
    }

    void splittersStartAsDesignedAndKeepTheirShares() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window draws its own frame: the designed outer size, the client area inside it.
        QCOMPARE(form.size(), TFormMain::kDesignedOuterRectangle.size());
        QCOMPARE(form.contentsRect().size(), TFormMain::kDesignedClientSize);
        QCOMPARE(form.paneSplitter()->position(), 161);
        QCOMPARE(form.pane1()->splitter->position(), 199);
        QCOMPARE(form.pane2()->splitter->position(), 199);
        QCOMPARE(form.pane1()->dock->height(), 29);
        QCOMPARE(form.pane1()->statusPanel->height(), 26);
        QCOMPARE(form.findChild<QWidget*>("Panel3")->height(), 33);
        QCOMPARE(form.findChild<QWidget*>("Panel7")->height(), 25);
        QCOMPARE(form.pane1()->headerPanel->height(), 17);
        QCOMPARE(form.findChild<QWidget*>("Panel8")->width(), 205);

        // Taken before resizing, for the new size is computed from it.
        const int paneArea = form.paneSplitter()->height();
        // Adding the client width to the outer width doubles the client area while the frame keeps
        // its size. In height only the pane area is added, because the bars above and below keep
        // theirs; so exactly the splitter doubles.
        form.resize(form.width() + form.contentsRect().width(), form.height() + paneArea);
        // The layout may follow the resize later, so wait for it before reading positions. Doubled
        // space must double them: 161 becomes 322, and 199 becomes 398.
        QTRY_COMPARE(form.paneSplitter()->height(), 2 * paneArea);
        QCOMPARE(form.paneSplitter()->position(), 322);
        QCOMPARE(form.pane2()->splitter->position(), 398);
    }

    void everyControlHasAnAccessibleName() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Counts the controls really examined. If the filter below skipped too much, the loop
        // would pass without proving anything, which the final minimum prevents.
        int checked = 0;
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) ||
                                 qobject_cast<QAbstractItemView*>(widget);
            // Controls hidden within the form are left out, and so are the list and container Qt
            // creates for a combo box's popup, which are not controls of this window.
            if (!control || !widget->isVisibleTo(&form) || widget->inherits("QComboBoxListView") ||
                widget->parentWidget()->inherits("QComboBoxPrivateContainer"))
                continue;
            // The interface belongs to Qt's accessibility cache and must not be deleted here.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName() + " (" + widget->metaObject()->className() +
                                " in " + widget->parentWidget()->objectName() +
                                ") has no accessible name"));
            ++checked;
        }
        QVERIFY(checked > 30);
    }

    void terminationSignalsCloseLikeTheCloseBox_data() {
        QTest::addColumn<int>("signalNumber");
        // Zero is no signal to raise; it selects the plain close() below.
        QTest::newRow("close box") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void terminationSignalsCloseLikeTheCloseBox() {
        QFETCH(int, signalNumber);
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Must be watching before the window closes, or the signal would be missed.
        QSignalSpy closed(&form, &TFormMain::closed);
        if (signalNumber == 0)
            form.close();
        else
            ::raise(signalNumber);
        // Keeps the event loop running, since the close may arrive through it after raise has
        // returned. More than one closed signal fails too.
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!form.isVisible());
    }

    void helpOpensTopicThousandOfTheShippedFile() {
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        QTest::mouseClick(form.findChild<QToolButton*>("ButtHelp"), Qt::LeftButton);
        // Looked up after the click and among the form's descendants, so the viewer must be
        // created with the form as its ancestor.
        auto* viewer = form.findChild<THelpViewer*>();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->currentTopic(), 1000);
        // The topic number alone could be right with an empty page; the text shows that the help
        // file was found and read.
        QVERIFY(viewer->shownText().contains(QStringLiteral("Dyrafold Orbelline")));
    }
};

DYRAFOLD_TEST_MAIN(FormMainTest)
#include "tst_form_main.moc"
