/*
 * Derives a list item's folder state and display name from its stored data, without file-system
 * calls.
 */
#include "ShellItemData.h"

bool IsFolder(const ShellItemData& data) {
    return data.folder;
}

QString ItemName(const ShellItemData& data) {
    if (!data.location.isFileSystem() || data.location.path().endsWith('/'))
        return {};
    return QString::fromUtf8(data.location.name());
}
