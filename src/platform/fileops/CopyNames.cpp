#include "CopyNames.h"

#include "FileSystemCalls.h"

#include <cerrno>

namespace {

constexpr qsizetype kNameMax = 255;

bool isDigits(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 6)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits "stem (copy 3)" into "stem" and 3 (CopyOf), "stem (4)" into "stem" and 4 (Numbered);
// 0 when the stem carries no such suffix.
int existingCount(QByteArray& stem, NameStyle style) {
    if (!stem.endsWith(')'))
        return 0;
    const qsizetype open = stem.lastIndexOf(" (");
    if (open <= 0)
        return 0;
    const QByteArray inner = stem.mid(open + 2, stem.size() - open - 3);
    int count = 0;
    if (style == NameStyle::CopyOf) {
        if (inner == "copy")
            count = 1;
        else if (inner.startsWith("copy ") && isDigits(inner.mid(5)))
            count = inner.mid(5).toInt();
    } else if (isDigits(inner)) {
        count = inner.toInt();
    }
    if (count > 0)
        stem.truncate(open);
    return count;
}

// Shortens stem so that stem + tail fits a name; never ends inside a UTF-8 sequence.
QByteArray fitted(QByteArray stem, const QByteArray& tail) {
    const qsizetype room = kNameMax - tail.size();
    if (stem.size() <= room)
        return stem + tail;
    qsizetype cut = qMax<qsizetype>(room, 1);
    while (cut > 1 && (uchar(stem.at(cut)) & 0xC0) == 0x80)
        --cut;
    stem.truncate(cut);
    return stem + tail;
}

} // namespace

NameParts SplitName(const QByteArray& name, bool isFolder) {
    if (isFolder)
        return {name, {}};
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    // A compressed tar keeps both parts together: "a.tar.gz", not "a.tar (copy).gz".
    const qsizetype inner = name.lastIndexOf('.', dot - 1);
    if (inner > 0 && name.mid(inner, dot - inner) == ".tar" && name.size() - dot <= 5)
        dot = inner;
    return {name.left(dot), name.mid(dot)};
}

QByteArray CandidateName(const QByteArray& name, bool isFolder, NameStyle style, int n) {
    NameParts parts = SplitName(name, isFolder);
    const int start = existingCount(parts.stem, style);
    // A name already "(copy)" or "(2)" goes on from its own count.
    const int count = start > 0 ? start + n : (style == NameStyle::Numbered ? n + 1 : n);
    QByteArray tail;
    if (style == NameStyle::CopyOf)
        tail = count == 1 ? QByteArray(" (copy)") : " (copy " + QByteArray::number(count) + ')';
    else
        tail = " (" + QByteArray::number(count) + ')';
    return fitted(parts.stem, tail + parts.extension);
}

QByteArray FreeName(int dirFd, const QByteArray& name, bool isFolder, NameStyle style) {
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray candidate = CandidateName(name, isFolder, style, n);
        struct stat st;
        const int error = StatAt(dirFd, candidate, st);
        if (error == ENOENT)
            return candidate;
        if (error != 0)
            return {};
    }
    return {};
}
