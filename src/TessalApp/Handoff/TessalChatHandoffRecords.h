#pragma once

// The values one hand-off of a chat to a project passes through: what the sheet opens
// with, what the user chose and submits, the marker of a handed-off draft, a chooser the
// agent parked, and the record that undoes a prepared destination. The operations on
// them are the hand-off model's (TessalHandoffModel); the flow object that holds
// them between steps is TessalChatHandoffFlow.

#include <cmath>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

// A hand-off's dates are whole milliseconds, which the history file writes and reads back
// exactly, so that an undo after a save and a reload still finds the chat unchanged.
inline Date handoffDate(Date date) {
    return Date::fromReferenceSeconds(std::round(date.referenceSeconds() * 1000.0) / 1000.0);
}

// The destination being chosen; empty paths while none is chosen, no chat for a new one.
struct TessalChatHandoffSelection {
    std::string projectPath;
    std::string workspacePath;
    std::optional<Uuid> conversationID;

    bool operator==(const TessalChatHandoffSelection&) const = default;
};

// What opens the sheet; its identity is `sourceID`.
struct TessalChatHandoffPresentation {
    Uuid sourceID;
    std::optional<std::string> initialRequest;
    std::optional<TessalChatHandoffSelection> destination;
    // Set when a recognised request named no single project: the user picks one.
    bool requiresDestinationSelection = false;

    bool operator==(const TessalChatHandoffPresentation&) const = default;
};

struct TessalChatHandoffRequest {
    TessalChatHandoffPresentation source;
    TessalChatHandoffSelection destination;
    // As typed, not trimmed.
    std::string prompt;
    bool startsImmediately = false;
};

// The request a hand-off placed into its destination's composer: sending exactly that
// text from that chat is not examined again as a hand-off request.
struct TessalPreparedChatHandoffDraft {
    Uuid destinationID;
    std::string request;
};

// A chooser the agent prepared, opened once its response has completed.
struct TessalPendingChatHandoff {
    TessalResponseIdentity response;
    TessalChatHandoffPresentation presentation;
};

// A written destination chat and what it replaced, so that it can be undone while the
// chat is still exactly as written.
struct TessalChatHandoffTransaction {
    Conversation destination;
    // None when the hand-off created the chat.
    std::optional<Conversation> previousDestination;
    Uuid sourceID;

    // Every field equal, dates included (they are kept at millisecond precision, which the
    // history file writes exactly).
    bool matches(const Conversation& conversation) const { return conversation == destination; }
};

}  // namespace tessal
