#pragma once

// The side chats' feature (`model.sideChats`): creating one from a chat (rolled back when
// it cannot be saved), the gates of its turns, recording a turn's question and streamed
// answer, and stopping the sessions when a window closes or Tessal quits. The sessions
// live in the conversation windows' model (`windows`). Main thread only.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Conversations/TessalSendRefusal.h"
#include "TessalApp/SideChats/TessalSideChatRecords.h"
#include "TessalApp/SideChats/TessalSideChatsHost.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class MainExecutor;
class TessalChatActionsState;
class TessalChatList;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalConversationMessagesModel;
class TessalConversationWindowsModel;
class TessalResponseWriter;
class TessalForegroundRun;
class TessalModelSelectionModel;
class TessalQuitState;
class TessalSidebarState;
class TessalStatusLines;

class TessalSideChatsModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/SideChats/TessalConversationWindowsModel.h")
    // The conversation windows: the sessions, a messages model per window and their gates.
    Q_PROPERTY(tessal::TessalConversationWindowsModel* windows READ windows CONSTANT)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // A refused or unsaved side chat says why in the error line.
        TessalStatusLines* statusLines = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalSidebarState* sidebarState = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalConversationWindowsModel* windows = nullptr;
        // The selected chat's rows, told of a side chat's streamed text and liveness.
        TessalConversationMessagesModel* selectedMessages = nullptr;
        // Its menus' gates follow whether a side chat answers.
        TessalChatActionsState* chatActions = nullptr;
        // A side chat's reply streams and ends through it.
        TessalResponseWriter* writer = nullptr;
    };

    TessalSideChatsModel(TessalSideChatsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalConversationWindowsModel* windows() const { return windows_; }

    int sessionCount() const;
    // Whether a side chat may be opened from chat `id` now, and its creation: a saved
    // Chat-mode chat beside its source with a fixed connection and a snapshot of the
    // source; none after an error in the error line.
    bool canCreateSideChat(const Uuid& id) const;
    std::optional<Uuid> newSideChat(const Uuid& sourceID);
    static std::string sideChatSnapshot(const Conversation& source);

    // A side chat's turn as its session drives it: the gate, the recorded question with an
    // empty answer (saved), streamed text and the end (saved; false when not saved). Text
    // and ends count only for the answer the session still owns.
    bool canSendSideChat(const Uuid& id) const { return !sideChatSendRefusal(id); }
    // Why side chat `id` takes no question now, or none.
    std::optional<TessalSendRefusal> sideChatSendRefusal(const Uuid& id) const;
    std::optional<TessalSideChatTurn> beginSideChatTurn(const TessalSideChatContext& context,
                                                        const std::string& prompt);
    void appendSideChatToken(std::string_view token, const TessalSideChatResponse& response);
    bool finishSideChatResponse(const TessalSideChatResponse& response, const std::optional<std::string>& content,
                                ResponseActivity::State state, const std::optional<std::string>& detail);
    bool isSideChatGenerating(const Uuid& id) const;
    bool isSideChatResponseLive(const Uuid& conversationID, const Uuid& messageID) const;
    void sideChatGeneratingChanged(const Uuid& id);

    bool isShuttingDown() const;
    const std::vector<Conversation>& conversations() const;

    // Stops the side chat's answer; the session stays for the next window.
    void closeSideChatWindow(const Uuid& id);
    // Side chats stopped at quit, with the tasks to wait for.
    std::vector<TessalRunHandle> stopSideChatsForShutdown();

private:
    bool ownsSideChatResponse(const TessalSideChatResponse& response) const;
    // The error line's sentence, and a new one without the context budget's help.
    std::optional<TessalShownText> errorMessage() const;
    void setErrorMessage(TessalShownText message);

    TessalSideChatsHost& host_;
    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalChatList* chats_;
    TessalQuitState* quitState_;
    TessalStatusLines* statusLines_;
    TessalModelSelectionModel* modelSelection_;
    TessalSidebarState* sidebarState_;
    TessalComposerModel* composer_;
    TessalAgentToolsModel* computerWork_;
    TessalConversationWindowsModel* windows_;
    TessalConversationMessagesModel* selectedMessages_;
    TessalChatActionsState* chatActions_;
    TessalResponseWriter* writer_;
};

}  // namespace tessal
