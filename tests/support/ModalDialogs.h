#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs act on the first modal dialog of type Dialog that opens after this call, from inside
// its event loop, so a test can fill it in and press its buttons; sets *opened when one did.
// The returned watch may be deleted to stop waiting.
template <class Dialog>
QTimer* WhenDialogOpens(std::function<void(Dialog*)> act, bool* opened = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, opened] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (opened)
            *opened = true;
        act(dialog);
    });
    timer->start();
    return timer;
}
