#pragma once

// Names one assistant response: the run that writes it, the chat and the message it
// writes into. Every asynchronous update of a response carries it; never stored.

#include "Platform/Uuid.h"

namespace tessal {

struct TessalResponseIdentity {
    Uuid generationID;
    Uuid conversationID;
    Uuid messageID;

    bool operator==(const TessalResponseIdentity&) const = default;
};

}  // namespace tessal
