// What Paste's read of another program's clipboard costs the user-interface thread: ours
// (ShellClipboard::offer, over a connection of its own with a deadline) against Qt's own read
// of the same formats, which the lists used to make on every change of the clipboard.
// Usage: clipboard_bench <runs>   under xcb, with another program holding CLIPBOARD
// Prints "<ours median s> <Qt median s> <ours found files: 0 or 1> <Qt found files>".

#include "platform/shell/verbs/ClipboardPayload.h"
#include "platform/shell/verbs/ShellClipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double median(const std::function<void()>& read, int runs) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        read();
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "clipboard_bench: needs QT_QPA_PLATFORM=xcb and a DISPLAY\n");
        return 2;
    }
    ShellClipboard& ours = ShellClipboard::instance();
    // Whatever Qt has still to hear of the clipboard, before anything is timed.
    QTimer::singleShot(300, &application, &QCoreApplication::quit);
    QCoreApplication::exec();

    bool oursFound = false;
    bool qtFound = false;
    const double oursSeconds = median([&] { oursFound = ours.files().has_value(); }, runs);
    const double qtSeconds = median(
        [&] { qtFound = ReadFilesMimeData(QGuiApplication::clipboard()->mimeData()).has_value(); },
        runs);
    std::printf("%.4f %.4f %d %d\n", oursSeconds, qtSeconds, oursFound, qtFound);
    return 0;
}
