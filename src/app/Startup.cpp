#include "Startup.h"

#include "FormMain.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

int RunProgram(int argc, char** argv) {
    TApplication application(argc, argv, QStringLiteral("Dyrafold"));
    application.setDesktopFileName(QStringLiteral("dyrafold"));
    InstallFallbackIconTheme();

    TFormMain formMain;
    QObject::connect(&formMain, &TFormMain::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    RunGuarded([&] { formMain.FormCreate(QCoreApplication::arguments()); });
    formMain.show();
    return application.exec();
}
