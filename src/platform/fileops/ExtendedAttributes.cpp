#include "ExtendedAttributes.h"

#include "FileSystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
// The kernel's limit for one value, and for the list of an entry's names.
constexpr size_t kLargest = 64 << 10;

// The extended attributes of one open entry: through its descriptor, or, for an O_PATH
// descriptor (a symbolic link, FIFO or device node: not opened to be read), through its entry
// in /proc, which the path calls follow to the entry itself.
class Attributes {
public:
    Attributes(int fd, bool pathOnly)
        : fd_(fd) {
        if (pathOnly)
            std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd);
    }

    ssize_t list(char* names, size_t size) const {
        return byPath() ? ::listxattr(path_, names, size) : ::flistxattr(fd_, names, size);
    }
    ssize_t get(const char* name, char* value, size_t size) const {
        return byPath() ? ::getxattr(path_, name, value, size)
                        : ::fgetxattr(fd_, name, value, size);
    }
    int set(const char* name, const char* value, size_t size) const {
        const int result = byPath() ? ::setxattr(path_, name, value, size, 0)
                                    : ::fsetxattr(fd_, name, value, size, 0);
        return result == 0 ? 0 : errno;
    }
    void remove(const char* name) const {
        (void)(byPath() ? ::removexattr(path_, name) : ::fremovexattr(fd_, name));
    }
    // Sets the permissions; only for a real descriptor.
    bool changeMode(mode_t mode) const { return !byPath() && ::fchmod(fd_, mode) == 0; }

private:
    bool byPath() const { return path_[0] != 0; }

    int fd_;
    char path_[32] = {};
};

bool startsWith(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool isAcl(const char* name) {
    return std::strcmp(name, kAccessAcl) == 0 || std::strcmp(name, kDefaultAcl) == 0;
}

// Which attributes a copy carries. Of the system namespace only the POSIX ACLs: its other
// names belong to one kind of file system (an NFSv4 ACL, a socket's protocol). Not
// security.evm either: the kernel's own signature of the other attributes, made anew where
// it is used.
bool carried(const char* name) {
    if (startsWith(name, "user.") || startsWith(name, "trusted."))
        return true;
    if (startsWith(name, "security."))
        return std::strcmp(name, "security.evm") != 0;
    return isAcl(name);
}

// Whether failing to read or set name means the copy lost it, rather than that this process
// may not handle it: security.* and trusted.* need privileges a user need not have.
bool lost(const char* name, int error) {
    const bool privileged = startsWith(name, "security.") || startsWith(name, "trusted.");
    return !(privileged && (error == EPERM || error == EACCES));
}

void copyExtended(const Attributes& from, const Attributes& to, const struct stat& st,
                  AttributeRefusals& refusals) {
    thread_local std::vector<char> names(kLargest);
    thread_local std::vector<char> value;
    ssize_t listed = from.list(names.data(), names.size());
    if (listed < 0) {
        // A source file system without extended attributes has none to lose.
        if (errno != EOPNOTSUPP) {
            refusals.note();
            return; // nor can it be told whether the source has ACLs
        }
        listed = 0;
    }
    bool hasAccessAcl = false;
    bool hasDefaultAcl = false;
    bool madeWritable = false;
    // The plain attributes first, the ACLs after every change of the permissions.
    for (const bool acls : {false, true}) {
        for (const char* name = names.data(); name < names.data() + listed;
             name += std::strlen(name) + 1) {
            if (!carried(name) || isAcl(name) != acls)
                continue;
            if (value.empty())
                value.resize(kLargest);
            const ssize_t size = from.get(name, value.data(), value.size());
            if (size < 0) {
                if (errno != ENODATA && lost(name, errno)) // ENODATA: gone meanwhile
                    refusals.note();
                continue;
            }
            hasAccessAcl = hasAccessAcl || std::strcmp(name, kAccessAcl) == 0;
            hasDefaultAcl = hasDefaultAcl || std::strcmp(name, kDefaultAcl) == 0;
            int error = to.set(name, value.data(), size_t(size));
            // user.* needs write permission, which a read-only copy already lacks.
            if (error == EACCES && !madeWritable && !(st.st_mode & S_IWUSR) &&
                to.changeMode((st.st_mode & 07777) | S_IWUSR)) {
                madeWritable = true;
                error = to.set(name, value.data(), size_t(size));
            }
            if (error != 0 && lost(name, error))
                refusals.note();
        }
        if (!acls && madeWritable)
            (void)to.changeMode(st.st_mode & 07777);
    }
    // Links have no ACLs; a new file, node or folder may have inherited one. Failures mean
    // there was none to remove or the target keeps none.
    if (S_ISLNK(st.st_mode))
        return;
    if (!hasAccessAcl)
        to.remove(kAccessAcl);
    if (S_ISDIR(st.st_mode) && !hasDefaultAcl)
        to.remove(kDefaultAcl);
}

} // namespace

void CopyMetadata(int from, int to, const struct stat& st, AttributeRefusals& refusals) {
    CopyAttributes(to, st);
    copyExtended(Attributes(from, false), Attributes(to, false), st, refusals);
}

void CopyMetadataAt(int fromDir, const QByteArray& fromName, int toDir, const QByteArray& toName,
                    const struct stat& st, AttributeRefusals& refusals) {
    CopyAttributesAt(toDir, toName, st);
    const UniqueFd from(::openat(fromDir, fromName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid()) {
        if (errno != ENOENT) // gone since it was copied: nothing of it is lost
            refusals.note();
        return;
    }
    const Attributes source(from.get(), true);
    // A link inherits no ACL: without attributes of its own there is nothing to do.
    if (S_ISLNK(st.st_mode) && source.list(nullptr, 0) == 0)
        return;
    const UniqueFd to(::openat(toDir, toName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid()) {
        refusals.note();
        return;
    }
    copyExtended(source, Attributes(to.get(), true), st, refusals);
}
