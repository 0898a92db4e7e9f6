#pragma once

// Chats linked from a prompt: recognising the link, the reference block a request
// carries, and the agent tool that reads the linked chat's frozen transcript. Main
// thread only, except for the tool entry's calls, which run on the agent's worker.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAgentToolTable.h"
#include "TessalApp/LinkedChats/TessalLinkedChatTools.h"
#include "TessalApp/LinkedChats/TessalLinkedChatsHost.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class MainExecutor;
class TessalChatList;
class TessalQuitState;

class TessalLinkedChats : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        // The saved chats a prompt may link, and the selected one.
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
    };
    TessalLinkedChats(TessalLinkedChatsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The first saved chat that `text` links to with a chat link, other than the excluded
    // one (by default the selected chat); at most one.
    std::vector<Uuid> referenceIDs(std::string_view text, const std::optional<Uuid>& excludingConversationID) const;
    // The bounded reference blocks of the chats `text` links to.
    std::optional<std::string> referenceContext(std::string_view text,
                                                const std::optional<Uuid>& excludingConversationID) const;
    // The linked chat's transcript frozen for one agent response, and one call of its
    // reading tool; throws CancellationError once the response no longer owns its run.
    TessalLinkedChatToolContext toolContext(const TessalResponseIdentity& response, std::string_view prompt) const;
    DevelopmentExternalResult executeTool(const DevelopmentToolCall& call,
                                          const TessalLinkedChatToolContext& context) const;
    // The tool table's place for it: empty without a snapshot; a call looks at the owner
    // on the main thread and cuts its page on the agent's worker.
    static TessalAgentToolTable::Entry toolEntry(QPointer<TessalLinkedChats> chats,
                                                 std::shared_ptr<MainExecutor> executor,
                                                 std::shared_ptr<const TessalLinkedChatToolContext> context,
                                                 std::stop_token cancel);

private:
    const Conversation* find(const Uuid& id) const;

    TessalLinkedChatsHost& host_;
    Collaborators with_;
};

}  // namespace tessal
