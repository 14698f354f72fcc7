// libFuzzer entry for the .trashinfo reader: any bytes are read or refused cleanly, a path
// read is absolute and free of NUL bytes (it is handed to the system as a C string), one
// read from a mount's trash lies strictly below its top folder with no ".." on the way, and a
// path written the way the trash writes it (percent-encoded raw bytes) reads back to exactly
// those bytes, whatever they are.

#include "platform/shell/TrashFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The input as a whole info file, read for the home trash and for a mount's.
    for (const QByteArray& topDir : {QByteArray(), QByteArray("/media/stick")}) {
        TrashInfo info;
        if (!ParseTrashInfo(bytes, topDir, info))
            continue;
        const QByteArray& original = info.originalPath;
        check(!info.recordedPath.isEmpty());
        check(!original.contains('\0'));
        if (topDir.isEmpty()) {
            check(original.startsWith('/'));
            continue;
        }
        if (original.isEmpty())
            continue; // not trusted: never restored
        check(original.startsWith(topDir + '/') && original.size() > topDir.size() + 1);
        for (const QByteArray& name : original.mid(topDir.size() + 1).split('/'))
            check(!name.isEmpty() && name != "." && name != "..");
    }
    check(PercentDecode(bytes).size() <= bytes.size());

    // The input as the raw bytes of an original path.
    QByteArray path = bytes;
    path.replace('\0', '_');
    path.prepend('/');
    const QByteArray text = "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
                            "\nDeletionDate=2024-01-02T03:04:05\n";
    TrashInfo info;
    check(ParseTrashInfo(text, {}, info));
    check(info.originalPath == path);
    check(info.deletionDate.isValid());
    return 0;
}
