/*
 * Forwards a Trash request to the platform's Trash and passes its result or exception on
 * unchanged.
 */
#include "Development/FileOperations/TessalProjectFileTrashing.h"

#include "Platform/Trash.h"

namespace tessal {

std::optional<std::filesystem::path> TessalNativeProjectFileTrash::trashItem(
    const std::filesystem::path& item, const std::filesystem::path& originalPath) {
    return trash::moveToTrash(item, originalPath);
}

}  // namespace tessal
