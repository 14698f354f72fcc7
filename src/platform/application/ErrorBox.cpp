#include "ErrorBox.h"

#include "platform/errors/Failure.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <utility>

QString ErrorBoxText(const QString& message) {
    // A message that already ends its sentence would otherwise show "..".
    return message.endsWith(u'.') ? message : message + u'.';
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ErrorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void ShowCurrentException() noexcept {
    QString message;
    try {
        throw;
    } catch (const StoreWriteFailure& failure) {
        // Each later write meets the same disk: say it once, then settings simply are not saved.
        static bool said = false;
        if (std::exchange(said, true))
            return;
        message = failure.message();
    } catch (const Failure& failure) {
        message = failure.message();
    } catch (const std::exception& exception) {
        message = QString::fromUtf8(exception.what());
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred");
    }
    try {
        ShowErrorBox(message);
    } catch (...) {
        // Nothing sensible is left to do when even the error box fails.
    }
}

bool RunGuarded(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
