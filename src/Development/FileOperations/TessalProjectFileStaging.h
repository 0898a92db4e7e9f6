#pragma once

// Private Trash staging of one operation, and the held folder of an item: an item that
// goes to the Trash is first renamed into FileOperationStaging/<operation id>/ beside
// the journal, on the project's volume, checked there, and only then handed to the
// Trash; the held original folder lets it be renamed back. Both own their descriptors.

#include <filesystem>
#include <string>

#include "Development/FileOperations/TessalProjectFileEntrySnapshot.h"
#include "Platform/SafeFile.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalProjectFileParent {
    FileDescriptor descriptor;  // the folder that holds the item
    std::string leaf;           // the item's name in it
};

class TessalProjectFileStaging {
public:
    // Opens (creating missing folders 0700) `rootURL`/<operation id> from "/" one
    // component at a time without following a link; the item is staged there as
    // `name`. Throws DevelopmentError.
    TessalProjectFileStaging(const std::filesystem::path& rootURL, const Uuid& operationID, std::string name);

    int descriptor() const { return descriptor_.get(); }
    const std::filesystem::path& url() const { return url_; }  // the staged item's path
    const std::string& leaf() const { return leaf_; }

    // Staging must lie on the source item's volume, and nothing may be staged yet.
    void requireSameVolume(const TessalProjectFileIdentity& identity) const;

private:
    FileDescriptor descriptor_;
    std::filesystem::path url_;
    std::string leaf_;
};

}  // namespace tessal
