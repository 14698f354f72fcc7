#include "ScratchDir.h"

#include <QFile>
#include <cstdio>
#include <ftw.h>

ScratchDir::ScratchDir() {
    dir_.setAutoRemove(false);
}

ScratchDir::~ScratchDir() {
    ::nftw(
        path().constData(),
        [](const char* entry, const struct stat*, int, struct FTW*) { return ::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

QByteArray ScratchDir::path() const {
    return QFile::encodeName(dir_.path());
}
