// Times the file list filling with a big folder, the way a pane does it: a TPTShellList reads
// the folder through its FolderLister and FileListModel until OnFillComplete; and `ls -l` on
// the same folder in the same run. Prints the memory the list holds per entry.
//
//   listing_bench create FOLDER COUNT    makes COUNT files (mixed names and extensions)
//   listing_bench run FOLDER COUNT RUNS  prints the figures; the last line is
//                                        "listing COUNT: ours X s, ls -l Y s, ratio R"

#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"

#include <QElapsedTimer>
#include <QEventLoop>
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Heap bytes in use, the big blocks malloc maps on their own included.
size_t heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int create(const QByteArray& folder, long count) {
    static const char* const extensions[] = {".txt", ".jpg",    ".png", ".cpp", ".h",
                                             ".pdf", ".tar.gz", "",     ".JPG", ".html"};
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::perror(folder.constData());
        return 1;
    }
    char name[64];
    for (long i = 0; i < count; ++i) {
        // Names of mixed case and length, as in a real folder of photos and documents.
        std::snprintf(name, sizeof name, "%s_%07ld%s", (i % 3) ? "IMG" : "report-final",
                      i * 7919 % count, extensions[i % 10]);
        if (i % 1000 == 999)
            std::snprintf(name, sizeof name, "Folder %07ld", i);
        const int fd = (i % 1000 == 999)
                           ? ::mkdirat(dirFd, name, 0755)
                           : ::openat(dirFd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name);
            return 1;
        }
        if (i % 1000 != 999)
            ::close(fd);
    }
    ::close(dirFd);
    return 0;
}

// One fill of a fresh list: from setFolder to OnFillComplete, in seconds.
double fillOnce(const QByteArray& folder, bool show, int* rows) {
    TPTShellList list;
    list.setViewStyle(3);
    list.resize(800, 600);
    if (show)
        list.show();
    QEventLoop loop;
    QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    list.setFolder(ShellLocation::fileSystem(folder));
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *rows = list.count();
    return seconds;
}

double lsOnce(const QByteArray& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("-l"),
                    const_cast<char*>(folder.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) {
        std::perror("ls");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

int run(const QByteArray& folder, long count, int runs) {
    int rows = 0;
    // Warm the caches for both sides, then measure in turns.
    fillOnce(folder, true, &rows);
    lsOnce(folder);
    std::vector<double> ours, ls, shown;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(fillOnce(folder, true, &rows));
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
        QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, &QEventLoop::quit);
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
    const double x = median(ours), y = median(ls);
    std::printf("runs: %d; ours median %.3f s (min %.3f), ls -l median %.3f s (min %.3f)\n", runs,
                x, *std::min_element(ours.begin(), ours.end()), y,
                *std::min_element(ls.begin(), ls.end()));
    std::printf("listing %ld: ours %.3f s, ls -l %.3f s, ratio %.2f\n", count, x, y, x / y);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "create")
        return create(argv[2], std::atol(argv[3]));
    if (argc < 5 || std::string_view(argv[1]) != "run") {
        std::fprintf(stderr, "usage: %s create FOLDER COUNT | run FOLDER COUNT RUNS\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    return run(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
}
