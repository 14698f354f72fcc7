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
    QObject::connect(&formMain, &TFormMain::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    RunGuarded([&] { formMain.FormCreate(QCoreApplication::arguments()); });
    formMain.show();
    return application.exec();
}
