// Guards the windows of a running file operation, answered through their widgets as a user
// would: the conflict dialog, the error dialog, the cannot-trash question with its second
// confirmation, and the progress window whose Cancel (or Escape) stops a job even while a
// question waits.

#include "FileOpsTestSupport.h"
#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TCannotTrashDialog.h"
#include "platform/fileops/TConflictDialog.h"
#include "platform/fileops/TErrorDialog.h"
#include "platform/fileops/TFileOperationProgress.h"
#include "platform/shell/IconTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Every label shown has a name for screen readers too.
bool allLabelsNamed(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) && !label->text().isEmpty() &&
            label->accessibleName().isEmpty()) {
            qWarning() << "no accessible name:" << label;
            return false;
        }
    }
    return true;
}

// The rows of the summary's list: item, then what happened to it.
QList<QStringList> summaryRows(TFileOperationProgress* window) {
    QList<QStringList> rows;
    QTreeWidget* list = window->summaryList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
    return rows;
}

// A socket, which no copy can take.
bool MakeSocket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return made;
}

// The summary window left open once an operation has finished, else null.
TFileOperationProgress* openSummary() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TFileOperationProgress*>(widget);
            window && window->isVisible() && window->showsSummary())
            return window;
    return nullptr;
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
        // The window stays with what was and was not done, until it is closed.
        QVERIFY(progress && progress->isVisible() && progress->showsSummary());
        QCOMPARE(labelText(progress, "Summary"),
                 QStringLiteral("Copied 0 of 2 items.\nNot done: 2 items, left as they were."));
        QTest::keyClick(progress, Qt::Key_Escape);
        QTRY_VERIFY(!progress);
        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("old"));
        QCOMPARE(TreeListing(dst), QList<QByteArray>{"a.txt"});
    }

    // Fault: the first button of a question (Replace, Delete for good) is its default, so
    // that Enter replaces a file or deletes it for good; a refusal offers Retry.
    void enterGivesTheSafeAnswer_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("expected");
        QTest::newRow("conflict") << QStringLiteral("conflict") << QStringLiteral("Skip");
        QTest::newRow("error") << QStringLiteral("error") << QStringLiteral("Retry");
        QTest::newRow("refusal") << QStringLiteral("refusal") << QStringLiteral("Skip");
        QTest::newRow("cannot trash") << QStringLiteral("cannot trash") << QStringLiteral("Skip");
    }
    void enterGivesTheSafeAnswer() {
        QFETCH(QString, dialog);
        QFETCH(QString, expected);
        QString answer;
        QDialog* question = nullptr;
        if (dialog == QLatin1String("conflict")) {
            ConflictQuestion conflict;
            conflict.source.path = "/src/a.txt";
            conflict.existing.path = "/dst/a.txt";
            auto* box = new TConflictDialog(conflict, window_.get());
            connect(box, &TConflictDialog::answered, this, [&](const ConflictAnswer& a) {
                answer = a.action == ConflictAnswer::Skip ? QStringLiteral("Skip")
                                                          : QString::number(a.action);
            });
            question = box;
        } else if (dialog == QLatin1String("cannot trash")) {
            auto* box = new TCannotTrashDialog({"/mnt/a.txt", "not supported"}, window_.get());
            connect(box, &TCannotTrashDialog::answered, this, [&](const CannotTrashAnswer& a) {
                answer = a.action == CannotTrashAnswer::Skip ? QStringLiteral("Skip")
                                                             : QString::number(a.action);
            });
            question = box;
        } else {
            ErrorQuestion error;
            error.path = "/src/a.txt";
            error.action = QStringLiteral("Could not copy");
            error.canRetry = dialog == QLatin1String("error");
            auto* box = new TErrorDialog(error, window_.get());
            // Trying again is offered only where it can help.
            QCOMPARE(box->retryButton()->isVisibleTo(box), error.canRetry);
            connect(box, &TErrorDialog::answered, this, [&](ErrorAnswer a) {
                answer = a == ErrorAnswer::Retry  ? QStringLiteral("Retry")
                         : a == ErrorAnswer::Skip ? QStringLiteral("Skip")
                                                  : QString::number(int(a));
            });
            question = box;
        }
        question->setAttribute(Qt::WA_DeleteOnClose);
        question->open();
        QVERIFY(QTest::qWaitForWindowExposed(question));
        QTest::keyClick(question, Qt::Key_Return);
        QCOMPARE(answer, expected);
    }

    // Fault: a question asked before the progress window showed ends up beneath it (the job
    // then waits on a question the user cannot see), or later questions open over the main
    // window instead of the progress window.
    void questionsStandAboveTheProgressWindow() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        for (const QByteArray name : {"a.txt", "b.txt"})
            QVERIFY(WriteFile(src + '/' + name, "new") && WriteFile(dst + '/' + name, "old"));

        FileOperation* operation = StartFileOperation(
            FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt"}, dst, window_.get());
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);

        // The first question comes before the progress window, over the main window.
        QPointer<TConflictDialog> first = nextDialog<TConflictDialog>(shown);
        QVERIFY(first && first->isVisible());
        QVERIFY(!operation->progressWindow());
        operation->setProgressDelay(0);
        QTRY_VERIFY(operation->progressWindow() && operation->progressWindow()->isVisible());
        TFileOperationProgress* progress = operation->progressWindow();
        QCOMPARE(labelText(progress, "Destination"), QStringLiteral("To: ") + QString(dst));
        auto standsAbove = [&](QDialog* question) {
            return question->isVisible() && question->parentWidget() == progress &&
                   question->windowHandle() &&
                   question->windowHandle()->transientParent() == progress->windowHandle() &&
                   QGuiApplication::modalWindow() == question->windowHandle();
        };
        QTRY_VERIFY(standsAbove(first));
        QTRY_COMPARE(QApplication::activeWindow(), first.data());
        QTest::mouseClick(first->skipButton(), Qt::LeftButton);

        // The next one opens over the progress window from the start.
        QPointer<TConflictDialog> second = nextDialog<TConflictDialog>(shown);
        QVERIFY(second);
        QVERIFY(standsAbove(second));
        QTest::keyClick(second, Qt::Key_Return); // Skip is the default

        QVERIFY(finished.wait(10000));
        // Skipped items are a reason to tell what was done.
        QTRY_VERIFY(openSummary() == progress);
        QCOMPARE(summaryRows(progress),
                 (QList<QStringList>{
                     {QString(src + "/a.txt"),
                      "Skipped: \u201ca.txt\u201d is already in \u201c" + QString(dst) + "\u201d"},
                     {QString(src + "/b.txt"), "Skipped: \u201cb.txt\u201d is already in \u201c" +
                                                   QString(dst) + "\u201d"}}));
        QTest::keyClick(progress, Qt::Key_Escape);
        QTRY_VERIFY(!openSummary());
    }

    // Fault: a cancel reported as an error box, a half-copied folder left with no word, a
    // "Skip all" that ends with nothing to say what was skipped, or a summary after a job
    // that simply succeeded.
    void endsWithASummaryAfterCancelOrSkipAll_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sockets");
        QTest::newRow("cancelled at a question") << QStringLiteral("cancel") << 1;
        QTest::newRow("cancelled by Escape") << QStringLiteral("escape") << 1;
        QTest::newRow("skip all") << QStringLiteral("skip all") << 2;
        QTest::newRow("simply succeeded") << QString() << 0;
    }
    void endsWithASummaryAfterCancelOrSkipAll() {
        QFETCH(QString, answer);
        QFETCH(int, sockets);
        ScratchDir dir;
        const QByteArray dst = dir.path() + "/dst";
        QVERIFY(::mkdir(dst, 0755) == 0);
        // one/ is done before two/, whose socket stops the job in the middle; three/ comes last.
        const QList<QPair<QByteArray, int>> folders{{"one", 20}, {"two", 10}, {"three", 5}};
        qint64 total = 0;
        for (const auto& [name, files] : folders) {
            QVERIFY(::mkdir(dir.path() + '/' + name, 0755) == 0);
            for (int i = 0; i < files; ++i)
                QVERIFY(WriteFile(dir.path() + '/' + name + "/f" + QByteArray::number(i), "x"));
            total += 1 + files;
        }
        for (int i = 0; i < sockets; ++i)
            QVERIFY(MakeSocket(dir.path() + "/two/s" + QByteArray::number(i)));
        total += sockets;
        MessageBoxCatcher boxes;

        FileOperation* operation = StartFileOperation(
            FileOperationKind::Copy,
            {dir.path() + "/one", dir.path() + "/two", dir.path() + "/three"}, dst, window_.get());
        operation->setProgressDelay(0);
        QSignalSpy shown(&operation->questions(), &DialogQuestions::dialogShown);
        QSignalSpy finished(operation, &FileOperation::finished);
        if (!answer.isEmpty()) {
            auto* question = nextDialog<TErrorDialog>(shown);
            QVERIFY(question);
            QCOMPARE(labelText(question, "Heading").section(u' ', 0, 4),
                     QStringLiteral("A socket cannot be copied"));
            if (answer == QLatin1String("escape"))
                QTest::keyClick(question, Qt::Key_Escape);
            else
                QTest::mouseClick(answer == QLatin1String("cancel") ? question->cancelButton()
                                                                    : question->skipAllButton(),
                                  Qt::LeftButton);
        }
        QVERIFY(finished.wait(10000));
        QVERIFY(shown.isEmpty()); // one question at most: a cancel or "Skip all" asks no more
        QVERIFY(boxes.seen().isEmpty());
        const FileOperationResult result = resultOf(finished);

        if (answer.isEmpty()) {
            QVERIFY(result.succeeded());
            QTest::qWait(50);
            QVERIFY(!openSummary());
            return;
        }
        TFileOperationProgress* summary = openSummary();
        QVERIFY(summary);
        QVERIFY(summary->isActiveWindow() || QApplication::activeWindow() == summary);
        const bool cancelled = answer != QLatin1String("skip all");
        QCOMPARE(result.cancelled, cancelled);
        // What it says was done is what there is.
        const qint64 copied = TreeListing(dst).size();
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        QStringList lines{QStringLiteral("Copied %1 of %2 items.").arg(copied).arg(total)};
        if (!cancelled)
            lines << QStringLiteral("Skipped %1 items.").arg(sockets);
        else
            lines << QStringLiteral("Not done: %1 items, left as they were.").arg(total - copied);
        lines << QStringLiteral("What was skipped or done in part, and why:");
        QCOMPARE(labelText(summary, "Operation"),
                 cancelled ? QStringLiteral("Copying was cancelled")
                           : QStringLiteral("Copying has ended: not everything was done"));
        QCOMPARE(labelText(summary, "Summary"), lines.join(u'\n'));
        QVERIFY(copied > 20 && copied < total);
        // Each socket with why, and the folder it left in part.
        const QList<QStringList> rows = summaryRows(summary);
        QCOMPARE(rows.size(), sockets + 1);
        for (int i = 0; i < sockets; ++i) {
            QVERIFY(rows[i][0].startsWith(QString(dir.path() + "/two/s")));
            QCOMPARE(rows[i][1], QStringLiteral("A socket cannot be copied"));
        }
        QCOMPARE(rows.last(), (QStringList{QString(dst + "/two"),
                                           QStringLiteral("Partly copied; kept as it is")}));
        QVERIFY(Exists(dst + "/two"));
        QVERIFY(allControlsNamed(summary) && allLabelsNamed(summary));
        QVERIFY(!summary->summaryList()->accessibleName().isEmpty());
        QVERIFY(summary->closeButton()->isVisible() && summary->closeButton()->isDefault());
        QVERIFY(!summary->cancelButton()->isVisible());

        // It stays until the user closes it, by Enter or by Escape.
        QTest::qWait(100);
        QCOMPARE(openSummary(), summary);
        QTest::keyClick(summary, cancelled ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_VERIFY(!openSummary());
    }

    // Fault: the window does not say where the items go or how fast, or says a speed before
    // there is one to tell.
    void progressShowsTheDestinationAndTheSpeed() {
        TFileOperationProgress window(FileOperationKind::Copy);
        window.setDestination("/some/where");
        window.show();
        FileOperationProgress progress;
        progress.counting = false;
        progress.itemsTotal = 10;
        progress.bytesTotal = qint64(100) << 20;
        progress.elapsedMs = 1000;
        window.showProgress(progress);
        QCOMPARE(labelText(&window, "Destination"), QStringLiteral("To: /some/where"));
        QCOMPARE(labelText(&window, "Speed"), QString());
        progress.elapsedMs = 1600;
        progress.bytesDone = qint64(6) << 20;
        window.showProgress(progress);
        QCOMPARE(labelText(&window, "Speed"), QString()); // too early to tell
        progress.elapsedMs = 3000;
        progress.bytesDone = qint64(24) << 20;
        progress.itemsDone = 3;
        window.showProgress(progress);
        QCOMPARE(labelText(&window, "Speed"), QStringLiteral("12.0 MiB/s"));
        QCOMPARE(labelText(&window, "Items"), QStringLiteral("3 of 10 items"));
        QCOMPARE(labelText(&window, "Bytes"), QStringLiteral("24.0 MiB of 100.0 MiB"));
        QVERIFY(allLabelsNamed(&window));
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
