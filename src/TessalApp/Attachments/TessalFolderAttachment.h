#pragma once

// The records that carry attached folders from the scan to the request: one scanned
// folder with its counts, the composer's folder draft, what one import or drop yields,
// and the errors of the scan and of merging into the draft. Plain values; the scan is
// TessalFolderAttachmentScan.h, the draft's owner TessalComposerAttachmentState.h.

#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Error.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalFolderAttachmentSummary {
    int includedFileCount = 0;
    int skippedFileCount = 0;
    bool isLimited = false;

    bool operator==(const TessalFolderAttachmentSummary&) const = default;
};

struct TessalFolderAttachment {
    Uuid id;
    std::string name;
    std::string context;  // the scan's evidence text
    TessalFolderAttachmentSummary summary;

    bool operator==(const TessalFolderAttachment&) const = default;
};

struct TessalFolderAttachmentDraft {
    Uuid folderDraftToken = Uuid::random();
    std::vector<TessalFolderAttachment> folders;
    bool isLoading = false;
};

// The images of the composer's next message.
struct TessalScreenshotDraft {
    Uuid imageDraftToken = Uuid::random();
    std::vector<TessalImageAttachment> images;
    bool isLoading = false;
};

// The yield of one folder import or one drop.
struct TessalComposerAttachments {
    std::vector<TessalImageAttachment> images;
    std::vector<TessalFolderAttachment> folders;
};

// A folder that cannot be attached: `invalidFolder` (refused, not a folder, a link,
// changed while opened) or `readFailed` (the chosen folder could not be listed).
class TessalFolderAttachmentError : public Error {
public:
    enum class Kind { invalidFolder, readFailed };
    static TessalFolderAttachmentError invalidFolder();
    static TessalFolderAttachmentError readFailed(const std::string& detail);
    Kind kind() const { return kind_; }

private:
    TessalFolderAttachmentError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

// A merge that would break the folder draft's limits.
class TessalFolderAttachmentDraftError : public Error {
public:
    // `folderBesideImages` and `imageBesideFolders`: what was added does not fit the
    // analysis budget that folders and images share in one message.
    enum class Kind { tooMany, contextTooLarge, folderBesideImages, imageBesideFolders };
    explicit TessalFolderAttachmentDraftError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
