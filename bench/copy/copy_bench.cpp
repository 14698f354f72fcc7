// Runs the file-operation engine without windows, for the copy benchmark (run.sh).
//   copy_bench --make-data <folder> <files> <large MiB>   writes the benchmark's data
//   copy_bench <source>... <target folder>                 copies the sources into the target

#include "platform/fileops/FileOperationEngine.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any question means something is wrong with the benchmark's data: say so and stop.
class NoQuestions : public FileOperationQuestions {
public:
    // Nobody is there to answer, so each question prints its cause to stderr and returns Cancel;
    // main then judges the run by the engine's result.
    ConflictAnswer askConflict(const ConflictQuestion& question) override {
        std::fprintf(stderr, "conflict: %s\n", question.existing.path.constData());
        return {ConflictAnswer::Cancel, false};
    }
    ErrorAnswer askError(const ErrorQuestion& question) override {
        std::fprintf(stderr, "error: %s %s: %s\n", qPrintable(question.action),
                     question.path.constData(), qPrintable(question.systemText));
        return ErrorAnswer::Cancel;
    }
    CannotTrashAnswer askCannotTrash(const CannotTrashQuestion&) override {
        return {CannotTrashAnswer::Cancel, false};
    }
};

// Returns false when the open, a write or the close fails. An existing file is truncated first,
// and size 0 leaves an empty file.
bool writeFile(const QByteArray& path, qint64 size, std::mt19937_64& random) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Static, so this 1 MiB block stays off the stack and keeps its bytes between calls.
    static char buffer[1 << 20];
    bool ok = true;
    for (qint64 left = size; left > 0 && ok;) {
        const qint64 chunk = qMin<qint64>(left, sizeof buffer);
        // Fills whole 8-byte words only. A chunk of 1030 bytes gets 128 words (1024 bytes), and
        // its last 6 bytes are whatever the buffer held before.
        for (qint64 i = 0; i + 8 <= chunk; i += 8) {
            const std::uint64_t bits = random();
            std::memcpy(buffer + i, &bits, 8);
        }
        // A short write counts as a failure and ends the loop; it is not resumed.
        ok = ::write(fd, buffer, size_t(chunk)) == chunk;
        left -= chunk;
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}

// <folder>/tree: 10 folders of 10 subfolders, the files spread over them, 1 to 16 KiB each;
// <folder>/large.bin.
int makeData(const QByteArray& folder, int files, qint64 largeMiB) {
    // The fixed seed gives the same sizes and contents for the same arguments.
    std::mt19937_64 random(42);
    const QByteArray tree = folder + "/tree";
    // Fails if the tree already exists, so the data needs a folder that exists but has no tree
    // yet.
    if (::mkdir(tree.constData(), 0755) != 0)
        return 1;
    for (int i = 0; i < files; ++i) {
        // File 237 goes to dir7/sub3. From file 100 on the folders exist already and mkdir's
        // failure is harmless.
        const QByteArray top = tree + "/dir" + QByteArray::number(i % 10);
        const QByteArray sub = top + "/sub" + QByteArray::number((i / 10) % 10);
        ::mkdir(top.constData(), 0755);
        ::mkdir(sub.constData(), 0755);
        // The remainder is 0 to 15360, so sizes run from 1024 to 16384 bytes inclusive.
        const qint64 size = 1024 + qint64(random() % (15 * 1024 + 1));
        if (!writeFile(sub + "/file" + QByteArray::number(i) + ".dat", size, random))
            return 1;
    }
    return writeFile(folder + "/large.bin", largeMiB << 20, random) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--make-data") == 0)
        return makeData(argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <source>... <target folder>\n", argv[0]);
        return 2;
    }
    FileOperationRequest request;
    request.kind = FileOperationKind::Copy;
    // Stops before the last argument, which is the target.
    for (int i = 1; i < argc - 1; ++i)
        request.sources.append(QByteArray(argv[i]));
    request.targetFolder = argv[argc - 1];
    NoQuestions questions;
    FileOperationEngine engine(questions);
    const FileOperationResult result = engine.run(request);
    if (!result.succeeded()) {
        std::fprintf(stderr, "copy failed: %lld done, %lld failed\n",
                     static_cast<long long>(result.done.size()),
                     static_cast<long long>(result.failed.size()));
        return 1;
    }
    return 0;
}
