#include "PictureLoader.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

PictureLoader::PictureLoader(QObject* parent)
    : QObject(parent)
    , newest_(std::make_shared<std::atomic<quint64>>(0)) {}

PictureLoader::~PictureLoader() {
    cancel();
}

void PictureLoader::request(const PictureRequest& request) {
    const quint64 ticket = newest_->fetch_add(1) + 1;
    busy_ = true;

    auto promise = std::make_shared<QPromise<DecodedPicture>>();
    auto* watcher = new QFutureWatcher<DecodedPicture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
        watcher->deleteLater();
        if (ticket != newest_->load())
            return;
        busy_ = false;
        const QFuture<DecodedPicture> future = watcher->future();
        if (future.resultCount() > 0)
            emit loaded(future.result());
    });
    watcher->setFuture(promise->future());
    promise->start();

    QThreadPool::globalInstance()->start([promise, request, ticket, newest = newest_] {
        if (ticket == newest->load())
            promise->addResult(DecodePicture(request));
        promise->finish();
    });
}

void PictureLoader::cancel() {
    newest_->fetch_add(1);
    busy_ = false;
}
