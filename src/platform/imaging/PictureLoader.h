#pragma once

#include "PictureDecoder.h"

#include <QObject>
#include <atomic>
#include <memory>

// Decodes pictures for one image view on Qt's global thread pool. The newest request wins:
// a request that a later one superseded is skipped if it has not started, and its result
// is dropped if it has. Requests and results belong to the user-interface thread; the jobs
// hold nothing of the loader, so the loader may be destroyed while one still runs.
class PictureLoader : public QObject {
    Q_OBJECT
public:
    explicit PictureLoader(QObject* parent = nullptr);
    ~PictureLoader() override;

    // Starts decoding; returns at once. GUI thread.
    void request(const PictureRequest& request);
    // Drops every outstanding request. GUI thread.
    void cancel();
    // Whether a request is outstanding.
    bool isBusy() const { return busy_; }

signals:
    // The result of the newest request, on the GUI thread.
    void loaded(const DecodedPicture& picture);

private:
    std::shared_ptr<std::atomic<quint64>> newest_;
    bool busy_ = false;
};
