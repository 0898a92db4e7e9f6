#pragma once

// The activity log of agent responses and the activity panel's target: development and
// sub-agent events become entries of the right assistant message, and the panel follows
// one target in the selected chat. The agent's approvals and questions are reached through
// it (`requests`). Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Basics/TessalActivityContent.h"
#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Chat/TessalSubagentActivity.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalChatList;
class TessalConversationMessagesModel;

class TessalActivityModel : public QObject {
    Q_OBJECT
    // The agent's approvals and questions, with what is on screen.
    Q_PROPERTY(tessal::TessalAgentRequestsModel* requests READ requests CONSTANT)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalConversationMessagesModel* selectedMessages = nullptr;
        TessalAgentRequestsModel* requests = nullptr;
    };
    explicit TessalActivityModel(Collaborators collaborators, QObject* parent = nullptr);

    TessalAgentRequestsModel* requests() const { return requests_; }

    // Events into the response's activity log; a sub-agent's only while the log works.
    void recordDevelopmentActivity(const DevelopmentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    void recordSubagentEvent(const TessalSubagentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    // What the activity panel tracks: only in the selected chat.
    std::optional<ChatMessage> trackedMessage() const;
    std::optional<TessalSubagentActivity> trackedSubagent() const;
    std::optional<ResponseActivity> trackedActivity() const;
    // Hides the workspace panel, then points the activity panel at the target (a new
    // selection every time); nothing when the target is not in the selected chat.
    void openActivity(const Uuid& conversationID, const Uuid& messageID, const std::optional<Uuid>& subagentID,
                      const std::optional<Uuid>& entryID);
    // Empty texts stand for no sub-agent and no entry.
    Q_INVOKABLE void openActivity(const QString& conversationID, const QString& messageID, const QString& subagentID,
                                  const QString& entryID);

private:
    std::optional<TessalActivityContent> localizedActivityContent(const DevelopmentEvent& event) const;
    const ChatMessage* findMessage(const Uuid& conversationID, const Uuid& messageID) const;

    std::shared_ptr<MainExecutor> executor_;
    TessalChatList* chats_;
    TessalAppNavigationState* navigation_;
    TessalConversationMessagesModel* selectedMessages_;
    TessalAgentRequestsModel* requests_;
};

}  // namespace tessal
