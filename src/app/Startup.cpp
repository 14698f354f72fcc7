#include "Startup.h"

#include "ErrorBox.h"
#include "FormMain.h"
#include "TApplication.h"
#include "platform/shell/IconTheme.h"

int RunProgram(int argc, char** argv) {
    TApplication application(argc, argv);
    InstallFallbackIconTheme();

    TFormMain formMain;
    QObject::connect(&formMain, &TFormMain::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    RunGuarded([&] { formMain.FormCreate(QCoreApplication::arguments()); });
    formMain.show();
    return application.exec();
}
