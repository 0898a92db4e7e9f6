#pragma once

// What the task overview shows of the selected chat, taken at one moment: the project's
// changes (when the chat works in the open folder outside Chat mode), the latest reply
// with its activity, and the images the user attached. The overview's actions check that
// the snapshot still describes the screen before they act (TessalTaskOverviewModel).

#include <optional>
#include <string>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Uuid.h"

namespace tessal {

struct Conversation;

struct TessalTaskOverviewProject {
    std::optional<std::string> path;
    std::vector<DevelopmentChange> changes;

    // The files the run created (changes without a "before"), in order, not merged.
    std::vector<DevelopmentChange> outputs() const;
};

struct TessalTaskOverviewSnapshot {
    std::optional<Uuid> conversationID;
    TessalTaskOverviewProject project;
    // The chat's last assistant message, when it has an activity log.
    std::optional<ChatMessage> response;
    // The images of the user's messages in order, the first of each identifier.
    std::vector<TessalImageAttachment> sources;

    TessalTaskOverviewSnapshot() = default;
    TessalTaskOverviewSnapshot(const Conversation* conversation, TessalTaskOverviewProject project);
};

}  // namespace tessal
