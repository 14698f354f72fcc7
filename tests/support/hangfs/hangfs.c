// A small FUSE file system for the tests whose calls can be made to wait forever, standing in
// for a network server that stops answering.
//
//   dyrafold_hangfs MOUNTPOINT
//
// It holds "folder/" (with "inner/"), "file.txt" and "picture.jpg". Commands come one a line on
// standard input:
//   block OPS    makes the named calls wait until released; OPS is a comma-separated list of
//                getattr, readdir (opendir too), open, read, statfs, or "all"
//   release      lets every waiting call go on and blocks nothing more
// Standard output says "ready" once mounted, then "blocked OP PATH" as each call starts to wait.
// At the end of standard input the process ends at once; the kernel then fails every call
// still waiting (ECONNABORTED) and every later one (ENOTCONN). The mount stays until it is
// unmounted (umount -l).
//
// Runs as root (it mounts through mount(2)); entries and attributes are never cached, so every
// call of the program under test reaches this process.

#define FUSE_USE_VERSION 312
#include <errno.h>
#include <fuse.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

enum {
    OP_GETATTR = 1,
    OP_READDIR = 2,
    OP_OPEN = 4,
    OP_READ = 8,
    OP_STATFS = 16,
    OP_ALL = 31,
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_released = PTHREAD_COND_INITIALIZER;
static unsigned g_blocked;
static unsigned long g_generation; // raised by each release

static const char kFileText[] = "a file on a mount that may stop answering\n";
// The start of a JPEG: enough for a reader to take it for one.
static const char kPicture[] = "\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00";

static void say(const char* line) {
    pthread_mutex_lock(&g_lock);
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    pthread_mutex_unlock(&g_lock);
}

// Waits while op is blocked.
static void gate(unsigned op, const char* name, const char* path) {
    pthread_mutex_lock(&g_lock);
    if (g_blocked & op) {
        fprintf(stdout, "blocked %s %s\n", name, path);
        fflush(stdout);
        const unsigned long generation = g_generation;
        while ((g_blocked & op) && generation == g_generation)
            pthread_cond_wait(&g_released, &g_lock);
    }
    pthread_mutex_unlock(&g_lock);
}

struct entry {
    const char* path;
    int folder;
    const char* content;
    size_t size;
};

static const struct entry kEntries[] = {
    {"/", 1, NULL, 0},
    {"/folder", 1, NULL, 0},
    {"/folder/inner", 1, NULL, 0},
    {"/file.txt", 0, kFileText, sizeof kFileText - 1},
    {"/picture.jpg", 0, kPicture, sizeof kPicture - 1},
};

static const struct entry* find(const char* path) {
    for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i)
        if (strcmp(kEntries[i].path, path) == 0)
            return &kEntries[i];
    return NULL;
}

static int hang_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    gate(OP_GETATTR, "getattr", path);
    const struct entry* e = find(path);
    if (!e)
        return -ENOENT;
    memset(st, 0, sizeof *st);
    st->st_mode = e->folder ? S_IFDIR | 0755 : S_IFREG | 0644;
    st->st_nlink = e->folder ? 2 : 1;
    st->st_size = (off_t)e->size;
    st->st_mtime = 1700000000;
    return 0;
}

static int hang_opendir(const char* path, struct fuse_file_info* fi) {
    (void)fi;
    gate(OP_READDIR, "opendir", path);
    const struct entry* e = find(path);
    return !e ? -ENOENT : e->folder ? 0 : -ENOTDIR;
}

static int hang_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    gate(OP_READDIR, "readdir", path);
    const size_t length = strcmp(path, "/") == 0 ? 0 : strlen(path);
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    for (size_t i = 1; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
        const char* child = kEntries[i].path;
        if (strncmp(child, path, length) != 0 || child[length] != '/')
            continue;
        const char* name = child + length + 1;
        if (!strchr(name, '/'))
            fill(buffer, name, NULL, 0, 0);
    }
    return 0;
}

static int hang_open(const char* path, struct fuse_file_info* fi) {
    gate(OP_OPEN, "open", path);
    const struct entry* e = find(path);
    if (!e)
        return -ENOENT;
    if (e->folder)
        return -EISDIR;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    return 0;
}

static int hang_read(const char* path, char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
    (void)fi;
    gate(OP_READ, "read", path);
    const struct entry* e = find(path);
    if (!e || e->folder)
        return -EIO;
    if ((size_t)offset >= e->size)
        return 0;
    if (size > e->size - (size_t)offset)
        size = e->size - (size_t)offset;
    memcpy(buffer, e->content + offset, size);
    return (int)size;
}

static int hang_statfs(const char* path, struct statvfs* st) {
    gate(OP_STATFS, "statfs", path);
    memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = 4096;
    st->f_blocks = 1024;
    st->f_bfree = st->f_bavail = 512;
    st->f_namemax = 255;
    return 0;
}

static void* hang_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 0;
    return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = hang_getattr,
    .open = hang_open,
    .read = hang_read,
    .statfs = hang_statfs,
    .opendir = hang_opendir,
    .readdir = hang_readdir,
    .init = hang_init,
};

static unsigned parse_ops(char* list) {
    unsigned ops = 0;
    for (char* name = strtok(list, ", \n"); name; name = strtok(NULL, ", \n")) {
        if (strcmp(name, "getattr") == 0)
            ops |= OP_GETATTR;
        else if (strcmp(name, "readdir") == 0)
            ops |= OP_READDIR;
        else if (strcmp(name, "open") == 0)
            ops |= OP_OPEN;
        else if (strcmp(name, "read") == 0)
            ops |= OP_READ;
        else if (strcmp(name, "statfs") == 0)
            ops |= OP_STATFS;
        else if (strcmp(name, "all") == 0)
            ops |= OP_ALL;
    }
    return ops;
}

static void* read_commands(void* unused) {
    (void)unused;
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        pthread_mutex_lock(&g_lock);
        if (strncmp(line, "block ", 6) == 0) {
            g_blocked |= parse_ops(line + 6);
        } else if (strncmp(line, "release", 7) == 0) {
            g_blocked = 0;
            ++g_generation;
            pthread_cond_broadcast(&g_released);
        }
        pthread_mutex_unlock(&g_lock);
        // Told once the command holds, so that no call the test makes after it slips by.
        say("done");
    }
    // The test is over (or died): go at once, whatever waits.
    _exit(0);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    // A test that dies must not leave this process serving its mount. A test whose threads
    // wait in the mount cannot die until this process goes: it goes on its own at the latest
    // after the longest a test may take.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    alarm(600);

    char* fuse_argv[] = {argv[0], "-o", "fsname=dyrafold-hangfs,subtype=dyrafoldhang", NULL};
    struct fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
    struct fuse* fuse = fuse_new(&args, &kOperations, sizeof kOperations, NULL);
    if (!fuse)
        return 1;
    if (fuse_mount(fuse, argv[1]) != 0) {
        fuse_destroy(fuse);
        return 1;
    }
    pthread_t commands;
    if (pthread_create(&commands, NULL, read_commands, NULL) != 0)
        return 1;
    say("ready");

    struct fuse_loop_config* config = fuse_loop_cfg_create();
    // Every waiting call holds a thread; the others must still be answered.
    fuse_loop_cfg_set_max_threads(config, 1000);
    const int result = fuse_loop_mt(fuse, config);
    fuse_loop_cfg_destroy(config);
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    return result == 0 ? 0 : 1;
}
