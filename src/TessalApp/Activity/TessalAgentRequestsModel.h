#pragma once

// The agent's requests to the user: command approvals and question sets, which response
// may ask, when its request is on screen, whose answer counts, and how a finished,
// stopped or quitting run withdraws it. The waiting itself lives in the interactions.
// Main thread only, except the agent's hooks.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/OneShotGate.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalAgentRequestsHost.h"
#include "TessalApp/Basics/TessalAgentQuestionPort.h"
#include "TessalApp/Basics/TessalAnnouncedValues.h"
#include "TessalApp/Basics/TessalNotificationResponseID.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class TessalChatList;
class TessalForegroundRun;
class TessalQuitState;
class TessalStatusLines;

class TessalAgentRequestsModel : public QObject {
    Q_OBJECT
    // The approval and the question on screen as last announced (commandApprovalView(),
    // commandApprovalAlert(), userInputRequestView() and their "approval|question" ids),
    // each announced only when it changed.
    Q_PROPERTY(QVariantMap commandApproval READ announcedCommandApproval NOTIFY commandApprovalChanged)
    Q_PROPERTY(QVariantMap commandApprovalAlert READ announcedCommandApprovalAlert NOTIFY commandApprovalAlertChanged)
    Q_PROPERTY(QVariantMap userInputRequest READ announcedUserInputRequest NOTIFY userInputRequestChanged)
    Q_PROPERTY(QString waitingRequests READ announcedWaitingRequests NOTIFY waitingRequestsChanged)
public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        std::shared_ptr<Interactions> interactions;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalStatusLines* statusLines = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };

    TessalAgentRequestsModel(TessalAgentRequestsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // Whether a response may use the user's attention: the selected chat's foreground
    // response, or an agent run in the background.
    bool ownsInteractiveWorkResponse(const TessalResponseIdentity& identity) const;
    bool canManageMCPConnections() const;

    // Approvals. The agent's hook: answers through `reply` on the main thread; declined
    // when the generation may not ask, when `cancel` (the run's token) stops, or when
    // replaced. May be called from any thread.
    void reviewDevelopmentCommand(const CommandApproval& approval, const Uuid& generationID, std::stop_token cancel,
                                  OneShotReply<bool> reply);
    std::optional<CommandApproval> selectedCommandApproval() const;
    std::optional<std::string> selectedCommandApprovalConversationTitle() const;
    // The reply the waiting command approval belongs to.
    std::optional<TessalNotificationResponseID> commandApprovalOwner() const;
    void respondToCommandApproval(bool decision, const std::optional<Uuid>& approvalID);
    // The alert's buttons; an empty identifier answers whatever waits.
    Q_INVOKABLE void respondToCommandApproval(bool allow, const QString& approvalID);
    void dismissCommandApproval(const Uuid& generationID);
    // {id, command, reason, action, conversationTitle} of the approval on screen, {} when none.
    QVariantMap commandApprovalView() const;
    // What the approval alert shows: the project of the waiting approval (the live agent
    // chat's folder, else the host's), and the alert's {id, title, details, confirm,
    // destructive}, {} when none.
    std::optional<std::string> commandApprovalWorkspacePath() const;
    QVariantMap commandApprovalAlert() const;

    // Questions. The agent's hook: fails the reply with CancellationError when refused,
    // replaced or withdrawn (`withdrawn` stops).
    void requestDevelopmentUserInput(const TessalUserInputRequest& request, const Uuid& generationID,
                                     std::stop_token withdrawn, OneShotReply<TessalUserInputResponse> reply);
    std::optional<TessalUserInputRequest> selectedUserInputRequest() const;
    void respondToUserInput(const TessalUserInputResponse& response);
    // The question views: answers as [{questionID, value}].
    Q_INVOKABLE void respondToUserInput(const QString& requestID, const QVariantList& answers);
    // Withdraws the waiting set of `generationID`, or any with none.
    void cancelPendingUserInput(const std::optional<Uuid>& generationID);
    // {id, questions: [{id, question, options: [{label, description}]}]}, {} when none.
    QVariantMap userInputRequestView() const;

    QVariantMap announcedCommandApproval() const { return announced(commandApprovalValue).toMap(); }
    QVariantMap announcedCommandApprovalAlert() const { return announced(commandApprovalAlertValue).toMap(); }
    QVariantMap announcedUserInputRequest() const { return announced(userInputRequestValue).toMap(); }
    QString announcedWaitingRequests() const { return announced(waitingRequestsValue).toString(); }
    // Reads the announced values again and announces the ones that changed. It follows
    // the interactions, the run, the chats and the selection, the quit and the interface
    // language itself; the application adds what it asks its host (a scheduled run, the
    // open project).
    void refresh();

signals:
    void commandApprovalChanged();
    void commandApprovalAlertChanged();
    void userInputRequestChanged();
    void waitingRequestsChanged();

private:
    enum Value {
        commandApprovalValue,
        commandApprovalAlertValue,
        userInputRequestValue,
        waitingRequestsValue,
        valueCount
    };
    QVariant current(Value which) const;
    const QVariant& announced(Value which) const;

    bool canReviewCommand(const Uuid& generationID) const;
    bool canPresentCommandApproval(const Uuid& generationID) const;
    const Conversation* commandApprovalConversation() const;
    void recordUserInputResponse(const TessalUserInputResponse& response, const TessalUserInputRequest& request,
                                 const TessalResponseIdentity& owner);
    bool isSelected(const Uuid& conversationID) const;

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    std::shared_ptr<Interactions> interactions_;
    TessalChatList* chats_;
    TessalQuitState* quitState_;
    TessalStatusLines* statusLines_;
    TessalAgentRequestsHost& host_;
    const TessalScheduledRunState* scheduledRun_ = nullptr;
    TessalAnnouncedValues<QVariant, valueCount> announced_{
        TessalAnnouncedValues<QVariant, valueCount>::FirstLook::readsAll};
};

}  // namespace tessal
