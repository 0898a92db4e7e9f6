#pragma once

// What of a saved chat is sent to a model, and within which byte limits: the chat
// system prompts, the bounded history of a chat request with its context blocks, the
// prior messages and transcript handed to an agent run, the block of project structure
// and selected files, and the one byte cut of the application. Pure functions; every
// limit counts UTF-8 bytes and every cut keeps whole characters.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "TessalCore/Conversation/TessalConversationCompaction.h"

namespace tessal {

struct TessalBoundedConversationHistory {
    std::vector<ChatMessage> messages;
    // Older turns were dropped, or a context block of the newest turn was cut or left out.
    bool wasTruncated = false;
};

struct TessalWorkspaceContextPrompt {
    std::string text;
    bool wasTruncated = false;
};

// A file the user selected for a prompt.
struct AttachedFile {
    std::string path;
    std::string content;
};

// Which messages of a transcript were sent while a later response ran, and so belong to it.
struct TessalConversationResponseOwnership {
    std::set<Uuid> ownedMessageIDs;

    explicit TessalConversationResponseOwnership(const std::vector<ChatMessage>& messages);
};

namespace TessalConversationRequestContext {

std::string_view chatSystemPrompt();
std::string_view planSystemPrompt();

inline constexpr std::size_t chatHistoryBudget = 24'000;
inline constexpr std::size_t messageOverhead = 80;
inline constexpr std::size_t imageCost = 4'096;
inline constexpr std::size_t maximumHistoryImages = 4;
inline constexpr std::size_t maximumHistoryImageBytes = 16'777'216;
inline constexpr std::size_t developmentTranscriptMessages = 6;
inline constexpr std::size_t developmentTranscriptBytes = 4'096;
inline constexpr std::size_t workspaceListingBytes = 2'000;
inline constexpr std::size_t contextPromptBytes = 10'000;
inline constexpr std::size_t fileClosingReserve = 100;

// The summary's reference message, when the chat has a usable summary whose last
// message is still among `messages`.
std::optional<ChatMessage> compactionReference(const std::vector<ChatMessage>& messages,
                                               const std::optional<TessalConversationCompaction>& snapshot);

// The chat request's messages, newest turn always whole, older turns whole or not at
// all; each context text attached once, to the newest message that carries it.
TessalBoundedConversationHistory boundedHistory(const std::vector<ChatMessage>& messages,
                                                const std::map<std::string, std::string>& context,
                                                const std::optional<TessalConversationCompaction>& compaction);

// Where the messages that `boundedHistory` can reach begin, for a chat without a usable
// summary (whose reference it looks up among all the messages): the first message of the
// newest turn, not the newest, that would pass the budget even without the context and
// images it may add, at which it stops. Those messages give the same bounded history as
// all of them, so that a send copies a long chat's newest turns, not every message.
std::size_t boundedHistoryStart(const std::vector<ChatMessage>& messages);

// The messages after the compacted part, without compaction turns; no budget.
std::vector<ChatMessage> developmentHistory(const std::vector<ChatMessage>& messages,
                                            const std::optional<TessalConversationCompaction>& compaction);

// The last six user and assistant messages as "role: text" paragraphs, at most the last
// 4,096 bytes; none when nothing is left. Assistant texts lose the tool-call markup some
// models write into replies (markup in code fences and between backticks stays).
std::optional<std::string> developmentConversationContext(const std::vector<ChatMessage>& messages);

// The workspace listing and the selected files within 10,000 bytes.
TessalWorkspaceContextPrompt contextPrompt(std::string_view workspaceContext, const std::vector<AttachedFile>& files);

// At most `limit` bytes, never ending inside a character: a character cut by the limit
// is dropped with its combining marks, except that a four-byte character cut after its
// third byte leaves one U+FFFD.
std::string bytePrefix(std::string_view text, std::size_t limit);

}  // namespace TessalConversationRequestContext
}  // namespace tessal
