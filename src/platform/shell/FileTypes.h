#pragma once

#include "DirectoryEntry.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>
#include <optional>
#include <vector>

// The types the lists show: a name for the Type column and an icon, resolved once per
// distinct extension (by name only, never by reading the file), kept for the whole run and
// shared by every list. Types are numbered; a row keeps only the number.
class FileTypes {
public:
    // Fixed numbers; types found later follow them.
    enum : quint32 { Folder = 0, File, Program, BrokenLink, Special, FirstFound };

    static FileTypes& instance();

    // The type of a folder entry, from its name, mode and kind alone. Any thread; the first
    // call for a new extension costs one mime database lookup (about 30 µs), later ones a
    // hash lookup under a lock. Workers put a Resolver in front to skip the lock.
    quint32 typeOf(const DirectoryEntry& entry);
    // A type given by name and icon (the virtual folders' items). Any thread.
    quint32 typeNamed(const QString& name, const QString& iconName, bool folder);

    // The shown name of a type. Any thread; O(1) under a lock.
    QString name(quint32 type) const;
    // The icon of a type, with the symbolic-link emblem when asked. GUI thread only (icons
    // are GUI objects); built once per type, then O(1).
    QIcon icon(quint32 type, bool link);

    // Per-thread cache in front of typeOf: no lock for an extension seen before.
    class Resolver {
    public:
        quint32 typeOf(const DirectoryEntry& entry);

    private:
        QHash<QByteArray, quint32> bySuffix_;
        QByteArray lastSuffix_;
        quint32 lastType_ = File;
    };

private:
    FileTypes();
    struct Type {
        QString name;
        QString iconName;
        QString genericIconName;
        bool folder = false;
    };
    quint32 typeOfSuffix(const QByteArray& suffix);
    quint32 add(Type type);

    mutable QMutex mutex_;
    std::vector<Type> types_;
    QHash<QByteArray, quint32> bySuffix_;
    QHash<QString, quint32> byNameAndIcon_;
    // GUI thread only.
    std::vector<std::optional<QIcon>> icons_;
    std::vector<std::optional<QIcon>> linkIcons_;
};

// The extension that decides a regular file's type: the text after the last "." ("tar.gz"
// for a compressed tar). Empty for names without one and for hidden names like ".bashrc".
QByteArray TypeSuffix(const QByteArray& name);
