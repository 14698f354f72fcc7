// A held arrow key through a folder of large JPEGs with the preview on, through the real main
// window: the CPU the whole process spends from the first key press until the preview shows
// the last picture and the decodes have ended, beside the same key presses with the preview
// off, one decode of the last picture (all that showing where the keys stop needs) and one
// decode of every picture passed over (what a preview that decodes each one spends).
// Usage: arrowing_bench <folder of pictures only> <milliseconds between key presses>
// Run it with a HOME and XDG folders of its own and QT_QPA_PLATFORM=offscreen (run.sh does).

#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/imaging/PictureDecoder.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/widgets/TPMultiMedia.h"
#include "preview/PreviewPanel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How many files of the folder were opened since the last call.
class OpenCount {
public:
    explicit OpenCount(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenCount() { ::close(fd_); }
    int take() {
        int opens = 0;
        alignas(inotify_event) char buffer[16384];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += event->len > 0 ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return opens;
    }

private:
    int fd_;
};

// Waits until done() holds; a bench that never gets there says what it waited for and ends.
template <typename Done> void waitFor(Done done, const char* what) {
    if (!QTest::qWaitFor(done, 120000)) {
        std::fprintf(stderr, "arrowing_bench: %s never came\n", what);
        std::exit(1);
    }
}

struct Run {
    double cpu = 0;
    int opens = 0;
    qint64 lastKeyToPicture = 0; // ms
};

class Bench {
public:
    Bench(const QString& folder, int interval)
        : folder_(folder)
        , interval_(interval)
        , opens_(folder) {}

    bool open() {
        form_.FormCreate({"dyrafold"});
        form_.show();
        list()->setViewStyle(3); // the details: a key press moves by one item
        form_.pane1()->tree->OpenLocation(ShellLocation::fileSystem(QFile::encodeName(folder_)));
        return QTest::qWaitFor(
            [&] {
                return list()->folder().path() == QFile::encodeName(folder_) &&
                       !list()->model()->isFilling() && list()->count() > 1;
            },
            120000);
    }
    int count() const { return list()->count(); }
    QString path(int row) const {
        return folder_ + QLatin1Char('/') + QString::fromUtf8(list()->ItemData(row).name);
    }

    // From the first picture to the last by key presses.
    Run arrow(bool preview) {
        viewer()->setChecked(preview);
        click(0);
        if (preview)
            waitShown(0);
        QTest::qWait(1000);
        opens_.take();

        Run run;
        const double start = cpuSeconds();
        QAbstractItemView* keys = list()->currentView();
        QTimer repeat;
        int pressed = 0;
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            QTest::keyClick(keys, Qt::Key_Down);
            if (++pressed == count() - 1)
                repeat.stop();
        });
        repeat.start(interval_);
        waitFor([&] { return !repeat.isActive(); }, "the last key press");
        QElapsedTimer sinceLastKey;
        sinceLastKey.start();
        if (preview) {
            waitShown(count() - 1);
            run.lastKeyToPicture = sinceLastKey.elapsed();
        }
        QTest::qWait(500); // a decode whose result was dropped may still be running
        run.cpu = cpuSeconds() - start;
        run.opens = opens_.take();
        return run;
    }

    // Milliseconds from a click after a pause to its picture.
    qint64 clickToPicture(int row) {
        QTest::qWait(1000);
        QElapsedTimer timer;
        timer.start();
        click(row);
        waitShown(row);
        return timer.elapsed();
    }

    PictureRequest request(int row) const {
        const TPMultiMedia* view = form_.preview()->preview();
        return {path(row),
                (QSizeF(view->contentsRect().size()) * view->devicePixelRatioF()).toSize()};
    }

private:
    TPTShellList* list() const { return form_.pane1()->list; }
    QCheckBox* viewer() { return form_.findChild<QCheckBox*>(QStringLiteral("CheckViewer")); }
    void click(int row) {
        list()->selectionModel()->setCurrentIndex(list()->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect);
        form_.PTShellList1Click();
    }
    void waitShown(int row) {
        const TPMultiMedia* view = form_.preview()->preview();
        waitFor([&] { return view->Picture().sourcePath() == path(row) && !view->isLoading(); },
                "the picture");
    }

    QString folder_;
    int interval_;
    OpenCount opens_;
    TFormMain form_;
};

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: arrowing_bench <folder> <milliseconds between keys>\n");
        return 2;
    }
    Bench bench(arguments[1], arguments[2].toInt());
    if (!bench.open()) {
        std::fprintf(stderr, "arrowing_bench: the folder did not show\n");
        return 1;
    }
    const int pictures = bench.count();
    const Run off = bench.arrow(false);
    const Run on = bench.arrow(true);
    const qint64 click = bench.clickToPicture(pictures / 2);

    // The decode the view's worker makes, on this thread, for the preview's size.
    auto decodeCpu = [&](int row, double* wall = nullptr) {
        QElapsedTimer timer;
        timer.start();
        const double start = cpuSeconds();
        const DecodedPicture picture = DecodePicture(bench.request(row));
        if (picture.outcome != DecodedPicture::Outcome::Shown)
            std::fprintf(stderr, "arrowing_bench: %s\n", qPrintable(picture.error));
        if (wall)
            *wall = timer.nsecsElapsed() / 1e9;
        return cpuSeconds() - start;
    };
    std::vector<double> lastOnce;
    double lastWall = 0;
    for (int i = 0; i < 5; ++i)
        lastOnce.push_back(decodeCpu(pictures - 1, &lastWall));
    std::sort(lastOnce.begin(), lastOnce.end());
    const double last = lastOnce[lastOnce.size() / 2];
    double every = 0;
    for (int row = 1; row < pictures; ++row)
        every += decodeCpu(row);

    const int passed = pictures - 1;
    std::printf("preview-arrowing: %d pictures, Down pressed every %s ms in the details list\n",
                pictures, qPrintable(arguments[2]));
    std::printf("preview-arrowing: preview off, the key presses alone: %.3f s CPU\n", off.cpu);
    std::printf("preview-arrowing: every picture passed over decoded once (%d decodes): %.3f s "
                "CPU, %.3f s with the key presses\n",
                passed, every, every + off.cpu);
    std::printf("preview-arrowing: preview on: %.3f s CPU, %d of %d pictures opened; the picture "
                "of the last key press shown %lld ms after it\n",
                on.cpu, on.opens, passed, static_cast<long long>(on.lastKeyToPicture));
    std::printf("preview-arrowing: a click after a pause shows its picture in %lld ms, its decode "
                "alone takes %.0f ms\n",
                static_cast<long long>(click), lastWall * 1000);
    const double ours = on.cpu - off.cpu;
    std::printf("preview-arrowing: ours %.3f s, last picture decoded once %.3f s, ratio %.2f\n",
                ours, last, ours / last);
    return 0;
}
