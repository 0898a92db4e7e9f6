#pragma once

// What the send pipeline needs of the rest of the application: the chats, the selection
// and their saves, whether it quits or a scheduled task runs, the selected chat's mode
// rules, the web, the status line, and what other features do when a response ends.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "TessalApp/Core/ComposerMode.h"
#include "TessalApp/Projects/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class DevelopmentWorkspace;
class TessalWebAccessing;

class TessalSendingHost {
public:
    virtual ~TessalSendingHost() = default;

    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual const std::vector<Conversation>& chats() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual const Conversation* selectedConversation() const = 0;
    // The chat or message for writing (the next save copies the chat again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    // A message was added to or changed in the chat.
    virtual void conversationChanged(const Uuid& conversationID) = 0;
    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void sortConversationsNewestFirst() = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;
    // Writes at most once per 250 ms, always the latest state.
    virtual void requestHistorySave() = 0;
    virtual void setStatusMessage(std::optional<std::string> message) = 0;
    virtual void setWorkspaceError(std::optional<TessalWorkspaceError> error) = 0;

    // The selected chat: whether its mode is fixed, and which modes it may run in now.
    virtual bool isConversationModeLocked() const = 0;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    virtual bool canRunInSelectedConversation(ComposerMode mode) const = 0;
    // The user chose a mode: a new chat held in Chat for background work keeps it.
    virtual void keepChosenComposerMode() = 0;
    // A new chat held in Chat for background work returns to Work once that work ended.
    virtual void releaseNewChatMode() = 0;

    virtual const std::shared_ptr<TessalWebAccessing>& webAccess() const = 0;

    // What a response's end and the user's stop ask of other features: the handed-over
    // computer work stops; a reply that asked for a hand-off shows it (true when shown)
    // or drops it.
    virtual void stopComputerWork() = 0;
    virtual bool presentPendingChatHandoff(const Uuid& generationID, bool completed) = 0;
    virtual void dismissPendingChatHandoff(const Uuid& generationID) = 0;
    // Reads the project's changes again, then runs `done` (main thread); an agent run's
    // end shows what the run left behind first.
    virtual void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                         const std::optional<std::filesystem::path>& expectedURL,
                                         std::function<void()> done) = 0;
    // A reply's suggested questions arrived: the composer's suggestion reads them.
    virtual void suggestedQuestionsChanged() = 0;
};

}  // namespace tessal
