/*
 * Resolves messages through one string-table bundle that is loaded at the first lookup and shared
 * by the later ones. Plain and formatted texts both hand the bundle the message's key together
 * with its English fallback.
 */
#include "TessalConversation/Text/TessalConversationText.h"

#include "Platform/Immortal.h"
#include "TessalLocalization/TessalLocalizedBundle.h"
#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalConversationText {
namespace {

const TessalLocalizedBundle& bundle() {
    // A function-local static is initialised once even when several threads ask first, so the
    // tables are not loaded per lookup.
    static const auto& application = immortal<TessalLocalizedBundle>(loadTessalResourceBundle("Tessal_Tessal.bundle"));
    return application;
}

// Kept by hand: a constant added to the header but not here is missing from allMessages. Static
// storage keeps the returned span valid.
constexpr TessalMessage messages[] = {
    historyOpenFailed,
    historyUnavailable,
    historyRecoveryCopy,
    interruptedOnClose,
    compactionNoHistory,
    compactionAlreadyCompact,
    compactionInputTooLarge,
    compactionInvalidSummary,
    compactionAttachments,
    compactionSaveFailed,
    compactionContextFull,
    finished,
    planReady,
    changedFiles,
    latestCheckTimedOut,
    latestCheckFailed,
    latestCheckPassed,
    lastCommandTimedOut,
    lastCommandFailed,
    lastCommandPassed,
    checksNotRun,
    developmentSummary,
};

}  // namespace

std::string string(const TessalMessage& message) { return bundle().string(message.key, message.fallback); }

std::string format(const TessalMessage& message, const std::vector<TessalFormatArgument>& arguments) {
    return bundle().format(message.key, message.fallback, arguments);
}

std::span<const TessalMessage> allMessages() { return messages; }

}  // namespace tessal::TessalConversationText
