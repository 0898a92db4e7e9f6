#pragma once

// The user's Trash as the freedesktop.org Trash specification lays it out, written by
// us: the item goes to `files/NAME` and `info/NAME.trashinfo` records where it came
// from, so the desktop's file manager (or trash-restore) puts it back there. The item
// is moved with one rename that never replaces anything; nothing is ever copied.
// For removing a file for good use SafeFile.h's unlinkAt.

#include <filesystem>

#include "Platform/Date.h"

namespace tessal::trash {

// $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
std::filesystem::path homeTrashDirectory();

// Moves the item at `item` (a file or a folder, not followed when it is a link) into
// the home Trash, recording `originalPath` (absolute) and `deletedAt` (local time).
// NAME is the original path's last component, or "NAME.2", "NAME.3"… when taken. The
// info file is created exclusively first and removed again when the move fails.
// Returns the item's path in the Trash. Throws SafeFileError: EXDEV when the Trash is
// on another file system than the item.
std::filesystem::path moveToTrash(const std::filesystem::path& item, const std::filesystem::path& originalPath,
                                  Date deletedAt = Date::now());

}  // namespace tessal::trash
