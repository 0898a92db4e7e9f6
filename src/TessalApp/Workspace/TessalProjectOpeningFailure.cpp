#include "TessalApp/Workspace/TessalProjectOpeningFailure.h"

#include <cerrno>
#include <cstring>

#include "Platform/Error.h"
#include "Platform/SafeFile.h"

namespace tessal {
namespace {

// The errno of a failed file call, 0 for any other failure.
int fileErrorCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SafeFileError& error) {
        return error.code();
    } catch (...) {
        return 0;
    }
}

}  // namespace

TessalShownText projectOpeningFailure(std::exception_ptr failure, std::string folder) {
    const int code = failure ? fileErrorCode(failure) : 0;
    if (code == 0) return TessalShownText::sentenceOf(std::move(failure));
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return TessalShownText::format(
                "workspaceFolderMissing",
                "The folder “%@” no longer exists. It may have been moved, renamed or deleted.", {folder});
        case EACCES:
        case EPERM:
            return TessalShownText::format("workspaceFolderNotPermitted",
                                           "Tessal is not allowed to open the folder “%@”.", {folder});
        default:
            // The system's own words for a rarer failure, beside the table's sentence.
            return TessalShownText::format("workspaceFolderUnreadable", "The folder “%@” could not be read (%@).",
                                           {folder, std::string(std::strerror(code))});
    }
}

}  // namespace tessal
