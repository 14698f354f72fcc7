#pragma once

#include <QByteArray>
#include <QString>

// Opens a file with the desktop's default application for its type. The program starts
// through xdg-open, which inherits the process's current folder. Replaceable, because tests
// run where no desktop can open anything.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // Returns false when no application could be started.
    virtual bool open(const QByteArray& path) = 0;

    // The opener in use; never null.
    static FileOpener& current();
    // Replaces the opener (not owned); null restores the desktop's.
    static void setCurrent(FileOpener* opener);
};
