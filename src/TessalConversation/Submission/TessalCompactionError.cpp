/*
 * Turns the stored kind into localized text by looking up one conversation string per case, at the
 * time of the call.
 */
#include "TessalConversation/Submission/TessalCompactionError.h"

#include "TessalConversation/Text/TessalConversationText.h"

namespace tessal {

std::string TessalCompactionError::message() const {
    using namespace TessalConversationText;
    switch (kind_) {
        case Kind::noHistory:
            return string(compactionNoHistory);
        case Kind::alreadyCompact:
            return string(compactionAlreadyCompact);
        case Kind::inputTooLarge:
            return string(compactionInputTooLarge);
        case Kind::invalidSummary:
            return string(compactionInvalidSummary);
        case Kind::attachments:
            return string(compactionAttachments);
        case Kind::saveFailed:
            return string(compactionSaveFailed);
        case Kind::contextFull:
            return string(compactionContextFull);
    }
    // Reached only if kind_ holds a value outside the enumerators; without a default label,
    // compilers can warn when a new kind lacks its case.
    return {};
}

}  // namespace tessal
