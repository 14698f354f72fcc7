/*
 * Brings about real faults through kernel features: small or read-only mounts, processes and
 * threads without root's rights, system calls failed by a filter, trees too deep for a path, and
 * files whose opens stall. The classes undo their effect in the destructor, while the user change
 * in RunAsNobody cannot be undone and therefore happens in the forked child that RunInChild
 * provides. Paths are passed as raw bytes to plain system calls, and StalledFile creates its file
 * with WriteRaw before it takes the lease.
 */
#include "FaultFixtures.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

QString NeedsRoot() {
    return ::geteuid() == 0 ? QString() : QStringLiteral("not root: needs root to mount");
}

TmpfsMount::TmpfsMount(const QByteArray& folder, qint64 bytes, const char* type)
    : folder_(folder) {
    ::mkdir(folder.constData(), 0755); // or there already
    // Only a tmpfs gets a size: 1048576 bytes give "size=1048576,mode=0755", any other type just
    // "mode=0755".
    const bool tmpfs = std::strcmp(type, "tmpfs") == 0;
    const QByteArray options =
        (tmpfs ? "size=" + QByteArray::number(bytes) + "," : QByteArray()) + "mode=0755";
    if (::mount(type, folder.constData(), type, MS_NOSUID | MS_NODEV, options.constData()) == 0)
        mounted_ = true;
    else
        problem_ =
            QStringLiteral("cannot mount a %1: %2")
                .arg(QString::fromLatin1(type), QString::fromLocal8Bit(std::strerror(errno)));
}

bool TmpfsMount::remountReadOnly() {
    return mounted_ && ::mount("tmpfs", folder_.constData(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

TmpfsMount::~TmpfsMount() {
    detach();
}

bool TmpfsMount::detach() {
    if (!mounted_)
        return false;
    // Success clears mounted_, so the destructor does nothing after an explicit detach; a failed
    // unmount leaves it set and can be tried again.
    mounted_ = ::umount2(folder_.constData(), MNT_DETACH) != 0;
    return !mounted_;
}

bool FillFileSystem(const QByteArray& folder) {
    const QByteArray path = folder + "/filler";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    ssize_t n = 0;
    while ((n = ::write(fd, block, sizeof block)) > 0) {
    }
    // Short writes are positive and keep the loop above going; of the errors that end it, only
    // ENOSPC counts as full.
    const bool full = n < 0 && errno == ENOSPC;
    // Whatever is left is smaller than a block: take it byte by byte.
    while (full && ::write(fd, block, 1) == 1) {
    }
    ::fsync(fd);
    ::close(fd);
    return full;
}

int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // -1000 lies outside both the exit codes 0 to 255 and the negated signal numbers, so a failed
    // fork stays distinct.
    if (pid < 0)
        return -1000;
    if (pid == 0) {
        int code = 126;
        // An exception must not unwind into the child's copy of the test's stack, so it becomes
        // code 127. _exit then leaves without running exit handlers or flushing stdio buffers
        // inherited from the parent.
        try {
            code = body();
        } catch (...) {
            code = 127;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only the low eight bits of body's result survive: 256 arrives as 0 and -1 as 255. A child
    // ended by SIGKILL gives -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int RunAsNobody(const std::function<int()>& body) {
    return RunInChild([&] {
        // The groups go before the user, because after setuid the process lacks the privilege to
        // change them. Without root all three steps are skipped and body runs as the current user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 125;
        return body();
    });
}

namespace {

constexpr quint32 kModeOverride =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Sets or clears the mode-override capabilities in the calling thread's effective set; they
// stay in the permitted set, so they can be raised again.
bool SetModeOverride(bool on) {
    // Pid 0 means the calling thread. Version 3 spreads each set over two 32-bit words, hence two
    // data elements; the three capabilities are bits 1 to 3, so the mask is 0xe and touches only
    // the first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Raising is masked with the permitted set, because capset refuses the whole request if an
    // effective bit is not permitted.
    if (on)
        data[0].effective |= data[0].permitted & kModeOverride;
    else
        data[0].effective &= ~kModeOverride;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool HonourFileModes() {
    return ::geteuid() != 0 || SetModeOverride(false);
}

HonouredFileModes::HonouredFileModes() {
    dropped_ = ::geteuid() == 0 && SetModeOverride(false);
    held_ = ::geteuid() != 0 || dropped_;
}

HonouredFileModes::~HonouredFileModes() {
    // Capabilities belong to a thread, so the object has to end on the thread that made it.
    if (dropped_)
        SetModeOverride(true);
}

bool FailSystemCalls(const QList<QPair<long, int>>& callsAndErrors) {
#if defined(__x86_64__)
    constexpr quint32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // Call numbers differ between architectures, so the filter checks that first: a match jumps
    // over one instruction, the allow, to the load of the call number, and a foreign architecture
    // is allowed everything.
    QList<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const auto& [call, error] : callsAndErrors) {
        // Each pair becomes a compare and a return. An equal number falls through to the return
        // with its errno, any other skips it to the next pair, so the first entry wins for a
        // duplicate call. Two pairs make 4 + 2 * 2 + 1 = 9 instructions.
        program << sock_filter(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, 1));
        program << sock_filter(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)));
    }
    program << sock_filter(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{quint16(program.size()), program.data()};
    // Without no_new_privs the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

bool WriteRaw(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

QByteArray ReadRaw(const QByteArray& path) {
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

QList<QByteArray> FolderNames(const QByteArray& folder) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat* st, int type, struct FTW*) {
            // Adds the owner's rights and keeps the other bits: 0000 becomes 0700, 0555 becomes
            // 0755. Files are left alone, since removing one depends on its folder's mode.
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(entry, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        },
        16, FTW_PHYS);
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int, struct FTW*) {
            ::remove(entry);
            // Zero keeps the walk going past an entry that could not be removed. FTW_DEPTH hands
            // over a folder after its contents, when it can be empty.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    // nftw stops at PATH_MAX; rm walks any depth.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0)
        QProcess::execute(QStringLiteral("rm"),
                          {QStringLiteral("-rf"), QStringLiteral("--"), QFile::decodeName(path)});
}

bool MakeDeepTree(const QByteArray& root, int depth, const QByteArray& name,
                  const QByteArray& bottom) {
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        // Only the current folder and the next are open at once, whatever the depth. A folder of
        // that name already there makes mkdirat fail, which sets fd to -1 and ends the loop.
        const int next = ::mkdirat(fd, name.constData(), 0755) == 0
                             ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(fd);
    if (file < 0)
        return false;
    const bool written = ::write(file, bottom.constData(), size_t(bottom.size())) == bottom.size();
    return ::close(file) == 0 && written;
}

int DeepTreeDepth(const QByteArray& root, const QByteArray& name, QByteArray* bottom) {
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    // The first failed open ends the chain with fd still on the deepest folder reached, where
    // "bottom" is then read. A root without such a folder gives 0, and a symbolic link of that
    // name is not followed.
    for (int next;
         fd >= 0 && (next = ::openat(fd, name.constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;
         ++depth) {
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return -1;
    if (bottom) {
        bottom->clear();
        const int file = ::openat(fd, "bottom", O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t n; file >= 0 && (n = ::read(file, buffer, sizeof buffer)) > 0;)
            bottom->append(buffer, n);
        if (file >= 0)
            ::close(file);
    }
    ::close(fd);
    return depth;
}

StalledFile::StalledFile(const QByteArray& path, const QByteArray& content) {
    if (!WriteRaw(path, content))
        return;
    // The default action of SIGIO ends the process, so it is ignored before a lease exists that
    // could be broken.
    std::signal(SIGIO, SIG_IGN);
    // A write lease is granted only while nobody else has the file open; WriteRaw has closed its
    // descriptor by now.
    fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0)
        release();
}

StalledFile::~StalledFile() {
    release();
}

bool StalledFile::waitedOn() const {
    // An open that breaks a write lease leaves it waiting to be lowered to a read lease.
    return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) == F_RDLCK;
}

void StalledFile::release() {
    // Closing the only descriptor gives up the lease, and -1 makes a second call harmless.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
