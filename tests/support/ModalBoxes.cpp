/*
 * Polls the top-level widgets on a timer, recording and closing each visible message box. The
 * timer also fires inside the nested event loop of a modal box, which is how a blocked exec call
 * gets to return.
 */
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

struct MessageBoxCatcher::Watcher : QObject {
    QList<SeenMessageBox> seen;
    QTimer timer;

    Watcher() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { closeOpenBoxes(); });
        timer.start();
    }

    void closeOpenBoxes() {
        const auto boxes = QApplication::topLevelWidgets();
        for (QWidget* widget : boxes) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            // Everything is copied before the click, since code that runs on after the box closes
            // may destroy it.
            SeenMessageBox record{box->windowTitle(), box->text(), box->icon(), {}};
            const auto buttons = box->buttons();
            for (QAbstractButton* button : buttons)
                record.buttons << button->text();
            seen << record;
            if (!buttons.isEmpty())
                buttons.first()->click();
            else
                box->reject();
        }
    }
};

MessageBoxCatcher::MessageBoxCatcher()
    : watcher_(new Watcher) {}

MessageBoxCatcher::~MessageBoxCatcher() {
    delete watcher_;
}

const QList<SeenMessageBox>& MessageBoxCatcher::seen() const {
    // The reference is valid only while the catcher lives.
    return watcher_->seen;
}
