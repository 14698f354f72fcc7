#pragma once

#include <QString>

#include <stdexcept>

// A failure that carries the message the user is shown. Raised where an operation cannot
// do what it was asked; caught only by the application's error box.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};
