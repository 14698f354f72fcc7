#include "Startup.h"

#include "FormMain.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/TemporaryJournal.h"
#include "platform/shell/IconTheme.h"

int RunProgram(int argc, char** argv) {
    TApplication application(argc, argv, QStringLiteral("Dyrafold"));
    application.setDesktopFileName(QStringLiteral("dyrafold"));
    InstallFallbackIconTheme();
    // What copies killed last time left under temporary names, cleared in the background.
    StartTemporarySweep();

    TFormMain formMain;
    bool closed = false;
    QObject::connect(&formMain, &TFormMain::closed, &application, [&closed] { closed = true; });
    QObject::connect(&formMain, &TFormMain::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    RunGuarded([&] { formMain.FormCreate(QCoreApplication::arguments()); });
    // A termination signal may have closed the window from an error box of the start-up.
    if (closed)
        return 0;
    formMain.show();
    return application.exec();
}
