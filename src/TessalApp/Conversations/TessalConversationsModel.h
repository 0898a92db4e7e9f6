#pragma once

// The chats' feature as the views reach it (`model.conversations`): how many chats there
// are and which one is selected, the selected chat's rows (`messages`), the actions on
// one chat (`actions`), and the chats' view operations: starting a new chat, choosing a
// chat and the composer's mode, with the gates that say whether the selected chat takes
// a mode, may be left now, or gives way to another chat in the main window, and why the
// composer cannot send now (the one reason the line and the send button say). Main
// thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAnnouncedValues.h"
#include "TessalApp/Conversations/TessalConversationsHost.h"
#include "TessalApp/Conversations/TessalSendRefusal.h"

namespace tessal {

class TessalScheduledRunState;

struct Conversation;
class MainExecutor;
class TessalAppNavigationState;
class TessalChatActionsState;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalConversationMessagesModel;
class TessalForegroundRun;
class TessalHistorySaves;
class TessalModelDownloads;
class TessalModelSelectionModel;
class TessalQuitState;
class TessalSidebarState;
class TessalStatusLines;
class TessalVoiceModel;
class TessalWorkspaceState;

class TessalConversationsModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/Conversations/TessalChatActionsState.h")
    Q_MOC_INCLUDE("TessalApp/Transcript/TessalConversationMessagesModel.h")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The selected chat's id, empty when none is selected.
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedIDChanged)
    // The selected chat's rows for the transcript views.
    Q_PROPERTY(tessal::TessalConversationMessagesModel* messages READ messages CONSTANT)
    // The chat menus and the actions on one chat.
    Q_PROPERTY(tessal::TessalChatActionsState* actions READ actions CONSTANT)
    // The send and mode gates as last announced (canSend(), isConversationModeLocked() and
    // {Chat, Agent}: canSelectComposerMode), each announced only when it changed.
    Q_PROPERTY(bool canSend READ announcedCanSend NOTIFY canSendChanged)
    Q_PROPERTY(bool modeLocked READ announcedModeLocked NOTIFY modeLockedChanged)
    Q_PROPERTY(QVariantMap selectableModes READ announcedSelectableModes NOTIFY selectableModesChanged)
    // False once the history file must be protected: nothing is saved into it.
    Q_PROPERTY(bool historyWritable READ announcedHistoryWritable NOTIFY historyWritableChanged)
    // Why the composer cannot send what it holds now, in the interface language (empty
    // while it can, or while only a draft is missing), and whether the way out is in
    // Manage Models…. The status line shows it when no status stands (a refused send
    // gives up the status); the disabled send button describes itself with it.
    Q_PROPERTY(QString whyNoSend READ announcedWhyNoSend NOTIFY whyNoSendChanged)
    Q_PROPERTY(bool whyNoSendOffersModels READ announcedWhyNoSendOffersModels NOTIFY whyNoSendOffersModelsChanged)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // Whether the history may be written.
        const TessalHistorySaves* history = nullptr;
        TessalConversationMessagesModel* messages = nullptr;
        TessalChatActionsState* actions = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalComposerAttachmentState* attachments = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalModelDownloads* modelDownloads = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };
    TessalConversationsModel(TessalConversationsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // Each announced only when it differs from what was last announced.
    int count() const;
    QString selectedID() const;
    TessalConversationMessagesModel* messages() const { return with_.messages; }
    TessalChatActionsState* actions() const { return with_.actions; }
    // The mode the selected chat was saved with.
    std::optional<ComposerMode> restoredMode() const;

    // Leaves the selected chat for an empty one; in Agent on a project, else in Chat, which
    // takes a first message without one (and while other work still runs in the
    // background). Nothing while quitting.
    Q_INVOKABLE void newConversation();
    // Puts the composer of the empty chat in the mode a first message can go out in (as
    // `newConversation` does; the first start too), held in Chat until a project opens.
    void openNewChatInItsMode();
    // Selects the chat and loads its project.
    Q_INVOKABLE void selectConversation(const QString& id);
    void selectChat(const Uuid& id);
    Q_INVOKABLE bool selectComposerMode(const QString& mode);
    Q_INVOKABLE bool canSelectComposerMode(const QString& mode) const;
    bool canSelectComposerMode(ComposerMode mode) const;
    bool selectComposerMode(ComposerMode mode);

    // Whether the selected chat's mode is fixed (it holds a user message), and whether
    // `mode` is compatible with the mode it was saved with.
    bool isConversationModeLocked() const;
    bool isChatModeCompatible(ComposerMode mode) const;
    // Whether a run in `mode` may start in the selected chat: no other chat's agent task
    // holds the open project.
    bool canRunInSelectedConversation(ComposerMode mode) const;
    // Whether the selection may change now: nothing runs that cannot be left.
    bool canTransitionForegroundConversation() const;
    // Whether chat `id` may become the main window's selected chat now: it exists, is not
    // archived, and is selected already or nothing holds the main window (voice, a run
    // that cannot be left, a side chat's answer, an unsent draft, attachments, a load).
    bool canOpenSideChatInMain(const Uuid& id) const;
    bool canMoveChatToProject() const;
    // The send gates: whether the selected chat takes a message in `mode` now, a /compact
    // command, a send of `text` (the composer's draft, or a queued message going out in its
    // place), and a send of what the composer holds, which `canSend` announces.
    bool canAcceptChatMessage(ComposerMode mode) const { return !chatMessageRefusal(mode); }
    // Why the selected chat takes no message in `mode` now, or none.
    std::optional<TessalSendRefusal> chatMessageRefusal(ComposerMode mode) const;
    // Why what the composer holds cannot be sent now whatever its text, or none: nothing
    // while a queued message is edited, the compaction gate for a /compact draft.
    std::optional<TessalSendRefusal> sendRefusal() const;
    bool canAcceptCompactionCommand() const;
    bool canSend(const std::string& text) const;
    bool canSend() const;
    // Marks chat `id` unread or read and saves; false, with the mark put back, when the
    // save fails or the chat is unknown, and always while quitting.
    bool setChatUnread(const Uuid& id, bool unread);
    // A new chat held in Chat returns to Agent once a project is open and background work
    // has ended, unless the user chose a mode or selected a chat.
    void releaseNewChatMode();

    bool announcedCanSend() const { return announced(canSendValue).toBool(); }
    bool announcedModeLocked() const { return announced(modeLockedValue).toBool(); }
    QVariantMap announcedSelectableModes() const { return announced(selectableModesValue).toMap(); }
    bool announcedHistoryWritable() const { return announced(historyWritableValue).toBool(); }
    QString announcedWhyNoSend() const { return announced(whyNoSendValue).toString(); }
    bool announcedWhyNoSendOffersModels() const { return announced(whyNoSendOffersModelsValue).toBool(); }
    // Reads the gates again and announces the ones that changed. It follows the gates'
    // inputs among its collaborators itself (and the language, which the reason's words
    // follow); the application adds whether a scheduled run executes, which is built
    // after this model.
    void refresh();
    // One input of the gates changed: they are read again, and `gateInputChanged` tells
    // whoever asks these gates for a value of its own.
    void inputChanged();

signals:
    void countChanged();
    void selectedIDChanged();
    void canSendChanged();
    void modeLockedChanged();
    void selectableModesChanged();
    void historyWritableChanged();
    void whyNoSendChanged();
    void whyNoSendOffersModelsChanged();
    void gateInputChanged();
    // The selection left for an empty chat with an empty composer.
    void newChatStarted();

private:
    enum Value {
        canSendValue,
        modeLockedValue,
        selectableModesValue,
        historyWritableValue,
        whyNoSendValue,
        whyNoSendOffersModelsValue,
        valueCount
    };
    QVariant current(Value which) const;
    const QVariant& announced(Value which) const;

    const Conversation* selectedChat() const;
    // Whether an empty chat opens in Chat: no project, one that could not be opened, or
    // other work in the background.
    bool newChatWaitsInChat() const;
    // The project chosen could not be opened: its load failed and nothing else is loading.
    bool projectUnavailable() const;
    // A new chat opened in Work whose project then could not be opened waits in Chat, where
    // its first message can go, unless the user chose its mode.
    void holdNewChatWithoutItsProject();
    // The reasons of the gate by topic, each none while its part lets a message through.
    std::optional<TessalSendRefusal> connectionRefusal() const;
    std::optional<TessalSendRefusal> modelRefusal(ComposerMode mode) const;
    std::optional<TessalSendRefusal> projectRefusal() const;
    std::optional<TessalSendRefusal> runningWorkRefusal() const;

    TessalConversationsHost& host_;
    Collaborators with_;
    // A new chat opened in Chat because no project was open or other work was still
    // running in the background: it returns to Work when both end, unless the user chose a
    // mode.
    bool newChatHeldInChat_ = false;
    // The user chose the mode of the unsent new chat.
    bool newChatModeChosen_ = false;
    // The count and the selection as last announced (or when this model was made).
    int shownCount_ = 0;
    std::optional<Uuid> shownSelectedID_;
    TessalAnnouncedValues<QVariant, valueCount> announced_{
        TessalAnnouncedValues<QVariant, valueCount>::FirstLook::readsAll};
};

}  // namespace tessal
