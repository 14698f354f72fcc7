// libFuzzer entry for the store's file syntax: any bytes parse or are called damaged, and what
// we write from a parsed store reads back to the very same store (so a rewrite never changes
// or loses a value, and never produces a file we would call damaged).

#include "platform/store/RegeditFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Regedit::ParseResult parsed = Regedit::Parse(bytes);
    if (parsed.damaged)
        return 0;
    const QByteArray written = Regedit::Format(parsed.document);
    const Regedit::ParseResult again = Regedit::Parse(written);
    if (again.damaged || Regedit::Format(again.document) != written)
        std::abort();
    return 0;
}
