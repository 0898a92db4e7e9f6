#pragma once

// The composer's state frozen for one send, before anything is appended to the chat:
// the draft, the attachments' text, the snapshot a request is built from, the parsed
// /compact command with its prepared request, and the response that was started.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/Conversation/TessalConversationCompaction.h"

namespace tessal {

struct TessalConversationSubmissionDraft {
    // What the user typed (trimmed unless it became a task attachment); may be empty.
    std::string enteredPrompt;
    // What is sent: the entered prompt, or the fixed folder or screenshot prompt.
    std::string prompt;
    std::vector<TessalImageAttachment> images;
    // The attached folders' description; empty without folders.
    std::string folderContext;
};

struct TessalConversationCompactionSubmission {
    TessalConversationCompactionCommand command;
    TessalConversationCompactionRequest request;
};

struct TessalConversationSubmission {
    TessalConversationSubmissionDraft draft;
    // Present exactly when the prompt is the /compact command.
    std::optional<TessalConversationCompactionSubmission> compaction;
    // The reference message standing for the already compacted part of the chat.
    std::optional<ChatMessage> compactedMemory;
};

struct TessalConversationSubmissionAttachments {
    // The non-empty ones of the folder and linked-chat context, joined by a blank line.
    std::string attachedContext;
    std::optional<std::string> linkedChatContext;
    // The instructions of the skills the request invokes, once the run operation loaded them.
    std::optional<std::string> skillContext;
};

struct TessalConversationSubmissionContext {
    // The chat's messages ending with the new user message.
    std::vector<ChatMessage> history;
    // The chat's context map after the new user message's entry was added.
    std::map<std::string, std::string> previousContext;
    TessalConversationSubmissionAttachments attachments;
    // The chat's summary as it stood before this send.
    std::optional<TessalConversationCompaction> compaction;
};

struct TessalStartedConversationResponse {
    TessalResponseIdentity identity;
    Uuid userMessageID;
    TessalConversationSubmissionContext context;
};

}  // namespace tessal
