// Guards the one path from an exception to the user: a failure inside any handler must end
// in the standard error box, never in the event loop (which would abort the program).

#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/IconTheme.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {

// A widget whose own event handler fails, as a list or tree may on a vanished folder.
class FailingWidget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw Failure(QStringLiteral("Key handler failed")); }
};

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT
private slots:
    void boxTextEndsTheSentence_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Access is denied" << "Access is denied.";
        QTest::newRow("already ended") << "Disk full." << "Disk full.";
        QTest::newRow("empty") << "" << ".";
    }
    void boxTextEndsTheSentence() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void failureInConnectedHandlerShowsTheBox() {
        MessageBoxCatcher catcher;
        QPushButton button;
        bool after = false;
        QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] {
                             throw Failure(QStringLiteral("Invalid data type for 'DirStyle1'"));
                             after = true;
                         }));
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);

        QCOMPARE(catcher.seen().size(), 1);
        const SeenMessageBox& box = catcher.seen().first();
        QCOMPARE(box.title, QStringLiteral("Dyrafold"));
        QCOMPARE(box.text, QStringLiteral("Invalid data type for 'DirStyle1'."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!after);
    }

    void standardExceptionsAreShownToo() {
        MessageBoxCatcher catcher;
        QVERIFY(!RunGuarded([] { throw std::runtime_error("No such file"); }));
        QVERIFY(RunGuarded([] {}));
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().text, QStringLiteral("No such file."));
    }

    void failureInAnEventHandlerIsCaughtByTheApplication() {
        MessageBoxCatcher catcher;
        FailingWidget widget;
        widget.show();
        QTest::keyClick(&widget, Qt::Key_A);
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().text, QStringLiteral("Key handler failed."));
        // The application goes on dispatching events afterwards.
        QPushButton button;
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }
};

DYRAFOLD_TEST_MAIN(ErrorBoxTest)
#include "tst_error_box.moc"
