#pragma once

// What the follow-up queue needs of the rest of the application: the chats and the
// selection, the send pipeline's gates and its send of one queued text, the history
// saves, the error and status lines, and what a steered message takes along (linked
// chats, skills).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Integrations/TessalSkillContext.h"
#include "TessalApp/Queue/TessalQueueRecords.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalQueueHost {
public:
    using SkillContextLoader = std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)>;

    virtual ~TessalQueueHost() = default;

    // The chats.
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual const Conversation* selectedConversation() const = 0;
    // The chat for writing (its next save copies it again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    // A message was added to or changed in the chat's transcript.
    virtual void conversationChanged(const Uuid& id) = 0;
    // The saved state changed: the application's derived values are read again.
    virtual void queueStateChanged() = 0;
    virtual void requestHistorySave() = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;

    // What else is running or ending.
    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual bool isScheduledTaskExecuting() const = 0;

    // The send pipeline.
    virtual bool canAcceptCompactionCommand() const = 0;
    virtual bool canAcceptConversationMessage(ComposerMode mode) const = 0;
    // Sends `prompt` as if typed, without the composer's field seeing it.
    virtual void queueSend(const std::string& prompt) = 0;
    virtual void stopGeneration() = 0;
    // The draft as it would be sent, and its length check with `fallback` as the text.
    virtual std::string draftPrompt() const = 0;
    virtual std::optional<std::string> promptLengthError(const std::string& prompt,
                                                         const std::string& fallback) const = 0;
    virtual void setForceConversationNextSend(bool force) = 0;

    // The lines under the composer.
    virtual void setErrorMessage(std::optional<TessalShownText> message) = 0;
    virtual void setStatusMessage(std::optional<TessalShownText> message) = 0;

    // What a steered message takes along.
    virtual std::optional<std::string> linkedChatContext(std::string_view text,
                                                         const Uuid& excludingConversationID) const = 0;
    virtual TessalSkillContextRequest skillContextRequest(const std::string& prompt, ComposerMode mode) const = 0;
    virtual SkillContextLoader skillLoader() const = 0;
    virtual void announceInstalledSkills() = 0;
};

}  // namespace tessal
