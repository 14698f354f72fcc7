// What one new file costs a list that shows a big folder: the time from its creation until
// the list's model has its row, and the CPU the process spends on it (the views' layout
// after it included), against a full fill of a fresh list with the same folder. Real lists
// (TPTShellList, details, offscreen).
//
//   watch_bench create FOLDER COUNT    makes COUNT entries in FOLDER
//   watch_bench run FOLDER COUNT RUNS  prints the figures of RUNS new files, medians

#include "../support/BenchSupport.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"

#include <QEventLoop>
#include <cstdlib>
#include <string_view>

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void showList(TPTShellList& list) {
    list.setViewStyle(3);
    list.resize(800, 600);
    list.show();
}

// One fill of a fresh list, in seconds of time and of CPU.
std::pair<double, double> fillOnce(const QByteArray& folder, int count) {
    TPTShellList list;
    showList(list);
    QEventLoop loop;
    QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, [&] {
        if (!list.model()->isFilling())
            loop.quit();
    });
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    list.setFolder(ShellLocation::fileSystem(folder));
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    settle(300); // the views lay the rows out
    if (list.count() != count) {
        std::fprintf(stderr, "the list shows %d rows, the folder has %d entries\n", list.count(),
                     count);
        std::exit(1);
    }
    return {seconds, CpuSeconds() - cpu};
}

int run(const QByteArray& folder, int count, int runs) {
    fillOnce(folder, count); // warms the caches
    std::vector<double> fillTimes, fillCpu;
    for (int i = 0; i < runs; ++i) {
        const auto [seconds, cpu] = fillOnce(folder, count);
        fillTimes.push_back(seconds);
        fillCpu.push_back(cpu);
    }

    TPTShellList list;
    showList(list);
    {
        QEventLoop loop;
        QObject::connect(&list, &TPTShellList::OnFillComplete, &loop, &QEventLoop::quit);
        list.setFolder(ShellLocation::fileSystem(folder));
        loop.exec();
    }
    settle(1000);
    FileListModel* model = list.model();
    std::vector<double> times, cpus;
    for (int i = 0; i < runs; ++i) {
        const QByteArray name = "watched new file " + QByteArray::number(i) + ".txt";
        const QByteArray path = folder + '/' + name;
        QEventLoop loop;
        const auto has = [&] {
            if (model->rowCount() == count + 1 && model->rowOfName(name) >= 0)
                loop.quit();
        };
        // Rows inserted are looked at alone: a search of all rows would cost more than the
        // change.
        const QMetaObject::Connection c1 =
            QObject::connect(model, &QAbstractItemModel::rowsInserted, &loop,
                             [&](const QModelIndex&, int first, int last) {
                                 for (int row = first; row <= last; ++row)
                                     if (model->rawName(row) == name)
                                         loop.quit();
                             });
        const QMetaObject::Connection c2 =
            QObject::connect(model, &QAbstractItemModel::layoutChanged, &loop, has);
        const QMetaObject::Connection c3 =
            QObject::connect(model, &QAbstractItemModel::modelReset, &loop, has);
        const double cpu = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            return 1;
        }
        ::close(fd);
        loop.exec();
        times.push_back(clock.nsecsElapsed() / 1e9);
        settle(300); // what follows the row: the views' layout
        cpus.push_back(CpuSeconds() - cpu);
        for (const QMetaObject::Connection& c : {c1, c2, c3})
            QObject::disconnect(c);
        ::unlink(path.constData());
        QEventLoop gone;
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &gone, &QEventLoop::quit);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &gone, &QEventLoop::quit);
        QObject::connect(model, &QAbstractItemModel::modelReset, &gone, &QEventLoop::quit);
        if (model->rowCount() != count)
            gone.exec();
        settle(1000);
    }
    const double t = Median(times), c = Median(cpus), ft = Median(fillTimes), fc = Median(fillCpu);
    std::printf("watch %d: one new file shown in %.4f s using %.4f s of CPU; a full fill takes "
                "%.3f s using %.3f s of CPU (medians of %d)\n",
                count, t, c, ft, fc, runs);
    std::printf("watch %d time: ours %.4f s, full fill %.3f s, ratio %.4f\n", count, t, ft, t / ft);
    std::printf("watch %d cpu: ours %.4f s, full fill %.3f s, ratio %.4f\n", count, c, fc, c / fc);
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
    TApplication app(argc, argv, QStringLiteral("Dyrafold"));
    InstallFallbackIconTheme();
    return run(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
}
