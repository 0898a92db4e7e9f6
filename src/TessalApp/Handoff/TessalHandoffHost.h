#pragma once

// What continuing and handing off a chat need of the rest of the application besides the
// shared chats and quit state: a chat in and out of the list, the sidebar's organisation,
// choosing a chat, the gates of other features, the project folder's loading and the send
// pipeline. The application model implements it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Conversations/TessalChatActionAvailability.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

class TessalHandoffHost {
public:
    virtual ~TessalHandoffHost() = default;

    // A new chat at the top of the list, and a chat taken out again, told to the views.
    virtual void insertChat(const Conversation& chat) = 0;
    virtual void withdrawChat(const Uuid& id) = 0;
    virtual bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) = 0;
    // The chats the sidebar lists under a project.
    virtual std::vector<const Conversation*> allSidebarProjectChats(const std::string& path) const = 0;
    virtual void selectChatID(std::optional<Uuid> id, bool loadProject) = 0;
    virtual void startNewChat() = 0;

    // The gates of the other features.
    virtual std::optional<TessalChatActionAvailability> chatActionAvailability(const Uuid& id) const = 0;
    virtual bool canLeaveForegroundChat() const = 0;
    virtual bool isChatActiveInSidebar(const Uuid& id) const = 0;
    virtual bool canMoveChatToProject() const = 0;
    // Whether the response is the interactive Work run the user follows now.
    virtual bool ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const = 0;

    // The project folder: a new selection token, its load (`done` on the main thread when
    // it has ended) and closing it.
    virtual Uuid prepareWorkspaceSelection(const std::filesystem::path& folder,
                                           const std::optional<std::string>& projectPath) = 0;
    virtual void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                                     std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                                     std::function<void()> done) = 0;
    virtual void clearWorkspace() = 0;

    // The send pipeline: the text it would send now (a queued message in place of the
    // draft), the gate of a send of the composer's draft, and that send.
    virtual const std::string& sendDraft() const = 0;
    virtual bool canSend() const = 0;
    virtual void send() = 0;
};

}  // namespace tessal
