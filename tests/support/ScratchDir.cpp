#include "ScratchDir.h"

#include "FaultFixtures.h"

#include <QFile>

ScratchDir::ScratchDir() {
    // The destructor removes the tree itself, so QTemporaryDir must not try.
    dir_.setAutoRemove(false);
}

ScratchDir::~ScratchDir() {
    RemoveTree(path());
}

QByteArray ScratchDir::path() const {
    return QFile::encodeName(dir_.path());
}
