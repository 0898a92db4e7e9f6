/*
 * Opens an operation's own staging folder, keeps its descriptor, and checks through that
 * descriptor whether an item can be renamed into it.
 */
#include "Development/FileOperations/TessalProjectFileStaging.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Development/Basics/DevelopmentError.h"

namespace tessal {

TessalProjectFileStaging::TessalProjectFileStaging(const std::filesystem::path& rootURL, const Uuid& operationID,
                                                   std::string name)
    : leaf_(std::move(name)) {
    constexpr const char* kUnavailable = "Private Trash staging contains an unavailable directory or symbolic link.";
    auto folder = rootURL / operationID.text();
    FileDescriptor current;
    try {
        safe_file::WalkOptions options;
        options.create = true;
        current = safe_file::walk(folder, options).folder;
    } catch (const WalkError& error) {
        // A failed start or creation has its own message; a bad name or a component that cannot be
        // opened shares the one after the switch.
        switch (error.step()) {
            case WalkError::Step::start:
                throw DevelopmentError("Private Trash staging is unavailable.");
            case WalkError::Step::create:
                throw DevelopmentError("Private Trash staging could not be created.");
            case WalkError::Step::name:
            case WalkError::Step::open:
                break;
        }
        throw DevelopmentError(kUnavailable);
    }
    descriptor_ = std::move(current);
    // Built in the body because leaf_ is declared after url_: in the initializer list, url_ would
    // be set up first and read leaf_ before it exists.
    url_ = folder / leaf_;
}

void TessalProjectFileStaging::requireSameVolume(const TessalProjectFileIdentity& identity) const {
    struct stat info {};
    // A rename cannot cross file systems, so the device numbers must match.
    if (::fstat(descriptor_.get(), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != identity.device) {
        throw DevelopmentError("Trash requires private staging on the same volume. No project item was changed.");
    }
    // Starts as true, so a name that cannot be checked is treated as occupied and refused.
    bool occupied = true;
    try {
        occupied = safe_file::statAt(descriptor_.get(), leaf_).has_value();
    } catch (const SafeFileError&) {
    }
    if (occupied) throw DevelopmentError("The private Trash staging destination is occupied.");
}

}  // namespace tessal
