#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

// A picture as an image view holds it: the pixels it keeps, which may be fewer than the
// file's (decoded only as finely as the view needs), and the picture's true size. Copies
// share the pixels and never change them, so a copy is independent of later changes to
// the view it came from. Cheap to copy; any thread.
class TPicture {
public:
    TPicture() = default;
    TPicture(QImage pixels, QSize trueSize, QString sourcePath, qint64 fileSize,
             QDateTime fileModified)
        : pixels_(std::move(pixels))
        , size_(trueSize)
        , sourcePath_(std::move(sourcePath))
        , fileSize_(fileSize)
        , fileModified_(std::move(fileModified)) {}

    // The true width and height in pixels; both 0 when there is no picture.
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    QSize size() const { return size_; }
    bool isEmpty() const { return pixels_.isNull(); }

    // The pixels held: the whole picture, or a reduced copy of it when isReduced().
    const QImage& pixels() const { return pixels_; }
    bool isReduced() const { return !pixels_.isNull() && pixels_.size() != size_; }

    // The file it was decoded from, with its size and time then, so that a finer decode
    // later can tell whether the file still holds the same picture.
    const QString& sourcePath() const { return sourcePath_; }
    qint64 fileSize() const { return fileSize_; }
    const QDateTime& fileModified() const { return fileModified_; }

private:
    QImage pixels_;
    QSize size_{0, 0};
    QString sourcePath_;
    qint64 fileSize_ = -1;
    QDateTime fileModified_;
};
