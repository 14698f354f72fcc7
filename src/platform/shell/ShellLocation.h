#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

// Where a folder of the namespace is: the virtual top node, one of the virtual folders below
// it, or a folder (or file) of the file system, named by its raw path bytes. File names on
// Linux need not be valid UTF-8, so the bytes, never a QString, are the identity.
class ShellLocation {
public:
    enum class Kind { None, Desktop, Computer, Trash, FileSystem };

    ShellLocation() = default;
    static ShellLocation desktop() { return ShellLocation(Kind::Desktop, {}); }
    static ShellLocation computer() { return ShellLocation(Kind::Computer, {}); }
    static ShellLocation trash() { return ShellLocation(Kind::Trash, {}); }
    // An absolute path; "/" is the root, every other path has no trailing "/".
    static ShellLocation fileSystem(const QByteArray& path);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::None; }
    bool isVirtual() const { return kind_ != Kind::FileSystem && kind_ != Kind::None; }
    bool isFileSystem() const { return kind_ == Kind::FileSystem; }

    // Raw path bytes of a file-system location; empty for the virtual ones.
    const QByteArray& path() const { return path_; }
    // The path for display and for FolderPath: invalid UTF-8 sequences shown as U+FFFD.
    // Empty for the virtual ones.
    QString displayPath() const { return QString::fromUtf8(path_); }

    // The file-system parent ("/" has none: its parent is Computer). Null for Desktop.
    ShellLocation parent() const;
    // A file-system location below this one; name is one raw path component.
    ShellLocation child(const QByteArray& name) const;
    // The last path component (raw); empty for "/" and the virtual ones.
    QByteArray name() const;

    friend bool operator==(const ShellLocation&, const ShellLocation&) = default;

private:
    ShellLocation(Kind kind, QByteArray path)
        : kind_(kind)
        , path_(std::move(path)) {}

    Kind kind_ = Kind::None;
    QByteArray path_;
};

inline size_t qHash(const ShellLocation& location, size_t seed = 0) {
    return qHashMulti(seed, int(location.kind()), location.path());
}
