#pragma once

#include "platform/imaging/Picture.h"
#include "platform/imaging/PictureDecoder.h"

#include <QFrame>
#include <QImage>

class PictureLoader;

// The image view: shows one picture file (JPEG, GIF, BMP, PCX, TIFF, PNG, the decoder chosen
// by the upper-cased extension), stretched to fit keeping its proportions and centred on a
// black background; small pictures are enlarged too.
//
// Decoding runs on a worker thread and decodes no finer than the view needs (JPEG scaled by
// libjpeg itself); the newest file asked for wins. A view that grows beyond the pixels it
// holds decodes again at the finer size. A file that cannot be decoded leaves the view without
// a picture and the view says why inside itself; no message box, no exception.
//
// GUI thread only.
class TPMultiMedia : public QFrame {
    Q_OBJECT
public:
    explicit TPMultiMedia(QWidget* parent = nullptr);
    ~TPMultiMedia() override;

    enum class WhenMissing { Empty, Keep };
    // Loads the file anew, also when it is the one shown. An empty name empties the view at
    // once. Otherwise the previous picture stays until the new one is decoded or its failure
    // known; pictureChanged() fires then. A path that names no file (or a folder) empties the
    // view then, or with WhenMissing::Keep leaves the view and MediaName as they were.
    // mediaLoaded() gives every answer. Never touches the file system on the calling thread:
    // the file's test and decoding run on a worker, unless setAsynchronous(false).
    void setMediaName(const QString& path, WhenMissing whenMissing = WhenMissing::Empty);
    // The file shown, failed or being loaded; with WhenMissing::Keep, once it was found.
    QString MediaName() const { return mediaName_; }

    // The shown picture with its true width and height (0 x 0 when none). Copy it into
    // another view with setPicture(); the copy is independent of this view.
    const TPicture& Picture() const { return picture_; }
    // Shows a picture taken from another view. When that picture holds fewer pixels than this
    // view needs, the view decodes its file again at the finer size, provided the file is
    // unchanged; otherwise it keeps drawing the pixels it was given. MediaName is unchanged.
    void setPicture(const TPicture& picture);

    // Why the last file has no picture; empty when it has one or the view is empty.
    QString statusText() const { return status_; }
    // Whether a decode for this view is still outstanding: a file's or a finer one's.
    bool isLoading() const;
    // Whether a file asked for with setMediaName() is still outstanding.
    bool isLoadingMedia() const;

    // Decode on the calling thread inside setMediaName() (and setPicture()) instead of on a
    // worker. For callers that need the picture when the call returns.
    void setAsynchronous(bool asynchronous) { asynchronous_ = asynchronous; }

    // Where the picture is drawn: StretchRatioRect of the picture in the contents rectangle.
    QRect pictureRect() const;

    QSize sizeHint() const override;

signals:
    // A double click on the view.
    void OnDblClick();
    // The picture or the status text changed: a load finished, failed or emptied the view.
    void pictureChanged();
    // The answer to setMediaName(path): whether path named a file (its picture shown, or why
    // not). After pictureChanged().
    void mediaLoaded(const QString& path, bool found);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Purpose { Load, Refine };
    QSize devicePixels(QSize size) const;
    void startDecode(const QString& path, Purpose purpose);
    void applyDecoded(const DecodedPicture& decoded);
    void refineIfNeeded();
    void clearPicture(const QString& status);

    QString mediaName_;
    QString loadingName_; // the newest file asked for
    WhenMissing whenMissing_ = WhenMissing::Empty;
    TPicture picture_;
    QImage fitted_; // picture_ scaled to pictureRect(), in device pixels
    QString status_;
    PictureLoader* loader_;
    Purpose pendingPurpose_ = Purpose::Load;
    QSize refiningFor_;
    bool asynchronous_ = true;
};
