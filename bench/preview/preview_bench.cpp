// The preview's decode of one picture, as a process of its own to set beside djpeg and
// ImageMagick: reads the file with the same call and view size that the image view's worker
// makes, and writes the picture as it is drawn to an image file (its format by the name).
// Usage: preview_bench <picture> <view width> <view height> <output>
//        preview_bench --in-process <picture> <view width> <view height> <runs>
//          times the call alone inside one process and prints the median in seconds.

#include "platform/imaging/ImagePlugins.h"
#include "platform/imaging/PictureDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool decoded(const DecodedPicture& picture) {
    if (picture.outcome == DecodedPicture::Outcome::Shown && !picture.fitted.isNull())
        return true;
    std::fprintf(stderr, "preview_bench: %s\n", qPrintable(picture.error));
    return false;
}

int timeInProcess(const PictureRequest& request, int runs) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const DecodedPicture picture = DecodePicture(request);
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        if (!decoded(picture))
            return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.4f\n", seconds[seconds.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool inProcess = arguments.size() == 6 && arguments[1] == QLatin1String("--in-process");
    if (inProcess)
        arguments.removeAt(1);
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: preview_bench [--in-process] <picture> <width> <height> "
                             "<output | runs>\n");
        return 2;
    }
    InstallImagePlugins();
    const PictureRequest request{arguments[1], QSize(arguments[2].toInt(), arguments[3].toInt())};
    if (inProcess)
        return timeInProcess(request, std::max(1, arguments[4].toInt()));

    const DecodedPicture picture = DecodePicture(request);
    if (!decoded(picture))
        return 1;
    return picture.fitted.save(arguments[4]) ? 0 : 1;
}
