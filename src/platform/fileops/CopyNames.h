#pragma once

#include <QByteArray>

// The names a copy gets when its own name is taken: "name (copy).ext", "name (copy 2).ext"
// for a copy into its own folder; "name (2).ext", "name (3).ext" when the user keeps both.
// Names are raw bytes; the extension stays at the end ("archive (copy).tar.gz"), folders have
// none, and a name that would pass the file system's 255-byte limit is shortened before the
// suffix without cutting a UTF-8 sequence in two.

enum class NameStyle { CopyOf, Numbered };

// The stem and extension of a name: "a.txt" -> "a", ".txt"; ".bashrc" -> ".bashrc", "";
// "a.tar.gz" -> "a", ".tar.gz". Folders keep the whole name as stem. Pure.
struct NameParts {
    QByteArray stem;
    QByteArray extension;
};
NameParts SplitName(const QByteArray& name, bool isFolder);

// The n-th candidate (n >= 1) for name in the given style. A name that already carries the
// style's suffix continues its count: "a (copy).txt" -> "a (copy 2).txt", "a (2)" -> "a (3)".
// Pure.
QByteArray CandidateName(const QByteArray& name, bool isFolder, NameStyle style, int n);

// The first candidate that names nothing in the open folder (lstat). Empty when a thousand
// are all taken, or the folder cannot be read. One lstat per candidate: worker threads.
QByteArray FreeName(int dirFd, const QByteArray& name, bool isFolder, NameStyle style);
