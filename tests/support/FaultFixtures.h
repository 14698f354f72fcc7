#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <sys/types.h>

// Fixtures of the fault tests: small file systems mounted for one test, children that run
// a piece of a test with other limits or another user, raw-byte files.

// Why a test that needs root cannot run here; empty when it can.
QString NeedsRoot();

// A tmpfs of the given size mounted on an empty folder (made when missing) for the object's
// lifetime; lazily unmounted at the end even when something inside is still open. Of type
// "ramfs": a RAM file system that keeps no extended attributes nor ACLs and has no size.
class TmpfsMount {
public:
    TmpfsMount(const QByteArray& folder, qint64 bytes, const char* type = "tmpfs");
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const QByteArray& path() const { return folder_; }
    QString problem() const { return problem_; } // why it is not mounted
    // Makes it read-only from now on, keeping what it holds.
    bool remountReadOnly();
    // Unmounts at once, lazily (umount -l): what is open keeps working, the path goes back to
    // the folder beneath.
    bool detach();

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString problem_;
};

// Fills the file system that holds folder with one file until it has no byte left.
bool FillFileSystem(const QByteArray& folder);

// Runs body in a forked child and returns its exit code (body's result), or -signal when it
// was killed. The child never returns into the test.
int RunInChild(const std::function<int()>& body);

// As RunInChild, with the child's user and group changed to nobody's (65534) first, so that
// file modes hold for it even when the test runs as root. Returns 125 when the child could
// not change its user.
int RunAsNobody(const std::function<int()>& body);

// Drops from the calling thread the capabilities that let root ignore file modes
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), so that a mode 000 folder cannot be
// read; threads made afterwards inherit that. True when modes now hold (always for a user
// other than root).
bool HonourFileModes();

// HonourFileModes for the lifetime of the object, on the calling thread: threads made while it
// lives keep modes honoured; the calling thread gets root's override back at the end. For a
// test whose worker threads are made on demand, so that the rest of the test runs as root.
class HonouredFileModes {
public:
    HonouredFileModes();
    ~HonouredFileModes();
    HonouredFileModes(const HonouredFileModes&) = delete;
    HonouredFileModes& operator=(const HonouredFileModes&) = delete;

    bool held() const { return held_; } // whether modes hold now

private:
    bool held_ = false;
    bool dropped_ = false; // root's capabilities were taken away and are to be given back
};

// Makes each listed system call (a SYS_ number) fail with its errno in this process from now
// on, through a seccomp filter that cannot be lifted: call it in a RunInChild body only.
// Stands in for file systems that refuse a call (RENAME_NOREPLACE, hard links).
bool FailSystemCalls(const QList<QPair<long, int>>& callsAndErrors);

// Raw bytes to and from a path that need not be UTF-8.
bool WriteRaw(const QByteArray& path, const QByteArray& content);
QByteArray ReadRaw(const QByteArray& path);

// Names of the entries of a folder, raw, sorted; without "." and "..".
QList<QByteArray> FolderNames(const QByteArray& folder);

// Removes a tree without following links; modes are restored first so that it can.
void RemoveTree(const QByteArray& path);

// A chain of depth folders called name below root, the last holding a file "bottom" with the
// given content; made relative to descriptors, so its paths may be far longer than PATH_MAX.
bool MakeDeepTree(const QByteArray& root, int depth, const QByteArray& name,
                  const QByteArray& bottom);
// How deep the chain of folders called name below root goes, and what its "bottom" file
// holds; -1 when root cannot be opened.
int DeepTreeDepth(const QByteArray& root, const QByteArray& name, QByteArray* bottom = nullptr);

// A regular file on which every other open waits, as on a mount that stopped answering: a
// write lease is held on it, and the kernel holds each open until the lease is given up (or
// for lease-break-time, 45 s by default). The lease breaks' SIGIO is ignored from then on.
// Given up when the object ends.
class StalledFile {
public:
    StalledFile(const QByteArray& path, const QByteArray& content);
    ~StalledFile();
    StalledFile(const StalledFile&) = delete;
    StalledFile& operator=(const StalledFile&) = delete;

    bool held() const { return fd_ >= 0; }
    // Whether an open, by any thread or process, waits on the file now.
    bool waitedOn() const;
    // Lets the waiting opens and those to come go on.
    void release();

private:
    int fd_ = -1;
};
