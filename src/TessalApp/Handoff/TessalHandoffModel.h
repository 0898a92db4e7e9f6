#pragma once

// Continuing a saved chat in a new one, and handing a chat off to a project: the sheet
// and its state, the destinations it offers, the readiness test, the default request, the
// transaction that writes the destination chat with its exact inverse, the activation that
// selects it with its source folder loaded, the diversion of a typed hand-off request on
// send, and the agent's two hand-off tools. The views reach the feature here
// (`model.handoff`); the presentation and the markers between the steps are the flow's
// (`flow`, TessalChatHandoffFlow). Main thread.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAgentQuestionPort.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalApp/Handoff/TessalChatHandoffRecords.h"
#include "TessalApp/Handoff/TessalChatHandoffTools.h"
#include "TessalApp/Handoff/TessalHandoffHost.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalScheduledTaskActivity;
class TessalSidebarState;
class TessalStatusLines;
class TessalVoiceModel;
class TessalWorkspaceState;

class TessalHandoffModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalChatHandoffFlow* flow READ flow CONSTANT)
public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalChatHandoffFlow* flow = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalComposerAttachmentState* attachments = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        const TessalScheduledTaskActivity* scheduledTasks = nullptr;
        TessalVoiceModel* voice = nullptr;
        std::shared_ptr<Interactions> interactions;
        // Whether a scheduled task's run executes; always the application's one value.
        const TessalScheduledRunState& scheduledRun;
    };
    TessalHandoffModel(TessalHandoffHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalChatHandoffFlow* flow() const { return with_.flow; }

    // Whether the chat may be continued in a new one now: a project chat only while its
    // folder is open as a project.
    bool canContinueChat(const Uuid& id) const;
    // A copy with new identities in the same sidebar folder, the agent task's checkpoint
    // forked to it, the history saved, the copy selected; complete or nothing (sidebar,
    // then checkpoint, then history, undone in reverse). Only Chat and Agent; the new
    // chat's id, or none when nothing was created.
    std::optional<Uuid> continueChat(const Uuid& id, ComposerMode mode);
    // The hand-off sheet's state for the shown presentation, owned by the caller (the view).
    Q_INVOKABLE QObject* makeChatHandoffSheet();
    void presentChatHandoff(const Uuid& id);
    // Projects with at least one source folder on disk, and such folders of one project.
    std::vector<std::string> chatHandoffProjects() const;
    std::vector<std::string> chatHandoffSourceFolders(const std::string& projectPath) const;
    // Newest first; the pointers last until the next change of the chats.
    std::vector<const Conversation*> chatHandoffConversations(const TessalChatHandoffSelection& selection) const;
    bool canPrepareChatHandoff(const TessalChatHandoffPresentation& presentation) const;
    std::string chatHandoffDefaultRequest(const TessalChatHandoffPresentation& presentation) const;
    // Writes the destination chat and saves; a refusal or failure goes to the error line.
    std::optional<TessalChatHandoffTransaction> prepareChatHandoff(const TessalChatHandoffRequest& request);
    // Undoes a prepared destination while it is still exactly as written.
    void restorePreparedChatHandoff(const TessalChatHandoffTransaction& transaction);
    // Selects the chat and loads its source folder; `done(true)` when it ends selected
    // and loaded. A chain of main-thread slices joined by the load's end.
    void activateChatHandoff(const Uuid& id, std::function<void(bool)> done);
    // Writes the destination, activates it and leaves the request as its draft; on
    // failure everything is put back and one banner shows. `done` on the main thread.
    void handOffChat(const TessalChatHandoffRequest& request, std::function<void(bool)> done);
    // A composer message that asks to move this chat, or hand its work off, to another
    // project is not sent: the hand-off sheet opens with it. True when it opened.
    bool routeChatHandoffIfRequested();
    // The saved destination of a request that moves the chat, for a project run that may move it.
    std::optional<TessalChatHandoffSelection> conversationMoveDestination(std::string_view prompt) const;
    std::optional<TessalChatHandoffIntent> chatHandoffIntent(std::string_view prompt) const;
    // The agent's hand-off tools: the projects one response offers (no paths in what the
    // agent reads), and a call served on the main thread, which lists them or parks a
    // chooser that opens only after the response completed. Nothing is written to any chat
    // and nothing starts before the user submits the sheet. Throws CancellationError when
    // the response no longer owns the run.
    TessalChatHandoffToolContext chatHandoffToolContext(const TessalResponseIdentity& response) const;
    DevelopmentExternalResult executeChatHandoffTool(const DevelopmentToolCall& call,
                                                     const TessalChatHandoffToolContext& context);
    // Opens the chooser the response parked once it ended; true when the sheet opened.
    bool presentPendingChatHandoff(const Uuid& generationID, bool completed);
    void dismissPendingChatHandoff(const Uuid& generationID);
    // Marks the destination's draft as the handed-off request, if it still is.
    void prepareChatHandoffSend(const Uuid& destinationID, const std::string& request);

    // What the sheet reads and acts through.
    TessalHandoffHost& host() const { return host_; }
    const Collaborators& collaborators() const { return with_; }

signals:
    // The chats or the selected chat changed.
    void chatsChanged();

private:
    const Conversation* findChat(const Uuid& id) const;
    const Conversation* selectedChat() const;

    TessalHandoffHost& host_;
    Collaborators with_;
};

}  // namespace tessal
