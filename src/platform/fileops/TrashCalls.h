#pragma once

#include "FileOperationTypes.h"
#include "OperationContext.h"

#include <QByteArray>

class TreeDelete;
class TreeTransfer;

// Moving to the freedesktop trash and back. Worker threads only: each call is a few system
// calls, or a copy when the trash lies on another file system.

// Trashes the item at path through GIO's g_file_trash, which writes the .trashinfo first
// (created exclusively, Path percent-encoded from the raw bytes) and uses a mount's own
// .Trash-$uid only when it is a real folder owned by the user. Where the item cannot be
// trashed (no trash on its file system), asks whether to delete it for good with deleter.
Outcome TrashItem(OperationContext& context, TreeDelete& deleter, const QByteArray& path);

// Moves a trashed item back to its original path, never replacing what is there now without
// asking, making its folder again when that is gone; removes the info file only once the
// item is back. An item of a mount's trash goes back only strictly below the mount's top
// folder, its missing folders made there and none reached through a symbolic link; any other
// is refused with the reason.
Outcome RestoreItem(OperationContext& context, TreeTransfer& transfer, const TrashedItem& item);
