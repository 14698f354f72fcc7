// The real program (RunProgram) with a watcher fitted to its application object, for tests
// that start whole copies of it. One line on stdout for each window that opens:
//   box <text>         a message box
//   dialog <name>      any other dialog (by its object name)
//   window <title>     the main window, shown once start-up is over
// PROGRAM_CHILD_PLAN (read by this harness only, never by the program) says what to do:
//   close              answer every message box with its first button and close the main
//                      window as soon as it shows
//   wait               leave every box open and wait (for a signal)
//   speed-dirs         once the window shows, open the Speed Dir editor and wait
//   trash-question     once the window shows, delete pane 1's item a.txt (asks first)
//   conflict           once the window shows, copy PROGRAM_CHILD_SOURCE into pane 1's folder
//                      (where that name exists: a conflict question) and wait
//   hung-mount         once pane 1 says its folder is not responding and pane 2 lists its
//                      folder, say "panes settled" and wait
//   hung-mount-close   the same, then say "closing" and click the close box
// With PROGRAM_CHILD_TICKS set, "tick" comes every 100 ms from the GUI thread's event loop.

#include "PaneDriving.h"
#include "app/FormMain.h"
#include "app/Startup.h"
#include "panes/FolderPane.h"
#include "platform/fileops/FileOperation.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {

void Report(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Runs act once pane 1's list shows its folder's items.
void WhenListFilled(TFormMain* form, std::function<void()> act) {
    auto* timer = new QTimer(form);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, act] {
        if (form->pane1()->list->count() == 0)
            return;
        timer->stop();
        act();
    });
    timer->start();
}

// Runs act once pane 1 says its folder is not responding and pane 2 lists its folder's items.
void WhenPanesSettled(TFormMain* form, std::function<void()> act) {
    auto* timer = new QTimer(form);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, act] {
        const auto* overlay = form->pane1()->list->findChild<QLabel*>(QStringLiteral("readError"));
        if (!overlay || !overlay->isVisible() ||
            overlay->text() != QStringLiteral("This folder is not responding") ||
            form->pane2()->list->count() == 0)
            return;
        timer->stop();
        act();
    });
    timer->start();
}

class Watcher : public QObject {
public:
    explicit Watcher(QByteArray plan)
        : plan_(std::move(plan)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !widget || !widget->isWindow())
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            Report("box " + box->text().toUtf8());
            if (plan_ == "close")
                QTimer::singleShot(0, box, [box] { box->buttons().first()->click(); });
        } else if (qobject_cast<QDialog*>(widget)) {
            Report("dialog " + widget->objectName().toUtf8());
        } else if (auto* form = qobject_cast<TFormMain*>(widget)) {
            Report("window " + form->windowTitle().toUtf8());
            QTimer::singleShot(0, form, [this, form] { act(form); });
        }
        return false;
    }

private:
    void act(TFormMain* form) {
        if (plan_ == "close") {
            form->close();
        } else if (plan_ == "speed-dirs") {
            form->findChild<QToolButton*>(QStringLiteral("ButtPRG"))->click();
        } else if (plan_ == "trash-question") {
            WhenListFilled(form, [form] {
                form->pane1()->list->setFocus();
                SelectOnly(form->pane1()->list, IndexOf(form->pane1()->list, "a.txt"));
                form->DeleteBtnClick();
            });
        } else if (plan_.startsWith("hung-mount")) {
            WhenPanesSettled(form, [form, close = plan_ == "hung-mount-close"] {
                Report("panes settled");
                if (!close)
                    return;
                Report("closing");
                form->findChild<QToolButton*>(QStringLiteral("CaptionClose"))->click();
            });
        } else if (plan_ == "conflict") {
            WhenListFilled(form, [form] {
                StartFileOperation(FileOperationKind::Copy, {qgetenv("PROGRAM_CHILD_SOURCE")},
                                   QFile::encodeName(form->pane1()->tree->FolderPath()), form);
            });
        }
    }

    QByteArray plan_;
};

void FitWatcher() {
    auto* watcher = new Watcher(qgetenv("PROGRAM_CHILD_PLAN"));
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
    if (qEnvironmentVariableIsSet("PROGRAM_CHILD_TICKS")) {
        auto* ticks = new QTimer(qApp);
        QObject::connect(ticks, &QTimer::timeout, [] { Report("tick"); });
        ticks->start(100);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(FitWatcher)

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
