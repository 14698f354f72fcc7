/*
 * Cuts and joins paths as plain text without touching the disk, so a path gives the same answers
 * whether or not its file exists.
 */
#include "PreviewNames.h"

#include <array>

namespace {

constexpr int kMaxShownName = 255;

} // namespace

QString UpperCaseExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // A "/" after the last dot means that the dot is in a folder's name: "/a.b/photo" has no
    // extension.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return {};
    QString extension = path.mid(dot);
    // Only ASCII letters: a Unicode upper-casing would let "ı" or "ſ" pass for "I" or "S".
    for (QChar& c : extension)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return extension;
}

bool IsPreviewExtension(const QString& path) {
    static const std::array<QString, 7> kExtensions = {
        QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".GIF"),
        QStringLiteral(".BMP"), QStringLiteral(".PCX"),  QStringLiteral(".TIF"),
        QStringLiteral(".PNG"),
    };
    const QString extension = UpperCaseExtension(path);
    for (const QString& known : kExtensions)
        if (extension == known)
            return true;
    return false;
}

QString JoinFolderAndName(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString ShownFileName(const QString& path) {
    // Without a "/" lastIndexOf() gives -1, so the cut starts at 0 and keeps the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1).left(kMaxShownName);
}
