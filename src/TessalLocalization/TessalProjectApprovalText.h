#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TessalLocalization/TessalMessage.h"
#include "TessalLocalization/TessalResourceLanguage.h"

// Texts with which a command is put to the user for review.
// A message without placeholders has two forms: `member()` in the saved language of the
// moment, `member(language)` in a given one. A message with placeholders takes its values
// in placeholder order and an optional language (absent: the saved choice).
namespace tessal::TessalProjectApprovalText {

// Command review.
std::string commandNeedsReview();
std::string commandNeedsReview(TessalResourceLanguage language);
std::string commandMayChangeProjectFiles();
std::string commandMayChangeProjectFiles(TessalResourceLanguage language);
std::string commandNotPermitted();
std::string commandNotPermitted(TessalResourceLanguage language);
std::string defaultReviewReason();
std::string defaultReviewReason(TessalResourceLanguage language);

// A text of this table made earlier, in whichever language was saved then, made again in
// the saved language of this moment; any other text (a policy's own sentence) as it is.
std::string inSavedLanguage(std::string_view text);

// Every message of this table, in declaration order.
std::span<const TessalMessage> allMessages();

}  // namespace tessal::TessalProjectApprovalText
