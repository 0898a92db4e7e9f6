#pragma once

// The agent tool that reads a chat linked in the request, page by page: the frozen
// snapshot of that chat, the page record and the answer to one call. Plain C++;
// TessalLinkedChats makes the context and checks on the main thread that the response
// still owns its run.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

// One linked chat: in a context its whole visible transcript, in a page one slice of it.
struct TessalLinkedChatSnapshot {
    Uuid conversationID;
    std::string title;
    std::string text;

    bool operator==(const TessalLinkedChatSnapshot&) const = default;
};

struct TessalLinkedChatPage {
    TessalLinkedChatSnapshot snapshot;
    std::optional<std::size_t> nextOffset;
};

// The chats one agent response may read, frozen when its run starts. Each snapshot
// carries the byte offset of every `checkpointStride`-th scalar, so that a page of a
// large transcript is found without counting from the start.
struct TessalLinkedChatToolContext {
    struct Frozen {
        TessalLinkedChatSnapshot snapshot;
        std::size_t scalarCount = 0;
        std::vector<std::size_t> checkpoints;
    };
    TessalResponseIdentity response;
    std::vector<Frozen> snapshots;

    static constexpr std::size_t checkpointStride = 1024;
    static Frozen freeze(TessalLinkedChatSnapshot snapshot);
};

struct TessalLinkedChatTools {
    static constexpr std::size_t titleBytes = 120;
    static constexpr std::size_t pageScalars = 1000;
    static constexpr std::size_t pageBytes = 1500;
    static constexpr std::size_t shrinkScalars = 50;
    static constexpr double maximumOffset = 2147483647.0;

    static const DevelopmentExternalTool& definition();
    static bool handles(const DevelopmentToolCall& call);

    // "role:\ncontent" for every user and assistant message, one blank line between them.
    static std::string visibleTranscript(const std::vector<ChatMessage>& messages);

    // Answers one call from the frozen context; `isSaved` says whether a chat is still in
    // the history. Bad arguments come back as error results with the tool's fixed English
    // sentences; nothing here throws but the JSON writer.
    static DevelopmentExternalResult execute(const DevelopmentToolCall& call,
                                             const TessalLinkedChatToolContext& context,
                                             const std::function<bool(const Uuid&)>& isSaved);

    // The compact JSON of a page: upper-case identifier, "/" written "\/".
    static std::string encode(const TessalLinkedChatPage& page);
};

}  // namespace tessal
