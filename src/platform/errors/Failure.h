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

// The settings store cannot be written: a read-only or full disk, something other than a file
// in its place. Every later write would meet the same cause, so the error box says it once in
// a run; the settings are then simply not saved.
class StoreWriteFailure : public Failure {
public:
    using Failure::Failure;
};
