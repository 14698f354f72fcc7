#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <utility>

struct xcb_connection_t;

// The X clipboard as another program offers it, read over an X connection of our own with a
// deadline. Qt's own reading waits up to 5 s for each answer the owner owes, with the
// user-interface thread's events held meanwhile; an owner that never answers costs that
// twice per read. Here it costs patience.
//
// Any thread. Blocks for at most patience per answer the owner owes, and at most ten times
// that in all (an owner trickling a large payload); the X server itself is asked without a
// deadline, as Qt asks it. Opens and closes a connection of its own per read (about a
// millisecond on a local display), so a late answer to one read never meets the next.

struct X11ClipboardRead {
    enum class Status {
        Read,      // formats holds what the owner gave of those asked for
        Empty,     // nobody owns the clipboard
        Ours,      // a window of qtConnection owns it: read it through Qt, which answers itself
        NoAnswer,  // the owner did not answer in time
        NoDisplay, // no connection to $DISPLAY
    };
    Status status = Status::Empty;
    QList<std::pair<QString, QByteArray>> formats; // in the order asked for
};

// Reads formats (MIME types, which are their X target names) of the CLIPBOARD selection on
// $DISPLAY. Formats the owner does not offer or refuses are left out. qtConnection (may be
// null) is the application's own connection, whose windows are never waited on.
X11ClipboardRead ReadX11Clipboard(const QStringList& formats, xcb_connection_t* qtConnection,
                                  std::chrono::milliseconds patience);
