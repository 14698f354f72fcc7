// Times the status line of a pane the way a user meets it in a big folder: the real main
// window (offscreen) shows the folder in pane 1, then Ctrl+A selects all and Tab leaves the
// list; with all selected again, a ctrl-click takes one item out and a click selects it alone
// (posted key and mouse events). A 5 ms timer on the user-interface thread records its
// largest gap: the longest time the window could not answer. The reference is the pass a
// status line makes when it asks the file system again: one stat per selected file, by its
// full path.
//
//   status_bench make FOLDER COUNT    makes COUNT entries (files of mixed sizes, a folder in
//                                     every thousand)
//   status_bench run FOLDER ROUNDS [STYLE...]
//                                     prints the stalls in each view style (0 large icons,
//                                     1 small icons, 2 list, 3 details; default 0 and 3);
//                                     the last line is
//                                     "status COUNT: ours X s, per-file stat Y s, ratio R"
//   VIEWER=1                          the same with the picture preview on

#include "../support/BenchSupport.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int make(const QByteArray& folder, long count) {
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::perror(folder.constData());
        return 1;
    }
    char name[64];
    for (long i = 0; i < count; ++i) {
        if (i % 1000 == 999) {
            std::snprintf(name, sizeof name, "Folder %07ld", i);
            if (::mkdirat(dirFd, name, 0755) != 0) {
                std::perror(name);
                return 1;
            }
            continue;
        }
        std::snprintf(name, sizeof name, "%s_%07ld.dat", (i % 3) ? "IMG" : "report", i);
        const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // Sizes without data blocks: the status line reads sizes, not contents.
        if (fd < 0 || ::ftruncate(fd, (i * 7919) % 100000 + 1) != 0) {
            std::perror(name);
            return 1;
        }
        ::close(fd);
    }
    ::close(dirFd);
    return 0;
}

// Runs the event loop until done() holds and then for a quiet half second more (so that
// what the event queued runs inside the probe's watch); false after a minute.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer quiet;
    bool reached = false;
    while (waited.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        if (!reached && done()) {
            reached = true;
            quiet.start();
        }
        if (reached && quiet.elapsed() >= 500)
            return true;
    }
    return false;
}

// A key typed as the keyboard does: pressed where the focus is, released where it is then.
void postKey(int key, Qt::KeyboardModifiers modifiers) {
    QCoreApplication::postEvent(QApplication::focusWidget(),
                                new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QTimer::singleShot(0, [key, modifiers] {
        QCoreApplication::postEvent(QApplication::focusWidget(),
                                    new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    });
}

// A left click on the item at row of the list's view, as the mouse gives it.
void postClick(TPTShellList* list, int row, Qt::KeyboardModifiers modifiers) {
    QAbstractItemView* view = list->currentView();
    const QPoint at = view->visualRect(list->model()->index(row, 0)).center();
    const QPoint global = view->viewport()->mapToGlobal(at);
    QCoreApplication::postEvent(view->viewport(),
                                new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                Qt::LeftButton, Qt::LeftButton, modifiers));
    QCoreApplication::postEvent(view->viewport(),
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                Qt::LeftButton, Qt::NoButton, modifiers));
}

// One stat per file of the list, by its full path: what a status line costs that asks the
// file system for each selected file's size.
double statPass(const TPTShellList& list) {
    std::vector<QByteArray> paths;
    for (int i = 0; i < list.count(); ++i) {
        const ShellItemData item = list.ItemData(i);
        if (!item.folder)
            paths.push_back(item.location.path());
    }
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QByteArray& path : paths) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            bytes += st.st_size;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (bytes <= 0)
        std::fprintf(stderr, "the files hold no bytes\n");
    return seconds;
}

int run(const QByteArray& folder, int rounds, const std::vector<int>& styles) {
    TFormMain form;
    form.FormCreate({QStringLiteral("dyrafold")});
    form.resize(1000, 800);
    form.show();
    form.activateWindow();
    // VIEWER=1: with the picture preview on, as a click and a key also ask it for the selection.
    if (qEnvironmentVariableIntValue("VIEWER") == 1)
        form.findChild<QCheckBox*>(QStringLiteral("CheckViewer"))->setChecked(true);
    TFolderPane* pane = form.pane1();
    TPTShellList* list = pane->list;
    const QString objects = pane->objectsLabel->text();
    const auto shows = [pane](const QString& text) {
        return pane->objectsLabel->text() == text;
    };

    StallProbe probe;
    QElapsedTimer loadClock;
    loadClock.start();
    probe.start();
    pane->tree->OpenLocation(ShellLocation::fileSystem(folder));
    const bool loaded = runUntil([&] {
        return list->folder().path() == folder && !list->model()->isFilling() &&
               pane->objectsLabel->text().endsWith(QLatin1String(" Object(s)"));
    });
    const double loadStall = probe.stop();
    if (!loaded) {
        std::fprintf(stderr, "the folder did not show\n");
        return 1;
    }
    const int rows = list->count();
    const QString all = QStringLiteral("%1 Object(s)").arg(rows);
    const QString selected = QStringLiteral("%1 Object(s) selected").arg(rows);
    const QString oneLess = QStringLiteral("%1 Object(s) selected").arg(rows - 1);
    if (!shows(all)) {
        std::fprintf(stderr, "the status line reads \"%s\"\n", qPrintable(objects));
        return 1;
    }
    std::printf("%d entries: load %.2f s, its longest stall %.3f s\n", rows,
                loadClock.elapsed() / 1e3, loadStall);

    static const char* const styleNames[] = {"large icons", "small icons", "list", "details"};
    double worst = 0;
    for (const int style : styles) {
        switch (style) {
        case 0:
            form.LargeIcons1Click();
            break;
        case 1:
            form.SmallIcons1Click();
            break;
        case 2:
            form.List1Click();
            break;
        default:
            form.Details1Click();
            break;
        }
        std::vector<double> selectAll, leave, ctrlClick, click;
        // The longest stall from posting a gesture until the status line reads wanted.
        const auto stallOf = [&](const char* what, const std::function<void()>& gesture,
                                 const QString& wanted, std::vector<double>* stalls) {
            probe.start();
            gesture();
            if (!runUntil([&] { return shows(wanted); })) {
                std::fprintf(stderr, "%s: the status line reads \"%s\"\n", what,
                             qPrintable(pane->objectsLabel->text()));
                return false;
            }
            stalls->push_back(probe.stop());
            return true;
        };
        const auto key = [](int key, Qt::KeyboardModifiers modifiers) {
            return [key, modifiers] {
                postKey(key, modifiers);
            };
        };
        const auto clickRow1 = [list](Qt::KeyboardModifiers modifiers) {
            return [list, modifiers] {
                postClick(list, 1, modifiers);
            };
        };
        std::vector<double> unmeasured;
        for (int round = 0; round < rounds; ++round) {
            list->currentView()->setFocus();
            list->selectionModel()->clearSelection();
            // Then back in the list with everything selected: one item taken out, then that
            // one alone.
            if (!stallOf("select all", key(Qt::Key_A, Qt::ControlModifier), selected, &selectAll) ||
                !stallOf("leaving the list", key(Qt::Key_Tab, Qt::NoModifier), all, &leave) ||
                list->currentView()->hasFocus() ||
                !stallOf(
                    "select all again",
                    [&] {
                        list->currentView()->setFocus();
                        postKey(Qt::Key_A, Qt::ControlModifier);
                    },
                    selected, &unmeasured) ||
                !stallOf("ctrl-click", clickRow1(Qt::ControlModifier), oneLess, &ctrlClick) ||
                !stallOf("click", clickRow1(Qt::NoModifier), QStringLiteral("1 Object(s) selected"),
                         &click))
                return 1;
        }
        const auto longest = [](const std::vector<double>& stalls) {
            return *std::max_element(stalls.begin(), stalls.end());
        };
        worst = std::max({worst, longest(selectAll), longest(leave)});
        std::printf("%d entries, %s, %d rounds, longest stalls: select all %.3f s, leaving the "
                    "list %.3f s; then ctrl-click %.3f s, click %.3f s\n",
                    rows, styleNames[style], rounds, longest(selectAll), longest(leave),
                    longest(ctrlClick), longest(click));
    }
    const double reference = Median({statPass(*list), statPass(*list), statPass(*list)});
    std::printf("status %d: ours %.3f s, per-file stat %.3f s, ratio %.3f\n", rows, worst,
                reference, worst / reference);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "make")
        return make(argv[2], std::atol(argv[3]));
    if (argc < 4 || std::string_view(argv[1]) != "run") {
        std::fprintf(stderr, "usage: %s make FOLDER COUNT | run FOLDER ROUNDS [STYLE...]\n",
                     argv[0]);
        return 2;
    }
    // The settings of this run go to a home of its own, never the user's.
    QTemporaryDir home;
    for (const char* sub : {"home", "config", "data", "cache", "state"})
        QDir(home.path()).mkpath(QLatin1String(sub));
    qputenv("HOME", QFile::encodeName(home.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    const QString runtime = home.filePath("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    std::vector<int> styles;
    for (int i = 4; i < argc; ++i)
        styles.push_back(std::clamp(std::atoi(argv[i]), 0, 3));
    if (styles.empty())
        styles = {0, 3};
    return run(QFile::encodeName(QDir(QFile::decodeName(argv[2])).absolutePath()),
               std::atoi(argv[3]), styles);
}
