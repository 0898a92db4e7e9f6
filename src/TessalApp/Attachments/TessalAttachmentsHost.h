#pragma once

// What the composer's attachments need of the rest of the application: whether a mode
// fits the selected chat, and whether a scheduled task runs.

#include "TessalApp/Basics/ComposerMode.h"

namespace tessal {

class TessalAttachmentsHost {
public:
    virtual ~TessalAttachmentsHost() = default;
    virtual bool isChatModeCompatible(ComposerMode mode) const = 0;
};

}  // namespace tessal
