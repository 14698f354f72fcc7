#pragma once

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// The application's standard error box, and the one guard that routes every exception
// leaving a handler into it, so that none ever reaches the event loop.

// The text the box shows for a failure's message: the message followed by ".".
QString ErrorBoxText(const QString& message);

// Shows the modal error box: error icon, one OK button, the application's name as title.
void ShowErrorBox(const QString& message);

// Shows the exception being handled in the error box. Call only inside a catch block. Of the
// StoreWriteFailures, only the first in the run is shown.
void ShowCurrentException() noexcept;

// Runs a handler; an exception leaving it is shown in the error box instead. Returns whether
// the handler ran to its end.
bool RunGuarded(const std::function<void()>& handler) noexcept;

// Wraps a handler for connect(): the slot runs the handler under RunGuarded. The signal's
// arguments are passed on when the handler takes them.
template <class Handler>
auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}
