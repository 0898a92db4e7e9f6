/*
 * Turns the exception of a failed history write into the sentence for the error line. The error
 * code found in a FileError selects a text key and its English fallback, and the folder's path
 * fills the %@ in either. Any other exception still yields a sentence, the general one.
 */
#include "TessalApp/Conversations/TessalHistorySaveFailure.h"

#include <cerrno>
#include <string>
#include <utility>

#include "Platform/AtomicFile.h"

namespace tessal {
namespace {

// The table's key and English text for what the system refused with.
std::pair<const char*, const char*> reasonOf(int code) {
    switch (code) {
        case EROFS:
            return {"statusHistorySaveReadOnly", "Conversation could not be saved: the folder %@ is read-only."};
        case ENOSPC:
            return {"statusHistorySaveFull",
                    "Conversation could not be saved: the disk that holds the folder %@ is full."};
        case EDQUOT:
            return {"statusHistorySaveQuota",
                    "Conversation could not be saved: your disk quota for the folder %@ is used up."};
        case EACCES:
        case EPERM:
            return {"statusHistorySaveDenied",
                    "Conversation could not be saved: you have no permission to write in the folder %@."};
        case ENOENT:
        case ENOTDIR:
            return {"statusHistorySaveMissing",
                    "Conversation could not be saved: the folder %@ is missing or is not a folder."};
        case EIO:
            return {"statusHistorySaveDiskError",
                    "Conversation could not be saved: the disk could not write in the folder %@ (an input/output "
                    "error)."};
        // Also reached with code 0, which stands for a failure that carried no FileError, so the
        // sentence then gives no cause.
        default:
            return {"statusHistorySaveRefused", "Conversation could not be saved: the folder %@ refused the write."};
    }
}

}  // namespace

TessalShownText historySaveFailure(const std::filesystem::path& folder, const std::exception_ptr& failure) {
    int code = 0;
    try {
        // An exception_ptr can only be examined by throwing it again; it must not be null here, as
        // rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        code = error.code();
    } catch (...) {
        // Not the file system's refusal (the encoding, say): the folder is named all the same.
    }
    // With ENOSPC, for example, the key is statusHistorySaveFull and the text says the disk is
    // full.
    const auto [key, fallback] = reasonOf(code);
    return TessalShownText::format(key, fallback, {folder.string()});
}

}  // namespace tessal
