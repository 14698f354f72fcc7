#pragma once

#include <QByteArray>
#include <atomic>
#include <sys/stat.h>

// Whether a job met a target that could not keep some extended attributes or ACLs (a file
// system without them, no room left for them). Noted from any thread; read when the job is
// over, so that the user hears of it once, not once per file.
class AttributeRefusals {
public:
    void note() { refused_.store(true, std::memory_order_relaxed); }
    bool any() const { return refused_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> refused_{false};
};

// Gives the new copy open as `to` all that a copy keeps of the file or folder open as `from`
// besides its data: owner (as root), permissions and dates (CopyAttributes), then the
// extended attributes: user.*, security.* and trusted.* (as far as the caller's privileges
// reach: what it may not set is left out quietly), and the ACLs last
// (system.posix_acl_access, and a folder's system.posix_acl_default), since setting the
// permissions afterwards would overwrite the ACL's mask. An ACL the copy inherited from the
// default ACL of its new folder goes when the source has none, so the copy gives the same
// access as the source. What the target refuses is noted in refusals and otherwise ignored:
// the copy is still a good one.
//
// A few system calls (two for a file without extended attributes); blocking I/O, for worker
// threads. Thread-safe.
void CopyMetadata(int from, int to, const struct stat& st, AttributeRefusals& refusals);
// The same for an entry by name (a symbolic link, FIFO or device node), never following a
// link: CopyAttributesAt, then the extended attributes through O_PATH descriptors.
void CopyMetadataAt(int fromDir, const QByteArray& fromName, int toDir, const QByteArray& toName,
                    const struct stat& st, AttributeRefusals& refusals);
