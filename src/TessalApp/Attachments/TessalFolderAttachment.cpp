#include "TessalApp/Attachments/TessalFolderAttachment.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

TessalFolderAttachmentError TessalFolderAttachmentError::invalidFolder() {
    return {Kind::invalidFolder, TessalAppText::string("folderAttachmentInvalidFolder",
                                                       "Drop a readable folder. Symbolic links are not supported.")};
}

TessalFolderAttachmentError TessalFolderAttachmentError::readFailed(const std::string& detail) {
    return {Kind::readFailed,
            TessalAppText::bundle().format("folderAttachmentReadFailed", "Could not read the folder. %@", {detail})};
}

TessalFolderAttachmentDraftError::TessalFolderAttachmentDraftError(Kind kind)
    : Error(kind == Kind::tooMany
                ? TessalAppText::string("folderAttachmentTooMany", "Attach up to four folders at a time.")
                : TessalAppText::string("folderAttachmentContextTooLarge",
                                        "The attached folders and message exceed the analysis limit. Remove a folder "
                                        "or shorten your message.")),
      kind_(kind) {}

}  // namespace tessal
