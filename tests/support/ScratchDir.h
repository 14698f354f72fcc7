#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that is removed by raw names: QTemporaryDir (Qt 6.4) skips entries
// whose names are not UTF-8, and many fixtures have such names.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    QByteArray path() const;
    QByteArray operator/(const QByteArray& name) const { return path() + '/' + name; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
