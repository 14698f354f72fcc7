/*
 * Builds chains of nested folders as rows of a data-driven test and lowers the soft descriptor
 * limit while one is in use, so that a walk holding a descriptor per level fails on the
 * 10000-level row. AddDeepChainRows has to fill the table first, since DeepChainCase reads its
 * columns from the current row; it builds the chain before its last member lowers the limit.
 */
#include "DeepTrees.h"

#include "FaultFixtures.h"

#include <QTest>
#include <dirent.h>
#include <sys/stat.h>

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
    // A soft limit already at or below the wanted one stays, and the destructor then restores
    // nothing.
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
    , name_(rowData<QByteArray>("name"))
    , top_(dir_ / "top")
    , made_(::mkdir(top_.constData(), 0755) == 0 && MakeDeepTree(top_, levels_, name_, "needle"))
    , limit_(1024) {}

QByteArray DeepChainCase::deepest() const {
    QByteArray path = top_;
    // Each level adds a slash and the name: in the second row 20 * 251 = 5020 bytes after top.
    path.reserve(top_.size() + levels_ * (name_.size() + 1));
    for (int i = 0; i < levels_; ++i)
        path += '/' + name_;
    return path;
}
