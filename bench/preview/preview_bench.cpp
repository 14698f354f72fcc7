// Times the image view's decode of one picture for a preview: the same call, with the same
// view size, that TPMultiMedia makes on its worker thread. Prints the median in seconds.
// Usage: preview_bench <picture> <view width> <view height> <runs>

#include "platform/imaging/ImagePlugins.h"
#include "platform/imaging/PictureDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: preview_bench <picture> <width> <height> <runs>\n");
        return 2;
    }
    InstallImagePlugins();
    const PictureRequest request{arguments[1], QSize(arguments[2].toInt(), arguments[3].toInt())};
    const int runs = std::max(1, arguments[4].toInt());

    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const DecodedPicture decoded = DecodePicture(request);
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        if (decoded.outcome != DecodedPicture::Outcome::Shown || decoded.fitted.isNull()) {
            std::fprintf(stderr, "preview_bench: %s\n", qPrintable(decoded.error));
            return 1;
        }
        if (i == 0)
            std::fprintf(stderr, "picture %dx%d, held %dx%d, drawn %dx%d\n",
                         decoded.picture.Width(), decoded.picture.Height(),
                         decoded.picture.pixels().width(), decoded.picture.pixels().height(),
                         decoded.fitted.width(), decoded.fitted.height());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.4f\n", seconds[seconds.size() / 2]);
    return 0;
}
