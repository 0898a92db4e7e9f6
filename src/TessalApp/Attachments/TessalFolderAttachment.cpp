/*
 * Pairs each folder failure with a kind that callers can branch on and a sentence for the user,
 * looked up at the moment the error is made. The scan's errors come from two static makers that
 * fix kind and text together, while the draft error takes a kind and derives its sentence from it.
 */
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

namespace {

std::string draftErrorText(TessalFolderAttachmentDraftError::Kind kind) {
    using Kind = TessalFolderAttachmentDraftError::Kind;
    switch (kind) {
        case Kind::tooMany:
            return TessalAppText::string("folderAttachmentTooMany", "Attach up to four folders at a time.");
        // Leaves the switch for the return at the end, so the function still yields a sentence
        // when no other case has returned.
        case Kind::contextTooLarge:
            break;
        case Kind::folderBesideImages:
            return TessalAppText::string("folderAttachmentBesideImages",
                                         "This folder does not fit beside the attached images: folders and images "
                                         "share one message's analysis limit. Remove an image or attach a smaller "
                                         "folder.");
        case Kind::imageBesideFolders:
            return TessalAppText::string("screenshotImageBesideFolders",
                                         "This image does not fit beside the attached folders: folders and images "
                                         "share one message's analysis limit. Remove a folder or an image.");
    }
    return TessalAppText::string(
        "folderAttachmentContextTooLarge",
        "The attached folders and message exceed the analysis limit. Remove a folder or shorten your message.");
}

}  // namespace

// The base class is initialised before kind_, so the sentence has to come from the parameter;
// kind_ holds no value yet at that point.
TessalFolderAttachmentDraftError::TessalFolderAttachmentDraftError(Kind kind)
    : Error(draftErrorText(kind)), kind_(kind) {}

}  // namespace tessal
