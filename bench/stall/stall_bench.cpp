// How long the user-interface thread stalls while a shown list loads a big folder and while
// another program fills a shown folder, measured by an event-loop probe (the longest gap of a
// 5 ms timer) on real lists (TPTShellList, offscreen); and how soon the first screen of rows
// of the big folder is painted.
//
//   stall_bench create FOLDER COUNT [PREFIX]   makes COUNT entries in FOLDER
//   stall_bench run BIG COUNT EMPTY CREATED    loads BIG (COUNT entries) in the details and the
//                                              large-icon style, then shows EMPTY while a child
//                                              process makes CREATED files in it

#include "../support/BenchSupport.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <cstdlib>
#include <string_view>

namespace {

// Runs the event loop for ms milliseconds.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes when the view first paints with at least `wanted` rows in its model.
class FirstScreen : public QObject {
public:
    FirstScreen(QAbstractItemView* view, int wanted)
        : view_(view)
        , wanted_(wanted) {
        view->viewport()->installEventFilter(this);
        clock_.start();
    }
    double seconds() const { return seconds_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && seconds_ < 0 && view_->model()->rowCount() >= wanted_)
            seconds_ = clock_.nsecsElapsed() / 1e9;
        return false;
    }

private:
    QAbstractItemView* view_;
    int wanted_;
    QElapsedTimer clock_;
    double seconds_ = -1;
};

struct LoadFigures {
    double stall = 0;
    double firstScreen = 0;
    double filled = 0;
};

LoadFigures load(const QByteArray& folder, int count, int style) {
    TPTShellList list;
    list.setViewStyle(style);
    list.resize(800, 600);
    list.show();
    settle(50);
    StallProbe probe;
    QEventLoop loop;
    QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, &QEventLoop::quit);
    probe.start();
    FirstScreen first(list.currentView(), qMin(count, 200));
    QElapsedTimer clock;
    clock.start();
    list.setFolder(ShellLocation::fileSystem(folder));
    loop.exec();
    LoadFigures figures;
    figures.filled = clock.nsecsElapsed() / 1e9;
    settle(500); // the views lay themselves out after the last rows
    figures.stall = probe.stop();
    figures.firstScreen = first.seconds();
    if (list.count() != count) {
        std::fprintf(stderr, "the list shows %d rows, the folder has %d entries\n", list.count(),
                     count);
        std::exit(1);
    }
    return figures;
}

double burst(const QByteArray& self, const QByteArray& folder, int created) {
    TPTShellList list;
    list.setViewStyle(3);
    list.resize(800, 600);
    list.show();
    {
        QEventLoop loop;
        QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, &QEventLoop::quit);
        list.setFolder(ShellLocation::fileSystem(folder));
        loop.exec();
    }
    settle(50);
    StallProbe probe;
    probe.start();
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QString::fromLocal8Bit(self),
                {"create", QString::fromLocal8Bit(folder), QString::number(created), "new "});
    QElapsedTimer clock;
    clock.start();
    if (!maker.waitForStarted()) {
        std::fprintf(stderr, "cannot start the maker of files\n");
        std::exit(1);
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (maker.state() == QProcess::NotRunning && list.count() == created &&
            !list.model()->isFilling())
            loop.quit();
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "the list shows %d rows of %d after two minutes\n", list.count(),
                         created);
            std::exit(1);
        }
    });
    check.start(20);
    loop.exec();
    const double shown = clock.nsecsElapsed() / 1e9;
    settle(500);
    const double stall = probe.stop();
    std::printf("burst: %d files made and shown in %.3f s\n", created, shown);
    return stall;
}

int run(const QByteArray& self, const QByteArray& big, int count, const QByteArray& empty,
        int created) {
    load(big, count, 3); // warms the caches
    double stall = 0, firstScreen = 0;
    for (int style : {3, 0}) {
        const LoadFigures f = load(big, count, style);
        std::printf("load %d, %s: longest stall %.3f s, first screen %.3f s, all rows %.3f s\n",
                    count, style == 3 ? "details" : "large icons", f.stall, f.firstScreen,
                    f.filled);
        stall = qMax(stall, f.stall);
        firstScreen = qMax(firstScreen, f.firstScreen);
    }
    const double burstStall = burst(self, empty, created);
    std::printf("burst %d: longest stall %.3f s\n", created, burstStall);
    std::printf("first screen: ours %.3f s, goal 0.100 s, ratio %.2f\n", firstScreen,
                firstScreen / 0.1);
    stall = qMax(stall, burstStall);
    std::printf("stall: ours %.3f s, goal 0.050 s, ratio %.2f\n", stall, stall / 0.05);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "create")
        return MakeBigFolder(argv[2], std::atol(argv[3]), argc > 4 ? argv[4] : "");
    if (argc < 6 || std::string_view(argv[1]) != "run") {
        std::fprintf(stderr, "usage: %s create FOLDER COUNT [PREFIX] | run BIG COUNT EMPTY N\n",
                     argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    return run(QCoreApplication::applicationFilePath().toLocal8Bit(), argv[2], std::atoi(argv[3]),
               argv[4], std::atoi(argv[5]));
}
