#include "TerminationClose.h"

#include "platform/process/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

void Answer(QWidget* window) {
    if (qobject_cast<QMessageBox*>(window)) {
        // The box's own Escape clicks its Cancel or No, or its only button.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &escape);
    }
    if (!window->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

TerminationClose::TerminationClose(QWidget* window)
    : QObject(window)
    , window_(window) {
    window_->installEventFilter(this);
    connect(&TerminationSignals::instance(), &TerminationSignals::terminationRequested, this,
            &TerminationClose::closeEverything);
}

void TerminationClose::closeEverything() {
    if (!requested_) {
        requested_ = true;
        qApp->installEventFilter(this);
    }
    // Innermost first: each answer lets the loop of the one beneath it end in turn.
    for (QWidget* last = nullptr; QWidget* modal = QApplication::activeModalWidget();) {
        if (modal == last)
            break; // it would not go; the window's close still ends the program
        Answer(modal);
        last = modal;
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != window_ && qobject_cast<QDialog*>(widget) && widget->isVisible())
            Answer(widget);
    if (!windowClosed_)
        window_->close();
}

bool TerminationClose::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close)
        windowClosed_ = true;
    if (requested_ && event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != window_ && widget->isWindow() && qobject_cast<QDialog*>(widget))
            // Once its own loop runs, so that the code that opened it gets the answer.
            QTimer::singleShot(0, widget, [widget] { Answer(widget); });
    }
    return QObject::eventFilter(watched, event);
}
