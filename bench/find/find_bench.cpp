// Runs the find window's search and the properties window's count without windows, for the
// find benchmark (run.sh).
//   find_bench make <folder> <folders> <files per folder>   writes the benchmark's tree
//   find_bench names <folder> <masks>                       prints how many names match
//   find_bench text <folder> <text>                         prints how many files hold text
//   find_bench count <folder>                               prints files, folders and bytes

#include "platform/shell/find/FileSearch.h"
#include "platform/shell/properties/TreeTotals.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

// Folders of files of a few kilobytes each; every tenth file holds the word "needle".
int make(const QByteArray& root, int folders, int files) {
    const QByteArray filler = QByteArray("lorem ipsum dolor sit amet ").repeated(150);
    for (int d = 0; d < folders; ++d) {
        const QByteArray folder =
            root + "/d" + QByteArray::number(d / 10) + "/" + QByteArray::number(d);
        ::mkdir((root + "/d" + QByteArray::number(d / 10)).constData(), 0755);
        if (::mkdir(folder.constData(), 0755) != 0)
            return 1;
        for (int f = 0; f < files; ++f) {
            const char* suffix = f % 3 == 0 ? ".txt" : f % 3 == 1 ? ".cpp" : ".h";
            const QByteArray name = folder + "/file" + QByteArray::number(f) + suffix;
            if (!writeFile(name, filler + (f % 10 == 0 ? "needle" : "") + filler))
                return 1;
        }
    }
    return 0;
}

long search(const FindCriteria& criteria) {
    std::atomic<bool> stop{false};
    SearchProgress progress;
    SearchFiles(
        criteria, stop, [](QList<FoundItem>&&, const SearchProgress&) {}, progress);
    return long(progress.found);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "make"))
        return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 4 && !std::strcmp(argv[1], "names")) {
        FindCriteria criteria;
        criteria.folder = argv[2];
        criteria.masks = QString::fromUtf8(argv[3]);
        std::printf("%ld\n", search(criteria));
        return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "text")) {
        FindCriteria criteria;
        criteria.folder = argv[2];
        criteria.text = argv[3];
        criteria.matchCase = true;
        std::printf("%ld\n", search(criteria));
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "count")) {
        std::atomic<bool> stop{false};
        TreeTotals totals;
        CountTrees({QByteArray(argv[2])}, stop, {}, totals);
        std::printf("%lld %lld %lld\n", totals.files, totals.folders, totals.bytes);
        return 0;
    }
    std::fprintf(stderr, "usage: see the top of find_bench.cpp\n");
    return 2;
}
