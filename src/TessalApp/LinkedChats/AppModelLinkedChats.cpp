// Chats linked from a prompt: recognising the link, the reference block a request
// carries, and the agent tool that reads the linked chat's frozen transcript.

#include <QPointer>
#include <algorithm>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/LinkedChats/TessalLinkedChatReference.h"
#include "TessalApp/LinkedChats/TessalLinkedChatTools.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {
namespace {

// The pointer leads into the vector and holds until that vector changes, so callers use it at once
// and do not store it. Null means the chat is not in the history.
const Conversation* findConversation(const std::vector<Conversation>& conversations, const Uuid& id) {
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&id](const Conversation& conversation) { return conversation.id == id; });
    return found == conversations.end() ? nullptr : &*found;
}

}  // namespace

std::vector<Uuid> AppModel::linkedChatReferenceIDs(std::string_view text,
                                                   const std::optional<Uuid>& excludingConversationID) const {
    // An explicit exclusion replaces the selected chat; it is not added to it. With neither set,
    // no chat is excluded.
    const std::optional<Uuid> excluded = excludingConversationID ? excludingConversationID : selectedConversationID_;
    // A refused link does not end the search: if a prompt links its own chat first and another
    // saved chat second, the second is returned. The result holds one id at most.
    const auto found = TessalLinkedChatReference::firstLinkedChat(
        text, [&](const Uuid& id) { return id != excluded && findConversation(conversations_, id) != nullptr; });
    if (!found) return {};
    return {*found};
}

std::optional<std::string> AppModel::linkedChatReferenceContext(
    std::string_view text, const std::optional<Uuid>& excludingConversationID) const {
    std::string block;
    for (const auto& id : linkedChatReferenceIDs(text, excludingConversationID))
        if (const auto* linked = findConversation(conversations_, id)) {
            if (!block.empty()) block += "\n\n";
            // The cut applies to each reference by itself, before joining, so the separator does
            // not count towards the limit.
            block += TessalConversationRequestContext::bytePrefix(TessalChatHandoffContext::reference(*linked),
                                                                  TessalChatHandoffContext::referenceBytes);
        }
    // No usable link gives nullopt, so callers need not tell an empty block from a missing one.
    if (block.empty()) return std::nullopt;
    return block;
}

TessalLinkedChatToolContext AppModel::linkedChatToolContext(const TessalResponseIdentity& response,
                                                            std::string_view prompt) const {
    TessalLinkedChatToolContext context;
    // Kept with the snapshots because running the tool later checks that this response still owns
    // the interactive work.
    context.response = response;
    // Only a chat this prompt links is frozen: the agent cannot reach others by their ids.
    for (const auto& id : linkedChatReferenceIDs(prompt, response.conversationID))
        if (const auto* linked = findConversation(conversations_, id))
            context.snapshots.push_back(TessalLinkedChatToolContext::freeze(
                {id, TessalConversationRequestContext::bytePrefix(linked->title, TessalLinkedChatTools::titleBytes),
                 TessalLinkedChatTools::visibleTranscript(linked->messages)}));
    return context;
}

DevelopmentExternalResult AppModel::executeLinkedChatTool(const DevelopmentToolCall& call,
                                                          const TessalLinkedChatToolContext& context) const {
    // Checked before any lookup, so a call from a response that has lost ownership, or one during
    // shutdown, ends as a cancellation and yields no tool result.
    if (isShuttingDown_ || !agentRequests_->ownsInteractiveWorkResponse(context.response)) throw CancellationError();
    return TessalLinkedChatTools::execute(
        call, context, [this](const Uuid& id) { return findConversation(conversations_, id) != nullptr; });
}

TessalAgentToolTable::Entry AppModel::linkedChatToolEntry(QPointer<AppModel> model,
                                                          std::shared_ptr<MainExecutor> executor,
                                                          std::shared_ptr<const TessalLinkedChatToolContext> context,
                                                          std::stop_token cancel) {
    // Without a linked chat the entry stays empty and offers no tool definition.
    if (!context || context->snapshots.empty()) return {};
    return {{TessalLinkedChatTools::definition()},
            &TessalLinkedChatTools::handles,
            [model, executor, context, cancel](const DevelopmentToolCall& call) {
                // One main-thread look at the owner and the history; the page is cut here.
                std::vector<Uuid> saved;
                for (const auto& frozen : context->snapshots) saved.push_back(frozen.snapshot.conversationID);
                // Starts as the ids of all snapshots and comes back as those still in the history.
                // The inner closure takes its own copy, so the main thread works on no local
                // variable of the calling thread.
                saved = callOnMain<std::vector<Uuid>>(*executor, cancel, [model, context, saved] {
                    // The null test has to come first, as the other two conditions call into the
                    // model.
                    if (!model || model->isShuttingDown() ||
                        !model->agentRequests()->ownsInteractiveWorkResponse(context->response))
                        throw CancellationError();
                    std::vector<Uuid> present;
                    for (const auto& id : saved)
                        if (findConversation(model->conversations(), id)) present.push_back(id);
                    return present;
                });
                // Answers from the returned list, so the conversations are not read away from the
                // main thread. If the linked chat was deleted after freezing, its transcript is
                // still in the context but this reports the id as absent.
                return TessalLinkedChatTools::execute(call, *context, [&saved](const Uuid& id) {
                    return std::find(saved.begin(), saved.end(), id) != saved.end();
                });
            }};
}

}  // namespace tessal
