#pragma once

#include "Picture.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

// Decoding of picture files for the image view, choosing the decoder by the file's
// extension and decoding no finer than the view needs.

// The Qt image format for a path, from its upper-cased extension (".JPG", ".JPEG" jpeg,
// ".GIF" gif, ".BMP" bmp, ".PCX" pcx, ".TIF" tiff, ".PNG" png); empty for any other.
// The extension is the text from the last "." on, when no "/" follows it. O(length).
QByteArray PictureFormatForPath(const QString& path);

// The most memory one decoded picture may take (32-bit pixels): 512 MiB, some 134 million
// pixels, more than any camera gives. A file whose header claims more is refused before
// anything is allocated, so that a small file cannot make the view allocate gigabytes.
constexpr qint64 kMaxPictureBytes = 512LL * 1024 * 1024;

struct PictureRequest {
    PictureRequest(QString path, QSize viewSize)
        : path(std::move(path))
        , viewSize(viewSize) {}

    QString path;
    // The device pixels of the area the picture is shown in. The decode keeps enough pixels
    // for it; an empty size asks for the whole picture.
    QSize viewSize;
    // When set (a finer decode of a picture already held), a file whose size or time differ
    // from these is not decoded: it holds another picture now.
    qint64 unchangedSize = -1;
    QDateTime unchangedModified;
};

struct DecodedPicture {
    // Missing: no such file, or a folder. Changed: not as the request's unchanged fields say.
    enum class Outcome { Shown, Missing, Changed, Failed };
    Outcome outcome = Outcome::Missing;
    TPicture picture; // when shown
    // The picture scaled smoothly to where it is drawn in viewSize (StretchRatioRect).
    QImage fitted;
    QString error; // when failed: what the user is told
};

// Tests the file and decodes it. Blocks for the whole decode (a 4000 x 3000 JPEG: tens of
// milliseconds for a preview, over 100 ms whole), and for ever on a mount that stopped
// answering; run it on a worker thread. Thread-safe, never throws: a file that has gone is
// Missing, one that is no regular file (a pipe, a device) or any other failure is Failed with
// a message.
DecodedPicture DecodePicture(const PictureRequest& request);
