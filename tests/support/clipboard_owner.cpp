// Another program's clipboard, for the tests: takes the X CLIPBOARD selection and serves the
// formats given on its command line, as a file manager of another desktop would.
//
//   clipboard_owner [--incr] FORMAT DATA [FORMAT DATA]...
//
// Prints "owned" once it holds the selection, then answers TARGETS and each FORMAT with its
// DATA (by INCR, in pieces of 4 KiB, with --incr) until another program takes the selection.
// A test makes it deaf with SIGSTOP: it keeps the selection and answers nothing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr size_t kPiece = 4096;

// One INCR answer under way: sent is the offset of the next piece, and done means that the closing
// empty piece has been written, not merely the last data.
struct Transfer {
    xcb_atom_t type;
    std::string data;
    size_t sent = 0;
    bool done = false;
};

xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
    // The 0 (only_if_exists) lets the server create a name it does not know yet. XCB_NONE stands
    // for a failed request.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool incremental = argc > 1 && std::strcmp(argv[1], "--incr") == 0;
    if (incremental)
        ++first;
    // What follows the flag must pair up: "--incr text/plain hi" leaves two arguments. None at all
    // is accepted too, and then only TARGETS is answered.
    if ((argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: %s [--incr] FORMAT DATA...\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect does not return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "clipboard_owner: no display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(connection);
    // The window is never mapped: it only gives the selection an owner and receives its events.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, 0, nullptr);

    const xcb_atom_t clipboard = intern(connection, "CLIPBOARD");
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t incr = intern(connection, "INCR");
    std::map<xcb_atom_t, std::string> offered;
    // A format named twice keeps its last data.
    for (int i = first; i + 1 < argc; i += 2)
        offered[intern(connection, argv[i])] = argv[i + 1];

    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    // Setting the owner brings no reply, so the server is asked who holds the selection now.
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "clipboard_owner: could not take the clipboard\n");
        return 1;
    }
    std::printf("owned\n");
    // Output to a pipe is buffered, and the test would wait for the line without this.
    std::fflush(stdout);

    // Transfers by INCR under way, by requestor window and property.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    // Ends on a null event too, which means that the connection failed.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events sent by another client; without it both kinds compare alike.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            // Older requestors may name no property; the ICCCM convention is to use the target's
            // atom instead.
            const xcb_atom_t property =
                request->property != XCB_NONE ? request->property : request->target;
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            // None tells the requestor that it is refused, and stays for a format not offered;
            // each branch that writes data replaces it.
            notify.property = XCB_NONE;
            const auto data = offered.find(request->target);
            if (request->target == targets) {
                // TARGETS lists itself as well, so two formats give three atoms.
                std::vector<xcb_atom_t> list{targets};
                for (const auto& [atom, bytes] : offered)
                    list.push_back(atom);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, static_cast<uint32_t>(list.size()),
                                    list.data());
                notify.property = property;
            } else if (data != offered.end() && incremental) {
                // Deletions on another program's window are reported only on request. Asking
                // before the INCR mark is written makes sure that the first one is seen.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK,
                                             &events);
                // The mark carries the size of the whole data as one 32-bit number; the pieces
                // follow in the same property.
                const uint32_t size = static_cast<uint32_t>(data->second.size());
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    incr, 32, 1, &size);
                // A repeated request for the same window and property starts again from the first
                // byte.
                transfers[{request->requestor, property}] = {request->target, data->second};
                notify.property = property;
            } else if (data != offered.end()) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    request->target, 8, static_cast<uint32_t>(data->second.size()),
                                    data->second.data());
                notify.property = property;
            }
            // Sent after the property is written, so the requestor finds the data there when it is
            // told.
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            // xcb holds requests back in its buffer, and the loop is about to sleep in
            // xcb_wait_for_event.
            xcb_flush(connection);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const auto it = transfers.find({notify->window, notify->atom});
            // Writing a piece raises this event as well, with another state; only a deletion shows
            // that the requestor has read it.
            if (notify->state == XCB_PROPERTY_DELETE && it != transfers.end()) {
                Transfer& transfer = it->second;
                // With 5000 bytes, deleting the mark brings 4096, the next deletion 904, the third
                // an empty piece that sets done, and the fourth ends up here.
                if (transfer.done) {
                    transfers.erase(it);
                } else {
                    // The requestor took the last piece (or the INCR mark): the next one, and
                    // an empty piece after the last.
                    const size_t size = std::min(kPiece, transfer.data.size() - transfer.sent);
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, notify->window,
                                        notify->atom, transfer.type, 8, static_cast<uint32_t>(size),
                                        transfer.data.data() + transfer.sent);
                    transfer.sent += size;
                    transfer.done = size == 0;
                }
                xcb_flush(connection);
            }
        }
        // xcb hands over each event to be freed by its receiver; request and notify point into it,
        // so this comes last.
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
