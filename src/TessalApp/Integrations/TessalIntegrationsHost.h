#pragma once

// What the integrations need of the rest of the application besides the quit: whether the
// chat of a response is the one on screen while that response is still live.

#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalIntegrationsHost {
public:
    virtual ~TessalIntegrationsHost() = default;
    virtual bool responseIsOnScreen(const TessalResponseIdentity& response) const = 0;
};

}  // namespace tessal
