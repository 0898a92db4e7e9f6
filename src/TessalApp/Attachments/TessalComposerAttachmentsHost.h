#pragma once

// What the composer's attachments need of the rest of the application: whether a mode
// fits the selected chat, the quit and scheduled-run flags, and the lines under the
// composer.

#include <optional>
#include <string>

#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

class TessalComposerAttachmentsHost {
public:
    virtual ~TessalComposerAttachmentsHost() = default;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual std::optional<std::string> statusMessage() const = 0;
    virtual void setStatusMessage(std::optional<TessalShownText> message) = 0;
    virtual void setErrorMessage(std::optional<TessalShownText> message) = 0;
    // An import starts: the error line of an earlier one goes.
    virtual void attachmentsClearError() = 0;
};

}  // namespace tessal
