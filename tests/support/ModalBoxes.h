#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// What a message box showed before the test closed it.
struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Watches for message boxes while it lives: each one that opens is recorded and closed
// with its first button, so code that shows a modal box runs on to its end.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();

    const QList<SeenMessageBox>& seen() const;

private:
    struct Watcher;
    Watcher* watcher_;
};
