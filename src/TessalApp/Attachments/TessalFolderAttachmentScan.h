#pragma once

// The read-only scan of an attached folder into bounded evidence text: the root and
// name policy, a depth-first walk through descriptors that never follows a link, the
// UTF-8 excerpts and the exact context format. Runs on a worker, one folder after
// another (`TessalFolderAttachmentLoader`); the application model merges the results.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "TessalApp/Attachments/TessalFolderAttachment.h"

namespace tessal {

namespace TessalFolderAttachmentPolicy {

// Whether one entry name may be opened and read.
bool allows(std::string_view name);
// Whether a chosen folder may be scanned at all (not the home folder, not a system or
// shared folder, not a credential or secret folder).
bool allowsRoot(const std::filesystem::path& folder);

}  // namespace TessalFolderAttachmentPolicy

namespace TessalFolderAttachmentText {

// `text` in double quotes with backslash, quotes and every control, bidirectional and
// line-separating character escaped, so no name can add a line or close the quotation.
std::string quoted(std::string_view text);
// The longest prefix of `bytes` within `limit` that is whole UTF-8, or nullopt when the
// data is not text (see the scan's rules for a cut inside a character).
std::optional<std::string> textPrefix(std::string_view bytes, std::size_t limit);
bool isIncompleteScalar(std::string_view tail);

}  // namespace TessalFolderAttachmentText

class TessalFolderAttachmentLoader {
public:
    // Scans `folder` (an absolute path). Throws TessalFolderAttachmentError, or
    // CancellationError once `stop` is requested; every descriptor is closed either way.
    static TessalFolderAttachment load(const std::filesystem::path& folder, std::stop_token stop = {});
};

}  // namespace tessal
