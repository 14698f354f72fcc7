/*
 * Reads the clipboard straight from its X owner with a time limit on each answer. ReadX11Clipboard
 * connects, interns the atoms, and returns early when there is no owner or the owner is a window
 * of Qt's connection. Otherwise it creates a window to receive the data and runs one conversion
 * for the target list, then one for each wanted format. These go through a single Conversion,
 * which shares one property and one overall deadline, so they must run one after another. Its
 * first timeout ends the whole read.
 */
#include "X11Clipboard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// Replies and events from xcb are malloc'ed and belong to the caller, so they are released with
// free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;
using Event = XcbPtr<xcb_generic_event_t>;

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Each step of the conversion protocol (ICCCM 2.4) that waits on the owner, on one requestor
// window and one property of it.
class Conversion {
public:
    // The overall limit starts to run here, so build this just before the first conversion. With a
    // patience of 200 ms each wait gets at most 200 ms and all waits together 2 s.
    Conversion(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t selection,
               xcb_atom_t property, xcb_atom_t incr, std::chrono::milliseconds patience)
        : connection_(connection)
        , window_(window)
        , selection_(selection)
        , property_(property)
        , incr_(incr)
        , patience_(patience)
        , end_(Clock::now() + 10 * patience) {}

    // Whether the owner failed to answer in time; every later call then returns none.
    bool timedOut() const { return timedOut_; }

    // The owner's data for target; none when it refuses it or does not answer.
    std::optional<QByteArray> convert(xcb_atom_t target) {
        if (timedOut_)
            return std::nullopt;
        xcb_convert_selection(connection_, window_, selection_, target, property_,
                              XCB_CURRENT_TIME);
        const Event answer = waitFor([this](const xcb_generic_event_t* event) {
            // The top bit marks events sent by another client, which is how an owner delivers its
            // SelectionNotify; it is masked off to compare the type.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            return notify->requestor == window_ && notify->selection == selection_;
        });
        if (!answer)
            return std::nullopt;
        // A refusal, not a timeout: timedOut_ stays false and the next format can still be asked
        // for.
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property ==
            XCB_NONE)
            return std::nullopt;
        xcb_atom_t type = XCB_NONE;
        QByteArray data = takeProperty(&type);
        if (type != incr_)
            return data;
        // Taking the INCR property asked for the first piece; an empty piece ends the data.
        data.clear();
        // The owner writes a piece, waits for its deletion, then writes the next. Pieces of 65536,
        // 65536, 100 and 0 bytes give 131172 bytes. Our own deletions raise PropertyNotify too,
        // hence the test for a new value. The notice for the INCR property itself was already
        // dropped while convert waited for SelectionNotify.
        for (;;) {
            const Event piece = waitFor([this](const xcb_generic_event_t* event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return notify->window == window_ && notify->atom == property_ &&
                       notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!piece)
                return std::nullopt;
            const QByteArray more = takeProperty(&type);
            if (more.isEmpty())
                return data;
            data += more;
        }
    }

private:
    // The first event that matches, as long as the owner keeps within its time.
    template <class Matches> Event waitFor(const Matches& matches) {
        // Requests sit in xcb's output buffer until flushed; without this the owner might never be
        // asked.
        xcb_flush(connection_);
        // Fixed once per wait, so unrelated events do not extend it. If 1.9 s of a 2 s total are
        // used up, a 200 ms patience shrinks to 100 ms.
        const Clock::time_point deadline = std::min(Clock::now() + patience_, end_);
        for (;;) {
            // xcb may already have read events into its own queue, where poll on the socket cannot
            // see them, so the queue is emptied before sleeping. Events that do not match are
            // freed.
            while (Event event{xcb_poll_for_event(connection_)}) {
                if (matches(event.get()))
                    return event;
            }
            // Rounded up, so that a remaining 0.3 ms sleeps for 1 ms instead of ending the wait
            // early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (xcb_connection_has_error(connection_) || left.count() <= 0)
                break;
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                break;
        }
        // Also reached when the connection breaks or poll fails, so those end as NoAnswer as well.
        timedOut_ = true;
        return nullptr;
    }

    // The whole property, deleted once read (which tells an INCR owner to go on).
    QByteArray takeProperty(xcb_atom_t* type) {
        constexpr uint32_t kPieceLongs = 1 << 18; // 1 MiB a request
        QByteArray data;
        uint32_t offset = 0;
        for (;;) {
            // The delete flag takes effect only in the request that leaves no bytes after it, so a
            // long property survives until its last part has been read.
            const XcbPtr<xcb_get_property_reply_t> reply{xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY,
                                 offset, kPieceLongs),
                nullptr)};
            if (!reply)
                return data;
            *type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0 || length <= 0)
                return data;
            // Offsets count 4-byte units: a property of 2.5 MiB is read at 0, 262144 and 524288.
            offset += static_cast<uint32_t>(length) / 4;
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_atom_t property_;
    xcb_atom_t incr_;
    std::chrono::milliseconds patience_;
    Clock::time_point end_;
    bool timedOut_ = false;
};

// Sends all requests before collecting a reply, which costs about one round trip instead of one
// per name. The result keeps the order of names, with XCB_NONE for a failed one.
QList<xcb_atom_t> internAtoms(xcb_connection_t* connection, const QList<QByteArray>& names) {
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray& name : names)
        cookies.append(
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()));
    QList<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        const XcbPtr<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(connection, cookie, nullptr)};
        atoms.append(reply ? reply->atom : XCB_NONE);
    }
    return atoms;
}

// Counts number down to 0 along the screens; null when there is no such screen.
xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem > 0; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

} // namespace

X11ClipboardRead ReadX11Clipboard(const QStringList& formats, xcb_connection_t* qtConnection,
                                  std::chrono::milliseconds patience) {
    using Status = X11ClipboardRead::Status;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> own{
        xcb_connect(nullptr, &screenNumber)};
    xcb_connection_t* connection = own.get();
    xcb_screen_t* screen = nullptr;
    // xcb_connect does not return null on failure, so the error state has to be asked for.
    if (xcb_connection_has_error(connection) || !(screen = screenOf(connection, screenNumber)))
        return {Status::NoDisplay, {}};

    QList<QByteArray> names{"CLIPBOARD", "TARGETS", "INCR", "DYRAFOLD_CLIPBOARD"};
    for (const QString& format : formats)
        names.append(format.toLatin1());
    const QList<xcb_atom_t> atoms = internAtoms(connection, names);
    if (atoms.contains(XCB_NONE))
        return {Status::NoDisplay, {}};
    // The four fixed names come first, so formats[i] belongs to atoms[4 + i] below.
    const xcb_atom_t clipboard = atoms[0], targets = atoms[1], incr = atoms[2], property = atoms[3];

    const XcbPtr<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr)};
    if (!owner)
        return {Status::NoDisplay, {}};
    if (owner->owner == XCB_NONE)
        return {Status::Empty, {}};
    // Resource ids carry their client's base: a window of Qt's connection is ours.
    if (qtConnection) {
        // With a base of 0x04600000 and a mask of 0x001fffff, window 0x04600007 reduces to the
        // base and is ours.
        const xcb_setup_t* qt = xcb_get_setup(qtConnection);
        if ((owner->owner & ~qt->resource_id_mask) == qt->resource_id_base)
            return {Status::Ours, {}};
    }

    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped; it only receives answers. The property mask is needed for INCR pieces, while
    // SelectionNotify arrives without one.
    xcb_create_window(connection, 0, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    Conversion conversion(connection, window, clipboard, property, incr, patience);

    // An owner that will not list its targets may still give them when asked one by one.
    QList<xcb_atom_t> offered = atoms.mid(4);
    if (const std::optional<QByteArray> list = conversion.convert(targets)) {
        // The list is an array of 32-bit atoms: 12 bytes make 3 targets, and an incomplete last
        // one is ignored.
        const auto* begin = reinterpret_cast<const xcb_atom_t*>(list->constData());
        const QList<xcb_atom_t> listed(begin, begin + list->size() / sizeof(xcb_atom_t));
        offered.removeIf([&](xcb_atom_t atom) { return !listed.contains(atom); });
    }
    X11ClipboardRead read{Status::Read, {}};
    for (qsizetype i = 0; i < formats.size() && !conversion.timedOut(); ++i) {
        if (!offered.contains(atoms[4 + i]))
            continue;
        if (std::optional<QByteArray> data = conversion.convert(atoms[4 + i]))
            read.formats.append({formats[i], std::move(*data)});
    }
    // Formats read before the timeout are dropped, so the caller never takes a partial read for a
    // complete one.
    if (conversion.timedOut())
        return {Status::NoAnswer, {}};
    return read;
}
