#include "Startup.h"

#include "FormMain.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/TemporaryJournal.h"
#include "platform/shell/IconTheme.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// The settings are saved and the window is gone. Work still running may wait in the kernel for
// good (a mount that stopped answering), and the application object's end, and the static
// objects', would wait for it or pull its data away: the process ends here instead. A thread
// stuck in the kernel keeps what is left of the process until its call returns.
[[noreturn]] void endProcess(int code) {
    QGuiApplication::sync(); // the window system has seen the window go
    std::fflush(nullptr);
    std::quick_exit(code);
}

} // namespace

int RunProgram(int argc, char** argv) {
    TApplication application(argc, argv, QStringLiteral("Dyrafold"));
    application.setDesktopFileName(QStringLiteral("dyrafold"));
    InstallFallbackIconTheme();
    // What copies killed last time left under temporary names, cleared in the background.
    StartTemporarySweep();

    int code = 0;
    {
        TFormMain formMain;
        bool closed = false;
        QObject::connect(&formMain, &TFormMain::closed, &application, [&closed] { closed = true; });
        QObject::connect(&formMain, &TFormMain::closed, &application, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        RunGuarded([&] { formMain.FormCreate(QCoreApplication::arguments()); });
        // A termination signal may have closed the window from an error box of the start-up.
        if (!closed) {
            formMain.show();
            code = application.exec();
        }
    }
    endProcess(code);
}
