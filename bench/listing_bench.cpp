// Times a pane of the real main window going to a big folder: from the tree's OpenLocation
// until the pane's status line shows the folder's totals (the list's fill and the totals it
// triggers); against one stat per entry, `find -maxdepth 1 -printf '%f %s %T@ %m\n'`, which
// reads what the list shows, and `ls -l`, on the same folder in the same run, in turns. Also
// times the list alone and prints the memory it holds per entry.
//
//   listing_bench create FOLDER COUNT    makes COUNT files (mixed names and extensions)
//   listing_bench run FOLDER COUNT RUNS  prints the figures; the last lines are
//                                        "listing COUNT: ours X s, ls -l Y s, ratio R"
//                                        "listing: ours X s, find Y s, ratio R"

#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "panes/PaneTotals.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Heap bytes in use, the big blocks malloc maps on their own included.
size_t heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// One fill of a fresh list: from setFolder to OnFillComplete, in seconds.
double fillOnce(const QByteArray& folder, bool show, int* rows) {
    TPTShellList list;
    list.setViewStyle(3);
    list.resize(800, 600);
    if (show)
        list.show();
    QEventLoop loop;
    QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, [&] {
        if (!list.model()->isFilling())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    list.setFolder(ShellLocation::fileSystem(folder));
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *rows = list.count();
    return seconds;
}

// Seconds a command takes, its output thrown away.
double commandOnce(std::vector<const char*> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) !=
        0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

double lsOnce(const QByteArray& folder) {
    return commandOnce({"ls", "-l", folder.constData()});
}

double findOnce(const QByteArray& folder) {
    return commandOnce({"find", folder.constData(), "-maxdepth", "1", "-printf", "%f %s %T@ %m\n"});
}

// Pane 1 of the main window goes to folder; seconds until its status line shows the
// folder's count of objects.
double paneOnce(TFormMain& form, const QByteArray& folder, long count) {
    TFolderPane* pane = form.pane1();
    const QString wanted = ObjectCountText(count, false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pane->list->folder().path() == folder && pane->objectsLabel->text() == wanted &&
            !pane->list->model()->isFilling())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    pane->tree->OpenLocation(ShellLocation::fileSystem(folder));
    poll.start(1);
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

// Sends pane 1 somewhere small, so that the next paneOnce reads the big folder anew.
void paneAway(TFormMain& form, const QByteArray& elsewhere) {
    TFolderPane* pane = form.pane1();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pane->list->folder().path() == elsewhere && !pane->list->model()->isFilling())
            loop.quit();
    });
    pane->tree->OpenLocation(ShellLocation::fileSystem(elsewhere));
    poll.start(1);
    loop.exec();
    QTimer::singleShot(300, &loop, &QEventLoop::quit); // what the big folder left behind
    loop.exec();
}

int run(const QByteArray& folder, long count, int runs) {
    int rows = 0;
    TFormMain form;
    form.FormCreate({QStringLiteral("dyrafold")});
    form.resize(1000, 800);
    form.show();
    const QByteArray elsewhere = QFile::encodeName(QDir::homePath());
    // Warm the caches for every side, then measure in turns.
    paneOnce(form, folder, count);
    paneAway(form, elsewhere);
    fillOnce(folder, true, &rows);
    lsOnce(folder);
    findOnce(folder);
    std::vector<double> ours, list, ls, find;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(paneOnce(form, folder, count));
        paneAway(form, elsewhere);
        list.push_back(fillOnce(folder, true, &rows));
        find.push_back(findOnce(folder));
        ls.push_back(lsOnce(folder));
    }
    if (rows != count) {
        std::fprintf(stderr, "the list shows %d rows, the folder has %ld entries\n", rows, count);
        return 1;
    }

    // Memory the list keeps for its rows, measured on a list that is not shown (the views'
    // own layout data comes on top when it is).
    const size_t before = heapInUse();
    {
        TPTShellList list;
        QEventLoop loop;
        QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, [&] {
            if (!list.model()->isFilling())
                loop.quit();
        });
        list.setFolder(ShellLocation::fileSystem(folder));
        loop.exec();
        const size_t held = heapInUse() - before;
        std::printf("memory: %.1f bytes per entry (%.1f MB for %d entries)\n", double(held) / rows,
                    held / 1e6, rows);
        list.show();
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec(); // the view lays itself out
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        const size_t shownHeld = heapInUse() - before;
        std::printf("memory with the details view laid out: %.1f bytes per entry\n",
                    double(shownHeld) / rows);
    }
    const auto minimum = [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    };
    const double x = Median(ours), y = Median(find), z = Median(ls);
    std::printf("runs: %d; medians (min): pane %.3f s (%.3f), list alone %.3f s (%.3f), find "
                "%.3f s (%.3f), ls -l %.3f s (%.3f)\n",
                runs, x, minimum(ours), Median(list), minimum(list), y, minimum(find), z,
                minimum(ls));
    std::printf("listing %ld: ours %.3f s, ls -l %.3f s, ratio %.2f\n", count, x, z, x / z);
    std::printf("listing: ours %.3f s, find %.3f s, ratio %.2f\n", x, y, x / y);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "create")
        return MakeBigFolder(argv[2], std::atol(argv[3]));
    if (argc < 5 || std::string_view(argv[1]) != "run") {
        std::fprintf(stderr, "usage: %s create FOLDER COUNT | run FOLDER COUNT RUNS\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window keeps its settings under a home of its own, never the real one.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + '/' + name));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        QDir().mkpath(home.path() + '/' + name);
    TApplication app(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    return run(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
}
