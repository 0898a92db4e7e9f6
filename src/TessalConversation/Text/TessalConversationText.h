/*
 * Pairs each table key with its English fallback as a compile-time constant, and turns such a pair
 * into display text through two lookups, one plain and one that fills placeholders. Callers pass
 * the constant rather than a key, so key and fallback cannot drift apart between call sites. The
 * key, not the constant's name, is what the tables are searched by, so a renamed key must be
 * renamed in the tables too.
 */
#pragma once

// The user-facing texts of conversation coordination, looked up by key in the
// application's string tables with the English text as the fallback.

#include <span>
#include <string>
#include <vector>

#include "TessalLocalization/TessalFormatArgument.h"
#include "TessalLocalization/TessalMessage.h"

namespace tessal::TessalConversationText {

// The %@ takes one text argument, so this message goes through format rather than string.
inline constexpr TessalMessage historyOpenFailed{"statusHistoryOpenFailed",
                                                 "Your conversation history could not be opened. %@"};
// Tells the user that no backup exists and new chats stay in memory, so it must not be swapped
// with historyRecoveryCopy, which says that a copy was kept.
inline constexpr TessalMessage historyUnavailable{
    "statusHistoryUnavailable",
    "History could not be read or backed up. New chats will stay in memory to preserve the original file."};
inline constexpr TessalMessage historyRecoveryCopy{
    "statusHistoryRecoveryCopy",
    "Your previous history could not be read. A recovery copy has been kept alongside your conversation history."};
inline constexpr TessalMessage interruptedOnClose{"statusInterruptedOnClose", "Interrupted when Tessal closed"};

inline constexpr TessalMessage compactionNoHistory{"compactionNoHistory",
                                                   "Send a message before compacting this chat."};
inline constexpr TessalMessage compactionAlreadyCompact{"compactionAlreadyCompact",
                                                        "There are no new messages to compact."};
inline constexpr TessalMessage compactionInputTooLarge{
    "compactionInputTooLarge",
    "This compaction request is too large. Shorten its focus instructions or the latest message."};
inline constexpr TessalMessage compactionInvalidSummary{
    "compactionInvalidSummary", "The model did not return a usable compact summary. Try /compact again."};
// The wording promises that the attachments are still in the draft, so it fits only a refusal that
// leaves the draft untouched.
inline constexpr TessalMessage compactionAttachments{
    "compactionAttachments",
    "Remove unsent attachments before running /compact. Your attachments are still in the draft."};
// Promises that the earlier context survives, so it may be shown only when the failed save has not
// replaced that context.
inline constexpr TessalMessage compactionSaveFailed{
    "compactionSaveFailed", "The compact summary could not be saved. Your previous context is preserved."};
inline constexpr TessalMessage compactionContextFull{
    "compactionContextFull",
    "This message and the saved summary exceed the context limit. Shorten the message or start a new chat."};

inline constexpr TessalMessage finished{"statusFinished", "Finished"};
inline constexpr TessalMessage planReady{"statusPlanReady", "Plan ready"};
// Takes one integer: 3 gives "Changed files: 3" in the fallback. The number follows the noun, so
// the English needs no separate singular form.
inline constexpr TessalMessage changedFiles{"statusChangedFiles", "Changed files: %d"};
// The check and command results start in lower case because they read as a part of a longer line,
// not as a sentence of their own.
inline constexpr TessalMessage latestCheckTimedOut{"statusLatestCheckTimedOut", "latest check timed out"};
inline constexpr TessalMessage latestCheckFailed{"statusLatestCheckFailed", "latest check failed"};
inline constexpr TessalMessage latestCheckPassed{"statusLatestCheckPassed", "latest check passed"};
inline constexpr TessalMessage lastCommandTimedOut{"statusLastCommandTimedOut", "last command timed out"};
inline constexpr TessalMessage lastCommandFailed{"statusLastCommandFailed", "last command failed"};
inline constexpr TessalMessage lastCommandPassed{"statusLastCommandPassed", "last command passed"};
inline constexpr TessalMessage checksNotRun{"statusChecksNotRun", "checks not run"};
// Takes three texts in order. For example "Finished", "Changed files: 3" and "latest check passed"
// give "Finished · Changed files: 3 · latest check passed".
inline constexpr TessalMessage developmentSummary{"statusDevelopmentSummary", "%@ · %@ · %@"};

// The message's text in the interface language.
std::string string(const TessalMessage& message);
// The arguments must match the message's placeholders in number, order and kind, since the
// compiler does not check them against the text.
std::string format(const TessalMessage& message, const std::vector<TessalFormatArgument>& arguments);

// Every message above, for the tests that check the tables.
std::span<const TessalMessage> allMessages();

}  // namespace tessal::TessalConversationText
