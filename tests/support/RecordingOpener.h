#pragma once

#include "platform/shell/FileOpener.h"

#include <QByteArray>
#include <QList>

// Records what is asked to open, instead of starting programs; the current opener while it
// lives.
class RecordingOpener : public FileOpener {
public:
    RecordingOpener() { FileOpener::setCurrent(this); }
    ~RecordingOpener() override { FileOpener::setCurrent(nullptr); }
    bool open(const QByteArray& path) override {
        opened << path;
        return true;
    }
    QList<QByteArray> opened;
};
