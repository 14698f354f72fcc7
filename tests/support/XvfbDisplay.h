#pragma once

#include <QString>
#include <sys/types.h>

// An X server of the test's own, for the few faults that need a real one (another program's
// clipboard): starts Xvfb on a free display and points DISPLAY and QT_QPA_PLATFORM (xcb) at
// it. Make it before the application object; it ends the server when destroyed (and the
// server ends with the test process however that ends).
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool isRunning() const { return server_ > 0; }
    // Why there is no server (Xvfb missing, or it did not start); empty while it runs.
    const QString& failure() const { return failure_; }

private:
    pid_t server_ = 0;
    QString failure_;
};
