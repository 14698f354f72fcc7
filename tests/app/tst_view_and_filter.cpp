// The Views button and menus, and the file filter fields: which masks apply, what leaving a
// field records, and that pane 2's masks go into pane 1's history only.

#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "panes/MaskRules.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/THistoryComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// The marks come back in the order of viewStyleItems, so position 2 in the result belongs to view
// style 2. The cycle test relies on this when it builds its expected list from the style number.
QList<bool> marks(TFolderPane* pane) {
    QList<bool> checked;
    for (QAction* item : pane->viewStyleItems)
        checked << item->isChecked();
    return checked;
}

// Each test builds its own form, so the masks and view styles one test sets on a pane are not
// carried over in the widgets to the next.
struct Fixture {
    TFormMain form;
    Fixture() {
        // The store is removed before FormCreate runs, so that the histories and view marks start
        // without anything an earlier test or run has saved.
        QFile::remove(UserStorePath());
        form.FormCreate({"dyrafold"});
        form.show();
        form.activateWindow();
        // A widget has keyboard focus only while its window is active. Without this wait, the
        // focus changes in type() and leave() could go unnoticed.
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    // Types text into a pane's field as the user does, recording each filter the list gets.
    QStringList type(TFolderPane* pane, const QString& text) {
        // The filter after the first character is noted even when it has not changed, because the
        // list is still empty then. That is why typing a text that is no mask returns one entry,
        // the old filter.
        QStringList applied;
        pane->maskCombo->setFocus();
        // The old text is removed with a key press and not with setText(), since QLineEdit emits
        // textEdited only for changes made by the user.
        pane->maskCombo->lineEdit()->selectAll();
        QTest::keyClick(pane->maskCombo->lineEdit(), Qt::Key_Backspace);
        // One character at a time, so that the filter can be read at every stage of the text. A
        // filter equal to the last one noted is left out, which keeps the result to the changes.
        for (QChar c : text) {
            QTest::keyClicks(pane->maskCombo->lineEdit(), QString(c));
            if (applied.isEmpty() || applied.last() != pane->list->FileFilter())
                applied << pane->list->FileFilter();
        }
        return applied;
    }
    // Recording happens when the field loses focus, so this moves the focus to the pane's own list
    // and waits until the field has really lost it.
    void leave(TFolderPane* pane) {
        pane->list->currentView()->setFocus();
        QTRY_VERIFY(!pane->maskCombo->hasFocus());
    }
};

} // namespace

// Qt Test runs each private slot as a test, and runs validMasks once for each row that
// validMasks_data adds.
class ViewAndFilterTest : public QObject {
    Q_OBJECT
private slots:
    void viewButtonCyclesFromNoMark() {
        Fixture f;
        TFolderPane* pane = f.form.pane2();
        // No item is marked at the start, so the first click has to lead to style 0 and not to the
        // style after it.
        QCOMPARE(marks(pane), (QList<bool>{false, false, false, false}));
        // The second 0 checks that the click after style 3 wraps round to the beginning.
        const QList<int> cycle = {0, 1, 2, 3, 0};
        for (int style : cycle) {
            QTest::mouseClick(pane->viewsButton, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(pane->list->ViewStyle(), style);
            QList<bool> expected(4, false);
            expected[style] = true;
            QCOMPARE(marks(pane), expected);
        }
        // Five clicks in pane 2 must leave pane 1 without a mark: the panes do not share their
        // view style.
        QCOMPARE(marks(f.form.pane1()), (QList<bool>{false, false, false, false}));
    }

    void menuItemsKeepOneMark() {
        Fixture f;
        TFolderPane* pane = f.form.pane1();
        // Going from item 3 to item 1 shows that the old mark is taken away when a new one is set.
        pane->viewStyleItems[3]->trigger();
        pane->viewStyleItems[1]->trigger();
        pane->viewStyleItems[1]->trigger(); // choosing the checked item keeps it checked
        QCOMPARE(marks(pane), (QList<bool>{false, true, false, false}));
        QCOMPARE(pane->list->ViewStyle(), 1);
    }

    void validMasks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // QTest stores a const char* as a QString, which fits the column, and the mask serves as
        // the row's name too.
        for (const char* text : {"*.*", "*.jpg", "*.t?t", "*.j"})
            QTest::newRow(text) << text << true;
        // None of these has the form of one star, a dot and an extension: "*." lacks the
        // extension, "*jpg" the dot, and "**.a" has a star too many.
        for (const char* text : {"jpg", "*jpg", ".jpg", "*.", "", "**.a"})
            QTest::newRow(text) << text << false;
    }
    void validMasks() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidMask(text), valid);
    }

    void typingAppliesEachValidStageAndLeavingRecordsIt() {
        Fixture f;
        TFolderPane* pane = f.form.pane1();
        // "*" and "*." are not masks yet, so the filter stays empty for two key presses and is
        // noted once. From "*.T" on, each character gives a new filter.
        QCOMPARE(f.type(pane, "*.TXT"), (QStringList{"", "*.T", "*.TX", "*.TXT"}));
        f.leave(pane);
        // Leaving lower-cases the field and the history entry, but the list keeps the filter in
        // the case it was typed, as the third check shows.
        QCOMPARE(pane->maskCombo->currentText(), QStringLiteral("*.txt"));
        QCOMPARE(pane->maskCombo->history().first(), QStringLiteral("*.txt"));
        QCOMPARE(pane->list->FileFilter(), QStringLiteral("*.TXT"));

        // Not a mask: nothing applied, lower-cased, not recorded.
        QCOMPARE(f.type(pane, "JPG"), (QStringList{"*.TXT"}));
        f.leave(pane);
        QCOMPARE(pane->maskCombo->currentText(), QStringLiteral("jpg"));
        QVERIFY(!pane->maskCombo->history().contains(QStringLiteral("jpg")));

        // Too short: "*.*" is recorded, and the list shows every file again.
        f.type(pane, "*");
        f.leave(pane);
        QCOMPARE(pane->maskCombo->currentText(), QStringLiteral("*.*"));
        QCOMPARE(pane->maskCombo->history().first(), QStringLiteral("*.*"));
        QCOMPARE(pane->list->FileFilter(), QStringLiteral("*.*"));
    }

    void pickingAnEntryAppliesIt() {
        Fixture f;
        TFolderPane* pane = f.form.pane2();
        // The test needs "*.jpg" among the entries a pane offers with no store file; findText()
        // gives -1 when it is missing.
        const int jpg = pane->maskCombo->findText("*.jpg");
        QVERIFY(jpg >= 0);
        // QComboBox emits activated only when the user picks an entry, not for setCurrentIndex(),
        // so the signal is sent by hand afterwards.
        pane->maskCombo->setCurrentIndex(jpg);
        emit pane->maskCombo->activated(jpg);
        QCOMPARE(pane->list->FileFilter(), QStringLiteral("*.jpg"));
    }

    void paneTwosMaskGoesIntoPaneOnesHistoryOnly() {
        Fixture f;
        TFolderPane* one = f.form.pane1();
        TFolderPane* two = f.form.pane2();
        // Taken before any typing, so that the comparison at the end shows pane 2's own history
        // unchanged.
        const QStringList twoBefore = two->maskCombo->history();
        f.type(two, "*.png");
        f.leave(two);
        QCOMPARE(one->maskCombo->history().first(), QStringLiteral("*.png"));
        // Only pane 1's history gains the mask. Its field still shows "*.*" and its list still has
        // no filter.
        QCOMPARE(one->maskCombo->currentText(), QStringLiteral("*.*"));
        QCOMPARE(one->list->FileFilter(), QString());
        QCOMPARE(two->maskCombo->history(), twoBefore);
        QCOMPARE(two->list->FileFilter(), QStringLiteral("*.png"));
    }
};

DYRAFOLD_TEST_MAIN(ViewAndFilterTest)
#include "tst_view_and_filter.moc"
