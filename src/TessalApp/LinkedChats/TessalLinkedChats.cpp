/*
 * Finds the saved chat a prompt links to and offers it in two forms: a bounded reference block for
 * the request, and a frozen transcript the agent reads through a tool. referenceIDs decides which
 * chat counts, and both referenceContext and toolContext build on it. The frozen context then goes
 * to executeTool or to the entry made by toolEntry, which check that the response still owns its
 * run before TessalLinkedChatTools cuts a page. The text stays as it was at the freeze, but
 * whether the chat is still saved is looked up at each call.
 */
#include "TessalApp/LinkedChats/TessalLinkedChats.h"

#include <algorithm>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/LinkedChats/TessalLinkedChatReference.h"
#include "TessalApp/LinkedChats/TessalLinkedChatTools.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {
TessalLinkedChats::TessalLinkedChats(TessalLinkedChatsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(collaborators) {}

const Conversation* TessalLinkedChats::find(const Uuid& id) const { return with_.chats->find(id); }

std::vector<Uuid> TessalLinkedChats::referenceIDs(std::string_view text,
                                                  const std::optional<Uuid>& excludingConversationID) const {
    // If no exclusion is given and no chat is selected, excluded is empty and differs from every
    // id, so only the saved check remains. A refused link does not end the search; a later link in
    // the same text can still be taken.
    const std::optional<Uuid> excluded = excludingConversationID ? excludingConversationID : with_.chats->selectedID();
    const auto found = TessalLinkedChatReference::firstLinkedChat(
        text, [&](const Uuid& id) { return id != excluded && find(id) != nullptr; });
    if (!found) return {};
    return {*found};
}

std::optional<std::string> TessalLinkedChats::referenceContext(
    std::string_view text, const std::optional<Uuid>& excludingConversationID) const {
    std::string block;
    for (const auto& id : referenceIDs(text, excludingConversationID))
        if (const auto* linked = find(id)) {
            if (!block.empty()) block += "\n\n";
            // The byte limit applies to each block by itself, not to the joined text.
            block += TessalConversationRequestContext::bytePrefix(TessalChatHandoffContext::reference(*linked),
                                                                  TessalChatHandoffContext::referenceBytes);
        }
    if (block.empty()) return std::nullopt;
    return block;
}

TessalLinkedChatToolContext TessalLinkedChats::toolContext(const TessalResponseIdentity& response,
                                                           std::string_view prompt) const {
    TessalLinkedChatToolContext context;
    context.response = response;
    // Only a chat this prompt links is frozen: the agent cannot reach others by their ids.
    for (const auto& id : referenceIDs(prompt, response.conversationID))
        if (const auto* linked = find(id))
            context.snapshots.push_back(TessalLinkedChatToolContext::freeze(
                {id, TessalConversationRequestContext::bytePrefix(linked->title, TessalLinkedChatTools::titleBytes),
                 TessalLinkedChatTools::visibleTranscript(linked->messages)}));
    // Without a usable link the snapshots stay empty, and toolEntry then offers no tool at all.
    return context;
}

DevelopmentExternalResult TessalLinkedChats::executeTool(const DevelopmentToolCall& call,
                                                         const TessalLinkedChatToolContext& context) const {
    // Checked on each call and before the arguments are read, so a response that lost its run gets
    // a cancellation rather than a page or a refusal.
    if (with_.quitState->isQuitting() || !host_.ownsInteractiveWorkResponse(context.response))
        throw CancellationError();
    return TessalLinkedChatTools::execute(call, context, [this](const Uuid& id) { return find(id) != nullptr; });
}

TessalAgentToolTable::Entry TessalLinkedChats::toolEntry(QPointer<TessalLinkedChats> model,
                                                         std::shared_ptr<MainExecutor> executor,
                                                         std::shared_ptr<const TessalLinkedChatToolContext> context,
                                                         std::stop_token cancel) {
    if (!context || context->snapshots.empty()) return {};
    // The call handler holds shared ownership of the context and executor, so both last as long as
    // the entry does. The model is held only weakly and is dereferenced solely inside the
    // main-thread callback.
    return {{TessalLinkedChatTools::definition()},
            &TessalLinkedChatTools::handles,
            [model, executor, context, cancel](const DevelopmentToolCall& call) {
                // One main-thread look at the owner and the history; the page is cut here.
                std::vector<Uuid> saved;
                for (const auto& frozen : context->snapshots) saved.push_back(frozen.snapshot.conversationID);
                // Narrows the list to the chats still in the history. The callback works on its
                // own copy of saved, as the worker's variable is overwritten with the result.
                saved = callOnMain<std::vector<Uuid>>(*executor, cancel, [model, context, saved] {
                    // The null test must come first: the other two conditions reach through the
                    // model, which may have been destroyed since the entry was made.
                    if (!model || model->with_.quitState->isQuitting() ||
                        !model->host_.ownsInteractiveWorkResponse(context->response))
                        throw CancellationError();
                    std::vector<Uuid> present;
                    for (const auto& id : saved)
                        if (model->find(id)) present.push_back(id);
                    return present;
                });
                // The predicate consults the list fetched above instead of the model, so cutting
                // and encoding a long transcript needs no further main-thread access.
                return TessalLinkedChatTools::execute(call, *context, [&saved](const Uuid& id) {
                    return std::find(saved.begin(), saved.end(), id) != saved.end();
                });
            }};
}

}  // namespace tessal
