// Runs one copy, move or delete of the file-operation engine in a process of its own, for the
// fault tests: it can die by SIGKILL at a chosen point, write under a file-size limit, or run
// as nobody.
//   fileops_fault_child [options] copy|move|delete <target folder or -> <source>...
//     --kill-at-bytes N      SIGKILL itself once N bytes are copied
//     --kill-at-items N      SIGKILL itself once N items are done
//     --kill-on-conflict     SIGKILL itself when a conflict question comes
//     --hang-on-conflict     print "waiting" and sleep until killed when one comes
//     --file-size-limit N    RLIMIT_FSIZE of N bytes, SIGXFSZ ignored
//     --as-nobody            drop to the user and group nobody first (root only)
//     --conflict ANSWER      skip (default), replace or keepboth, for all
// Every error question is answered Skip and printed as "error\t<path>\t<system text>"; the
// last line is "result\tdone N\tfailed N\tskipped N\tcancelled N".

#include "platform/fileops/FileOperationEngine.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Options {
    long long killAtBytes = -1;
    long long killAtItems = -1;
    bool killOnConflict = false;
    bool hangOnConflict = false;
    ConflictAnswer::Action conflict = ConflictAnswer::Skip;
};

class ChildQuestions : public FileOperationQuestions {
public:
    explicit ChildQuestions(const Options& options)
        : options_(options) {}
    ConflictAnswer askConflict(const ConflictQuestion&) override {
        if (options_.killOnConflict)
            ::raise(SIGKILL);
        if (options_.hangOnConflict) {
            std::printf("waiting\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        return {options_.conflict, true};
    }
    ErrorAnswer askError(const ErrorQuestion& question) override {
        std::printf("error\t%s\t%s\n", question.path.constData(),
                    question.systemText.toLocal8Bit().constData());
        std::fflush(stdout);
        return ErrorAnswer::Skip;
    }
    CannotTrashAnswer askCannotTrash(const CannotTrashQuestion&) override {
        return {CannotTrashAnswer::Cancel, false};
    }

private:
    const Options& options_;
};

bool dropToNobody() {
    constexpr uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (!std::strcmp(option, "--kill-at-bytes")) {
            options.killAtBytes = std::atoll(value);
            ++i;
        } else if (!std::strcmp(option, "--kill-at-items")) {
            options.killAtItems = std::atoll(value);
            ++i;
        } else if (!std::strcmp(option, "--kill-on-conflict")) {
            options.killOnConflict = true;
        } else if (!std::strcmp(option, "--hang-on-conflict")) {
            options.hangOnConflict = true;
        } else if (!std::strcmp(option, "--file-size-limit")) {
            const rlim_t limit = rlim_t(std::atoll(value));
            const struct rlimit rl { limit, limit };
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return 3;
            ++i;
        } else if (!std::strcmp(option, "--as-nobody")) {
            if (!dropToNobody())
                return 3;
        } else if (!std::strcmp(option, "--conflict")) {
            options.conflict = !std::strcmp(value, "replace")    ? ConflictAnswer::Replace
                               : !std::strcmp(value, "keepboth") ? ConflictAnswer::KeepBoth
                                                                 : ConflictAnswer::Skip;
            ++i;
        } else {
            return 2;
        }
    }
    if (argc - i < 3)
        return 2;
    FileOperationRequest request;
    const QByteArray kind = argv[i];
    request.kind = kind == "move"     ? FileOperationKind::Move
                   : kind == "delete" ? FileOperationKind::Delete
                                      : FileOperationKind::Copy;
    request.targetFolder = argv[i + 1];
    for (int s = i + 2; s < argc; ++s)
        request.sources.append(QByteArray(argv[s]));

    ChildQuestions questions(options);
    FileOperationEngine engine(questions);
    engine.setProgressHandler([&](const FileOperationProgress& progress) {
        if (progress.counting)
            return;
        if ((options.killAtBytes >= 0 && progress.bytesDone >= options.killAtBytes) ||
            (options.killAtItems >= 0 && progress.itemsDone >= options.killAtItems))
            ::raise(SIGKILL);
    });
    const FileOperationResult result = engine.run(request);
    std::printf("result\tdone %lld\tfailed %lld\tskipped %lld\tcancelled %d\n",
                static_cast<long long>(result.done.size()),
                static_cast<long long>(result.failed.size()),
                static_cast<long long>(result.skipped.size()), result.cancelled ? 1 : 0);
    return 0;
}
