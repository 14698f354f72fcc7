/*
 * Builds a temporary folder of files, folders, links and pipes through system calls on raw byte
 * names, and tears it down the same way. A test creates one tree object and adds entries by paths
 * relative to its root, parents before children, since nothing creates missing folders. The
 * destructor removes the whole tree, even where a test took permissions away.
 */
#pragma once

// Small trees of real files for the properties and find window tests, made and removed by
// raw names (QTemporaryDir cannot remove names that are not UTF-8).

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

class ScratchTree {
public:
    // Qt's own removal is switched off because the destructor does the work.
    ScratchTree() { dir_.setAutoRemove(false); }
    ~ScratchTree() {
        // Folders made unreadable by a test are opened up again first.
        ::nftw(
            root().constData(),
            [](const char* path, const struct stat* st, int, struct FTW*) {
                // FTW_PHYS keeps both walks from following links, so nothing outside the tree is
                // changed. The second walk adds FTW_DEPTH because a folder can be removed only
                // once it is empty.
                if (S_ISDIR(st->st_mode))
                    ::chmod(path, 0700);
                return 0;
            },
            16, FTW_PHYS);
        ::nftw(
            root().constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }

    QByteArray root() const { return QFile::encodeName(dir_.path()); }
    QByteArray path(const QByteArray& relative) const { return root() + '/' + relative; }

    // Replaces the content of a file that already exists.
    void file(const QByteArray& relative, const QByteArray& content = {}) const {
        const QByteArray at = path(relative);
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY2(fd >= 0, at.constData());
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    }
    void folder(const QByteArray& relative) const {
        QVERIFY2(::mkdir(path(relative).constData(), 0755) == 0, relative.constData());
    }
    // The target is stored as given, so a relative one is resolved from the link's own folder and
    // may lead nowhere.
    void link(const QByteArray& relative, const QByteArray& target) const {
        QVERIFY2(::symlink(target.constData(), path(relative).constData()) == 0,
                 relative.constData());
    }
    void fifo(const QByteArray& relative) const {
        QVERIFY2(::mkfifo(path(relative).constData(), 0644) == 0, relative.constData());
    }

private:
    QTemporaryDir dir_;
};

// Permission bits do not stop root, so a test that relies on an unreadable folder can ask this
// first.
inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}
