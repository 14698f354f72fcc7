#pragma once

#include "PictureDecoder.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <optional>

class QTimer;

// Decodes pictures for one image view, one at a time, each on a thread of its own. Only the
// newest request waits: a later one replaces it before it starts, and the result of a decode
// that a later request superseded is dropped. So arrowing through a folder decodes the
// picture that is selected when the decoder is free, not every picture passed over.
//
// A request that follows the previous one within kSettle waits until the requests pause for
// kSettle, so a held arrow key decodes where it stops; a request after a pause starts at once.
// A decode that runs longer than kStuck may be stuck in the kernel (a mount that stopped
// answering): a waiting request then starts beside it. Nothing ever waits for a decode's
// thread, neither a request nor the destructor nor the end of the program: the thread ends on
// its own, holding nothing of the loader. Requests and results belong to the GUI thread.
class PictureLoader : public QObject {
    Q_OBJECT
public:
    // Longer than a key's auto-repeat interval (30 to 40 ms on the usual desktops), short
    // beside a click.
    static constexpr std::chrono::milliseconds kSettle{100};
    // Several times a preview's decode (tens of milliseconds).
    static constexpr std::chrono::milliseconds kStuck{500};

    explicit PictureLoader(QObject* parent = nullptr);
    ~PictureLoader() override;

    // Asks for a decode; returns at once, never blocks. GUI thread.
    void request(const PictureRequest& request);
    // Drops every outstanding request; a decode running goes on, its result dropped. GUI thread.
    void cancel();
    // Whether the newest request is still outstanding.
    bool isBusy() const;

signals:
    // The result of the newest request, on the GUI thread.
    void loaded(const DecodedPicture& picture);

private:
    void startWhenDue();
    void start(const PictureRequest& request, quint64 ticket);
    void finished(quint64 ticket, const DecodedPicture& picture);

    quint64 newest_ = 0; // the ticket of the latest request; cancel() moves it on too
    std::optional<PictureRequest> waiting_; // the newest request, not started yet
    QDeadlineTimer waitingDue_;
    QElapsedTimer sinceRequest_;
    bool running_ = false; // a decode occupies the loader: not finished, not given up as stuck
    quint64 runningTicket_ = 0;
    QDeadlineTimer stuckAt_;
    QTimer* wake_;
};
