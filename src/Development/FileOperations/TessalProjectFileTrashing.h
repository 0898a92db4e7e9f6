#pragma once

// How a reviewed Trash operation ends: the staged item goes to the user's Trash. The
// interface lets tests and other Trash implementations take the place of the desktop's
// own; `TessalNativeProjectFileTrash` is the freedesktop.org home Trash.

#include <filesystem>
#include <optional>

namespace tessal {

class TessalProjectFileTrashing {
public:
    virtual ~TessalProjectFileTrashing() = default;
    // Moves the item at `item` (a file or a folder) to the Trash, recording
    // `originalPath` (absolute) as where it came from, so that the desktop's restore
    // puts it back there. Returns where the item now lives in the Trash, when known.
    // Throws when the item could not be moved; nothing is copied or deleted then.
    virtual std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item,
                                                           const std::filesystem::path& originalPath) = 0;
};

class TessalNativeProjectFileTrash : public TessalProjectFileTrashing {
public:
    // The home Trash (Platform/Trash): info file first, then one rename that never
    // replaces an item; the platform's file error is passed on unchanged.
    std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item,
                                                   const std::filesystem::path& originalPath) override;
};

}  // namespace tessal
