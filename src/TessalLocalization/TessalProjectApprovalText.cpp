/*
 * Keeps the command review texts as pairs of resource key and English fallback, and looks them up
 * in the shared localized bundle. The public functions go through one helper, which differs only
 * in whether a language is given. The array of messages is the second path: it feeds both the
 * listing and the re-translation of a text made earlier.
 */
#include "TessalLocalization/TessalProjectApprovalText.h"

#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalProjectApprovalText {

namespace {

constexpr TessalMessage commandNeedsReviewMessage{"projectApprovalCommandNeedsReview", "Command needs your review"};
constexpr TessalMessage commandMayChangeProjectFilesMessage{
    "projectApprovalCommandMayChangeProjectFiles",
    "Review this local command before running it. Its project code may change files inside the selected project."};
constexpr TessalMessage commandNotPermittedMessage{"projectApprovalCommandNotPermitted",
                                                   "This command is not permitted in project mode."};
constexpr TessalMessage defaultReviewReasonMessage{"projectApprovalDefaultReviewReason",
                                                   "Review this project command before it runs."};

// Filled by hand, so a new message must be added here as well as above. One left out would still
// be returned by its own function, but allMessages would not list it and inSavedLanguage could not
// recognise its text.
constexpr TessalMessage messages[] = {
    commandNeedsReviewMessage,
    commandMayChangeProjectFilesMessage,
    commandNotPermittedMessage,
    defaultReviewReasonMessage,
};

// Looks the message up anew at each call and stores nothing, so a later call can follow a changed
// language choice. An absent language is passed on as it is, not resolved here.
std::string text(const TessalMessage& message, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().string(message.key, message.fallback, language);
}

}  // namespace

std::string commandNeedsReview() { return text(commandNeedsReviewMessage, std::nullopt); }
std::string commandNeedsReview(TessalResourceLanguage language) { return text(commandNeedsReviewMessage, language); }
std::string commandMayChangeProjectFiles() { return text(commandMayChangeProjectFilesMessage, std::nullopt); }
std::string commandMayChangeProjectFiles(TessalResourceLanguage language) {
    return text(commandMayChangeProjectFilesMessage, language);
}
std::string commandNotPermitted() { return text(commandNotPermittedMessage, std::nullopt); }
std::string commandNotPermitted(TessalResourceLanguage language) { return text(commandNotPermittedMessage, language); }
std::string defaultReviewReason() { return text(defaultReviewReasonMessage, std::nullopt); }
std::string defaultReviewReason(TessalResourceLanguage language) { return text(defaultReviewReasonMessage, language); }

// Matching works on the finished text, not on a key. An unmatched text, such as a policy's own
// sentence, comes back as an unchanged copy through value_or.
std::string inSavedLanguage(std::string_view made) {
    return remadeInSavedLanguage(messages, made).value_or(std::string(made));
}

std::span<const TessalMessage> allMessages() { return messages; }

}  // namespace tessal::TessalProjectApprovalText
