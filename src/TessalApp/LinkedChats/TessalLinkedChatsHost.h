#pragma once

// What the linked chats need of the rest of the application: whether a response still
// owns its interactive work run.

#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalLinkedChatsHost {
public:
    virtual ~TessalLinkedChatsHost() = default;
    virtual bool ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const = 0;
};

}  // namespace tessal
