/*
 * Names the application and delivers events under a catch-all; an event whose handler threw is
 * reported as not handled.
 */
#include "TApplication.h"

#include "ErrorBox.h"

TApplication::TApplication(int& argc, char** argv, const QString& title)
    : QApplication(argc, argv) {
    setApplicationName(title);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
