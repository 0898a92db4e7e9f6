#pragma once

// What the views that show a chat's messages hear of one message's change, so that a
// writer below them tells each change once without knowing which views are open.

#include "Platform/Uuid.h"

namespace tessal {

class TessalMessageViews {
public:
    // What changed: the text alone, the first text of a reply (its row redraws whole),
    // the activity log, or anything.
    enum class Change { text, firstText, activity, whole };

    virtual ~TessalMessageViews() = default;
    virtual void messageChanged(const Uuid& conversationID, const Uuid& messageID, Change change) = 0;
};

}  // namespace tessal
