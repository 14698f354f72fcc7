// Guards the windows of a running file operation, answered through their widgets as a user
// would: the conflict dialog, the error dialog, the cannot-trash question with its second
// confirmation, and the progress window whose Cancel (or Escape) stops a job even while a
// question waits.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TCannotTrashDialog.h"
#include "platform/fileops/TConflictDialog.h"
#include "platform/fileops/TErrorDialog.h"
#include "platform/fileops/TFileOperationProgress.h"
#include "platform/shell/IconTheme.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits for the operation's next question dialog.
template <class Dialog> Dialog* nextDialog(QSignalSpy& shown) {
    if (shown.isEmpty() && !shown.wait(10000))
        return nullptr;
    return qobject_cast<Dialog*>(shown.takeFirst().at(0).value<QDialog*>());
}

QString labelText(QWidget* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

// Every control a user can reach has a name for screen readers (labels speak their text).
bool allControlsNamed(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QProgressBar*>(widget);
        if (control && widget->isVisibleTo(window) && widget->accessibleName().isEmpty() &&
            !widget->objectName().startsWith(QLatin1String("qt_"))) {
            qWarning() << "no accessible name:" << widget;
            return false;
        }
    }
    return true;
}

FileOperationResult resultOf(QSignalSpy& finished) {
    return finished.isEmpty() ? FileOperationResult{}
                              : finished.first().at(0).value<FileOperationResult>();
}

} // namespace

class FileOpsDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        window_->show();
    }
    void cleanup() { window_.reset(); }

    // Fault: the dialog shows the wrong item's size, or "Keep both" and "Apply to all" do
    // not reach the job.
    void conflictDialogAnsweredThroughItsButtons() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "new a") && WriteFile(src + "/b.txt", "new b"));
        QVERIFY(WriteFile(dst + "/a.txt", "old a, longer") && WriteFile(dst + "/b.txt", "old b"));

        FileOperation* operation = StartFileOperation(
            FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt"}, dst, window_.get());
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        auto* dialog = nextDialog<TConflictDialog>(shown);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QCoreApplication::applicationName());
        QVERIFY(labelText(dialog, "Heading").contains(QLatin1String("a.txt")));
        QCOMPARE(labelText(dialog, "ExistingSize"), QStringLiteral("13 bytes"));
        QCOMPARE(labelText(dialog, "NewSize"), QStringLiteral("5 bytes"));
        QVERIFY(dialog->replaceButton()->isEnabled());
        QVERIFY(allControlsNamed(dialog));
        // The box stretches across the dialog: press it by the keyboard, not its middle.
        dialog->applyToAllBox()->setFocus();
        QTest::keyClick(dialog->applyToAllBox(), Qt::Key_Space);
        QVERIFY(dialog->applyToAllBox()->isChecked());
        QTest::mouseClick(dialog->keepBothButton(), Qt::LeftButton);

        QVERIFY(finished.wait(10000));
        QVERIFY(shown.isEmpty()); // "for all": b.txt was not asked about
        QCOMPARE(resultOf(finished).created,
                 (QList<QByteArray>{dst + "/a (2).txt", dst + "/b (2).txt"}));
        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("old a, longer"));
        QCOMPARE(ReadFile(dst + "/b (2).txt"), QByteArray("new b"));
    }

    // Fault: Enter on a conflict dialog replaced the existing file (the dialog made its
    // first button, Replace, the default); the new choices changed the dialog's own buttons,
    // showed where they make no sense (folders; Replace older only where nothing can be
    // replaced), or shared an Alt key with another control.
    void conflictDialogChoicesByKind_data() {
        QTest::addColumn<bool>("sourceIsFolder");
        QTest::addColumn<bool>("existingIsFolder");
        QTest::newRow("file onto file") << false << false;
        QTest::newRow("folder onto folder") << true << true;
        QTest::newRow("file onto folder") << false << true;
        QTest::newRow("folder onto file") << true << false;
    }
    void conflictDialogChoicesByKind() {
        QFETCH(bool, sourceIsFolder);
        QFETCH(bool, existingIsFolder);
        ConflictQuestion question;
        question.source.path = "/src/item";
        question.source.isFolder = sourceIsFolder;
        question.existing.path = "/dst/item";
        question.existing.isFolder = existingIsFolder;
        question.canReplace = sourceIsFolder == existingIsFolder;
        question.isMerge = sourceIsFolder && existingIsFolder;
        TConflictDialog dialog(question, window_.get());
        QSignalSpy answered(&dialog, &TConflictDialog::answered);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        QCOMPARE(dialog.replaceButton()->text(),
                 question.isMerge ? QStringLiteral("&Merge") : QStringLiteral("&Replace"));
        QCOMPARE(dialog.keepBothButton()->text(), QStringLiteral("Keep &both"));
        QCOMPARE(dialog.skipButton()->text(), QStringLiteral("&Skip"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.applyToAllBox()->text(), QStringLiteral("&Apply to all conflicts"));
        QCOMPARE(dialog.replaceOlderButton()->text(), QStringLiteral("Replace &older only"));
        QCOMPARE(dialog.renameButton()->text(), QStringLiteral("Re&name\u2026"));
        QCOMPARE(dialog.replaceOlderButton()->isVisible(), !sourceIsFolder);
        QCOMPARE(dialog.renameButton()->isVisible(), !sourceIsFolder);
        QCOMPARE(dialog.replaceOlderButton()->isEnabled(), question.canReplace);
        QVERIFY(!dialog.nameField()->isVisible());
        QVERIFY(allControlsNamed(&dialog));
        QSet<QChar> keys;
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            const qsizetype amp = button->text().indexOf(u'&');
            if (!button->isVisible() || amp < 0)
                continue;
            const QChar key = button->text().at(amp + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(button->text()));
            keys.insert(key);
        }

        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).value<ConflictAnswer>().action, ConflictAnswer::Skip);
    }

    // Fault: Replace older only cannot be reached by the keyboard, or loses "Apply to all".
    void conflictDialogReplaceOlderByKeyboard() {
        ConflictQuestion question;
        question.source.path = "/src/a.txt";
        question.existing.path = "/dst/a.txt";
        TConflictDialog dialog(question, window_.get());
        QSignalSpy answered(&dialog, &TConflictDialog::answered);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A key presses its button as a click would, for a moment: wait for the click.
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(dialog.applyToAllBox()->isChecked());
        QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(answered.size(), 1);
        const auto answer = answered.first().at(0).value<ConflictAnswer>();
        QCOMPARE(answer.action, ConflictAnswer::ReplaceOlder);
        QVERIFY(answer.forAll);
        QVERIFY(!dialog.isVisible());
    }

    // Fault: a typed name that cannot name a file ("x/y") is handed to the job, a name taken
    // already replaces that item, or asking again loses what was typed. Rename is reached by
    // Alt+N; Enter in the field confirms.
    //   src/a.txt       dst/{a.txt, b.txt}
    void conflictDialogRenameAsksForAUsableName() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "new a"));
        QVERIFY(WriteFile(dst + "/a.txt", "old a") && WriteFile(dst + "/b.txt", "old b"));

        FileOperation* operation =
            StartFileOperation(FileOperationKind::Copy, {src + "/a.txt"}, dst, window_.get());
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        auto* dialog = nextDialog<TConflictDialog>(shown);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QLineEdit* field = dialog->nameField();
        QVERIFY(!field->isVisible());
        QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(field->isVisible() && field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("a.txt"));
        QCOMPARE(field->selectedText(), QStringLiteral("a")); // typing keeps the extension
        QVERIFY(allControlsNamed(dialog));

        QTest::keyClicks(field, "x/y");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("x/y.txt"));
        QVERIFY(dialog->isVisible()); // refused in the dialog: the job is not asked
        QVERIFY(labelText(dialog, "NameProblem").contains(QLatin1String("x/y.txt")));
        QVERIFY(dialog->findChild<QLabel*>("NameProblem")->isVisible());

        field->selectAll();
        QTest::keyClicks(field, "b.txt");
        QTest::keyClick(field, Qt::Key_Return);
        dialog = nextDialog<TConflictDialog>(shown); // taken: asked again
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        field = dialog->nameField();
        QVERIFY(field->isVisible() && field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("b.txt"));
        QVERIFY(labelText(dialog, "NameProblem").contains(QLatin1String("b.txt")));
        QCOMPARE(ReadFile(dst + "/b.txt"), QByteArray("old b"));

        field->selectAll();
        QTest::keyClicks(field, "c.txt");
        QTest::keyClick(field, Qt::Key_Return);

        QVERIFY(finished.wait(10000));
        QVERIFY(shown.isEmpty());
        QCOMPARE(resultOf(finished).created, QList<QByteArray>{dst + "/c.txt"});
        QCOMPARE(ReadFile(dst + "/c.txt"), QByteArray("new a"));
        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("old a"));
        QCOMPARE(ReadFile(dst + "/b.txt"), QByteArray("old b"));
    }

    // Fault: Retry that does not try again, Skip that stops the job.
    void errorDialogRetriesAndSkips() {
        ScratchDir dir;
        const QByteArray missing = dir.path() + "/missing.txt";
        QVERIFY(WriteFile(dir.path() + "/there.txt", "there"));
        QVERIFY(::mkdir(dir.path() + "/dst", 0755) == 0);

        FileOperation* operation =
            StartFileOperation(FileOperationKind::Copy, {missing, dir.path() + "/there.txt"},
                               dir.path() + "/dst", window_.get());
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        auto* dialog = nextDialog<TErrorDialog>(shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QCoreApplication::applicationName());
        QCOMPARE(labelText(dialog, "Reason"), QString::fromLocal8Bit(strerror(ENOENT)));
        QCOMPARE(labelText(dialog, "Path"), QString::fromUtf8(missing));
        QVERIFY(dialog->retryButton()->isVisible());
        QVERIFY(allControlsNamed(dialog));
        QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);

        dialog = nextDialog<TErrorDialog>(shown); // still missing: asked again
        QVERIFY(dialog);
        QTest::mouseClick(dialog->skipButton(), Qt::LeftButton);

        QVERIFY(finished.wait(10000));
        const FileOperationResult result = resultOf(finished);
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.done, QList<QByteArray>{dir.path() + "/there.txt"});
        QCOMPARE(ReadFile(dir.path() + "/dst/there.txt"), QByteArray("there"));
    }

    // Fault: the progress window never shows, its Cancel (or Escape) leaves the job waiting
    // on a question forever, or the question stays open after the job has stopped.
    void progressWindowCancelsEvenWhileAQuestionWaits_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape key") << true;
    }
    void progressWindowCancelsEvenWhileAQuestionWaits() {
        QFETCH(bool, escape);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "new") && WriteFile(dst + "/a.txt", "old"));
        QVERIFY(WriteFile(src + "/b.txt", "b"));

        FileOperation* operation = StartFileOperation(
            FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt"}, dst, window_.get());
        operation->setProgressDelay(0);
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        QPointer<TConflictDialog> question = nextDialog<TConflictDialog>(shown);
        QVERIFY(question);
        QTRY_VERIFY(operation->progressWindow() && operation->progressWindow()->isVisible());
        QPointer<TFileOperationProgress> progress = operation->progressWindow();
        QCOMPARE(progress->windowTitle(), QStringLiteral("Copying"));
        QCOMPARE(labelText(progress, "Operation"), QStringLiteral("Copying"));
        QTRY_COMPARE(labelText(progress, "Items"), QStringLiteral("0 of 2 items"));
        QVERIFY(allControlsNamed(progress));

        if (escape)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);

        QVERIFY(finished.wait(10000));
        QVERIFY(resultOf(finished).cancelled);
        QTRY_VERIFY(!question || !question->isVisible());
        QTRY_VERIFY(!progress || !progress->isVisible());
        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("old"));
        QCOMPARE(TreeListing(dst), QList<QByteArray>{"a.txt"});
    }

    // Fault: an item that cannot be trashed is deleted on the first "yes", without the
    // second confirmation, or deleted although the user kept it there.
    void cannotTrashAsksTwiceBeforeDeleting_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("kept at the second question") << false;
    }
    void cannotTrashAsksTwiceBeforeDeleting() {
        QFETCH(bool, confirm);
        ScratchDir dir;
        TmpfsMount disk(dir.path() + "/disk", 1 << 20);
        const QByteArray folder = disk.mounted() ? disk.path() : OtherFileSystemFolder(dir.path());
        if (folder.isEmpty())
            QSKIP("no file system without a trash to try");
        const QByteArray path = folder + "/no-trash-dialog-" + QByteArray::number(::getpid());
        QVERIFY(WriteFile(path, "x"));

        FileOperation* operation =
            StartFileOperation(FileOperationKind::Trash, {path}, {}, window_.get());
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        auto* question = nextDialog<TCannotTrashDialog>(shown);
        QVERIFY(question);
        QVERIFY(allControlsNamed(question));
        QTest::mouseClick(question->deleteButton(), Qt::LeftButton);

        auto* box = nextDialog<QMessageBox>(shown);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QCoreApplication::applicationName());
        QVERIFY(Exists(path)); // nothing is deleted before the second answer
        auto* button = box->findChild<QPushButton*>(confirm ? "DeleteForGood" : "Keep");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY(finished.wait(10000));
        QCOMPARE(Exists(path), !confirm);
        QCOMPARE(resultOf(finished).done.size(), confirm ? 1 : 0);
        ::unlink(path);
    }

private:
    std::unique_ptr<QWidget> window_;
};

DYRAFOLD_TEST_MAIN(FileOpsDialogsTest)
#include "tst_fileops_dialogs.moc"
