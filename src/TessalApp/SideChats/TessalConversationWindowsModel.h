#pragma once

// What the conversation windows read: the side-chat sessions keyed by their chat's id
// (`newSideChatSessions`), one messages model per open window, and one `changed` signal
// for every gate the windows and menus show (creating a side chat, sending in one,
// opening a chat in the main window), sent at most once per turn of the event loop. The
// operations themselves are the side chats' model's (SideChats/TessalSideChatsModel.cpp).

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

#include "Platform/Uuid.h"
#include "TessalApp/SideChats/TessalConversationWindowsHost.h"

namespace tessal {

class MainExecutor;
class TessalChatActionsState;
class TessalChatList;
class TessalConversationMessagesModel;
class TessalConversationsModel;
class TessalModelSelectionModel;
class TessalSideChatSession;

class TessalConversationWindowsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY changed)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        // Whether a chat may take the main window now.
        const TessalConversationsModel* conversations = nullptr;
        // Their changes move the gates the windows show.
        TessalChatActionsState* chatActions = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
    };
    TessalConversationWindowsModel(TessalConversationWindowsHost& host, Collaborators collaborators,
                                   QObject* parent = nullptr);

    int version() const { return version_; }
    const std::map<Uuid, TessalSideChatSession*>& sessions() const { return sessions_; }
    TessalSideChatSession* session(const Uuid& id) const;
    void addSession(const Uuid& id, TessalSideChatSession* session);
    // Drops the sessions of chats that are gone, unless one still answers.
    void pruneSessions();

    // The views' side, by id text.
    Q_INVOKABLE QObject* sessionFor(const QString& id) const;
    Q_INVOKABLE bool exists(const QString& id) const;
    Q_INVOKABLE QString title(const QString& id) const;
    Q_INVOKABLE bool canCreateSideChat(const QString& id) const;
    // The new side chat's id, empty when refused (the reason is in the error line).
    Q_INVOKABLE QString newSideChat(const QString& id);
    Q_INVOKABLE bool canOpenInMain(const QString& id) const;
    // Asks again, then selects the chat in the main window; true when it did.
    Q_INVOKABLE bool openInMain(const QString& id);
    // The messages of chat `id` for one window; `release` when the window goes.
    Q_INVOKABLE QObject* messages(const QString& id);
    Q_INVOKABLE void release(const QString& id);
    Q_INVOKABLE void windowClosed(const QString& id);
    Q_INVOKABLE bool isResponseLive(const QString& conversationID, const QString& messageID) const;

    // The application model's notices to the windows' messages models.
    void messageChanged(const Uuid& conversationID, const Uuid& messageID, bool textOnly);
    void livenessChanged();
    Q_SLOT void inputChanged();
    // The chats changed: the sessions of chats that are gone end, the windows follow.
    Q_SLOT void chatsChanged();

signals:
    void changed();
    // A side chat's answer started or ended (the sidebar's activity marks follow it).
    void generatingChanged();

private:
    struct Window {
        TessalConversationMessagesModel* messages = nullptr;
        int users = 0;
    };
    void synchronizeWindows();

    TessalConversationWindowsHost& host_;
    Collaborators with_;
    std::map<Uuid, TessalSideChatSession*> sessions_;
    std::map<Uuid, Window> windows_;
    int version_ = 0;
    bool queued_ = false;
};

}  // namespace tessal
