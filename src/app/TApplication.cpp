/*
 * Names the application at construction and turns an exception that escapes an event handler into
 * an error box and a false result.
 */
#include "TApplication.h"

#include "ErrorBox.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(kApplicationTitle);
    setDesktopFileName(QStringLiteral("dyrafold"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
