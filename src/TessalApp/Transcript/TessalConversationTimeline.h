#pragma once

// When the work on each task of a conversation began: for every user message that opens
// a task, the start of the activity of the assistant message that answered it. Messages
// that belong to a later response (steering, follow-ups) are left out of the walk. Built
// afresh from the messages; the transcript reads it per row.

#include <map>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalConversationTimeline {
    std::map<Uuid, Date> taskStartDates;

    explicit TessalConversationTimeline(const std::vector<ChatMessage>& messages);
};

}  // namespace tessal
