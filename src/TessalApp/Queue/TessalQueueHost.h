#pragma once

// What the follow-up queue needs of the rest of the application beyond its collaborators
// (the chats, the quit, the status lines): whether a scheduled task runs, the send
// pipeline's gates and its send of one queued text, and what a steered message takes
// along (linked chats, skills).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Integrations/TessalSkillContext.h"
#include "TessalApp/Queue/TessalQueueRecords.h"

namespace tessal {

class TessalQueueHost {
public:
    using SkillContextLoader = std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)>;

    virtual ~TessalQueueHost() = default;

    // What else is running.
    virtual bool isScheduledTaskExecuting() const = 0;

    // The send pipeline.
    virtual bool canAcceptCompactionCommand() const = 0;
    virtual bool canAcceptChatMessage(ComposerMode mode) const = 0;
    // Sends `prompt` as if typed, without the composer's field seeing it.
    virtual void sendQueued(const std::string& prompt) = 0;
    virtual void stopGeneration() = 0;
    // The draft as it would be sent, and its length check with `fallback` as the text.
    virtual std::string draftPrompt() const = 0;
    virtual std::optional<std::string> promptLengthError(const std::string& prompt,
                                                         const std::string& fallback) const = 0;

    // What a steered message takes along.
    virtual std::optional<std::string> linkedChatContext(std::string_view text,
                                                         const Uuid& excludingConversationID) const = 0;
    virtual TessalSkillContextRequest skillContextRequest(const std::string& prompt, ComposerMode mode) const = 0;
    virtual SkillContextLoader skillLoader() const = 0;
    virtual void announceInstalledSkills() = 0;
};

}  // namespace tessal
