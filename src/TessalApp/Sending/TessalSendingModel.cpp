// The send pipeline's collaborators and its main-thread slices.

#include "TessalApp/Sending/TessalSendingModel.h"

#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

// Connects the send pipeline to its collaborators and guards the way from a run's worker back to
// the main thread. The constructor stores the collaborators and lets signals from the queue, the
// conversations and the composer adjust the next send or refresh the application names. A worker
// changes the model by handing onMainIfCurrent a slice, which runs only if isResponseCurrent still
// holds on the main thread. That check combines the run's stop token, the quit state and the
// ownership kept by the foreground run.
TessalSendingModel::TessalSendingModel(TessalSendingHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      executor_(std::move(collaborators.executor)),
      chats_(collaborators.chats),
      quitState_(collaborators.quitState),
      statusLines_(collaborators.statusLines),
      history_(collaborators.history),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      run_(collaborators.run),
      composer_(collaborators.composer),
      computerWork_(collaborators.computerWork),
      linkedChats_(collaborators.linkedChats),
      followUpQuestions_(std::move(collaborators.followUpQuestions)),
      selectedMessages_(collaborators.selectedMessages),
      writer_(collaborators.writer),
      conversations_(collaborators.conversations),
      integrations_(collaborators.integrations),
      agentRequests_(collaborators.agentRequests),
      queue_(collaborators.queue),
      voice_(collaborators.voice),
      voiceTurns_(std::move(collaborators.voiceTurns)),
      modelSelection_(collaborators.modelSelection),
      connectionBalances_(collaborators.connectionBalances),
      inspector_(collaborators.inspector),
      workspaceState_(collaborators.workspaceState),
      composerAttachments_(collaborators.composerAttachments),
      mcpConnections_(collaborators.mcpConnections),
      appNavigation_(collaborators.appNavigation),
      handoff_(collaborators.handoff),
      workspace_(collaborators.workspace),
      interactions_(std::move(collaborators.interactions)),
      preferences_(std::move(collaborators.preferences)),
      chromeBridge_(std::move(collaborators.chromeBridge)) {
    scheduledRun_ = collaborators.scheduledRun;
    // A draft another feature puts in the composer decides what kind of request it makes.
    const auto plainNextSend = [this](bool plain) { return [this, plain] { forceChatNextSend_ = plain; }; };
    // The queue, the conversations with their actions, and the composer may each be null, in which
    // case their connection is left out. With this object as the receiver, Qt drops the
    // connections when it is destroyed.
    if (queue_) connect(queue_, &TessalQueueModel::suggestionTaken, this, plainNextSend(false));
    if (conversations_) {
        connect(conversations_, &TessalConversationsModel::newChatStarted, this, plainNextSend(false));
        if (auto* actions = conversations_->actions())
            connect(actions, &TessalChatActionsState::snapshotOffered, this, plainNextSend(true));
    }
    // A request is classified by the applications and windows the desktop has when it is
    // written: a worker reads them again as a draft begins.
    if (composer_)
        connect(composer_, &TessalComposerModel::draftChanged, this, [this] {
            // One character is at most four bytes: a long draft's keys count nothing.
            const std::string& draft = composer_->draft();
            // The cheap size test comes first, so the characters of a long draft are not counted
            // on each change. A two-byte "é" counts as one character and refreshes the names;
            // "abcd" passes the size test but counts four and does not.
            if (draft.size() <= 4 && text::scalarCount(draft) == 1) TessalInstalledApplicationNames::refresh();
        });
}

// Returns a reference into the override or the composer's draft, so a caller that changes either
// one must copy the text first.
const std::string& TessalSendingModel::sendDraft() const {
    return promptOverride_ ? *promptOverride_ : composer_->draft();
}

bool TessalSendingModel::isResponseCurrent(const TessalResponseIdentity& identity, const std::stop_token& token) const {
    return !token.stop_requested() && !quitState_->isQuitting() && foregroundRun_->owns(identity);
}

bool TessalSendingModel::onMainIfCurrent(const Run& send, const TessalResponseIdentity& identity,
                                         std::function<void(TessalSendingModel&)> slice) {
    const QPointer<TessalSendingModel>& weak = send.pipeline;
    MainExecutor& executor = *send.executor;
    // The token is read here, on the calling thread, and captured by the slice, so that the check
    // on the main thread tests this run's stop request.
    const std::stop_token token = task::currentStopToken();
    // A run already stopped returns without queueing anything for the main thread.
    if (token.stop_requested()) return false;
    try {
        return callOnMain<bool>(executor, token, [weak, identity, token, slice = std::move(slice)] {
            // Checked again on the main thread, since the user may stop the reply or the model may
            // be destroyed while the slice waits its turn. The pointer is tested first because
            // isResponseCurrent is called through it.
            if (!weak || !weak->isResponseCurrent(identity, token)) return false;
            slice(*weak);
            return true;
        });
    } catch (const CancellationError&) {
        // A cancelled wait gives the same false as a response that is no longer current; other
        // exceptions are not caught here and reach the caller.
        return false;
    }
}

}  // namespace tessal
