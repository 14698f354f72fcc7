#pragma once

#include <QByteArray>
#include <sys/types.h>

// Files made and read by raw path bytes: QFile cannot name a path that is not UTF-8.

// Writes content to path (created or truncated) with mode; false, with a warning, on failure.
bool WriteFile(const QByteArray& path, const QByteArray& content = {}, mode_t mode = 0644);
// The whole content of the file, or "<missing>" when it cannot be opened.
QByteArray ReadFile(const QByteArray& path);
