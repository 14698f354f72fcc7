#include "DeepTrees.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtGlobal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAt(int dirFd, const char* name, const QByteArray& content) {
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

bool makeChain(const QByteArray& top, int levels, const QByteArray& name) {
    if (::mkdir(top.constData(), 0755) != 0) {
        qWarning("cannot make %s", top.constData());
        return false;
    }
    int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; fd >= 0; ++depth) {
        bool made = writeAt(fd, "f", "x");
        if (depth == levels) {
            made = made && writeAt(fd, "needle.txt", "needle");
            ::close(fd);
            if (!made)
                qWarning("cannot fill the bottom of the chain at %s", top.constData());
            return made;
        }
        made = made && ::mkdirat(fd, name.constData(), 0755) == 0;
        const int next =
            made ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                 : -1;
        ::close(fd);
        fd = next;
        if (fd < 0)
            qWarning("cannot make level %d of the chain at %s", depth + 1, top.constData());
    }
    return false;
}

} // namespace

DeepChain::DeepChain(const QByteArray& top, int levels, const QByteArray& name)
    : top_(top)
    , name_(name)
    , levels_(levels)
    , made_(makeChain(top, levels, name)) {}

DeepChain::~DeepChain() {
    RemoveDeepTree(top_);
}

QByteArray DeepChain::path(int depth) const {
    QByteArray path = top_;
    path.reserve(top_.size() + depth * (name_.size() + 1));
    for (int i = 0; i < depth; ++i)
        path += '/' + name_;
    return path;
}

void RemoveDeepTree(const QByteArray& path) {
    QProcess::execute(QStringLiteral("rm"),
                      {QStringLiteral("-rf"), QStringLiteral("--"), QFile::decodeName(path)});
}

int OpenDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1; // the listing's own
}

OpenFileLimit::OpenFileLimit(rlim_t soft) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0 || saved_.rlim_cur <= soft)
        return;
    struct rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    changed_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

OpenFileLimit::~OpenFileLimit() {
    if (changed_)
        ::setrlimit(RLIMIT_NOFILE, &saved_);
}

void AddDeepChainRows() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("10000-levels") << 10000 << QByteArray("d");
    QTest::newRow("path-past-PATH_MAX") << 20 << QByteArray(250, 'n');
}

namespace {
template <class T> T rowData(const char* column) {
    return *static_cast<T*>(QTest::qData(column, qMetaTypeId<T>()));
}
} // namespace

DeepChainCase::DeepChainCase()
    : levels_(rowData<int>("levels"))
    , top_(dir_ / "top")
    , chain_(top_, levels_, rowData<QByteArray>("name"))
    , limit_(1024) {}
