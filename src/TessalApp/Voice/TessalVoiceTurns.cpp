/*
 * Stands between the voice model and the chat: checks whether voice may start, writes dictation
 * into the composer's draft and sends live turns through the host. A start keeps the draft as
 * draftPrefix, to which dictated text is joined. A live turn goes out by way of the draft, and the
 * generation it starts is noted in generationID; answerVoiceTurn() passes on only an answer
 * bearing that id.
 */
#include "TessalApp/Voice/TessalVoiceTurns.h"

#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalScheduledTaskActivity.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

namespace {

TessalShownText voiceBusyText() {
    return TessalShownText::key("voiceBusy", "Finish or stop the current task before starting voice input.");
}

bool hasQueuedMessages(const Conversation* conversation) {
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

}  // namespace

TessalVoiceTurns::TessalVoiceTurns(TessalVoiceTurnsHost& host, Collaborators collaborators)
    : host_(host), with_(std::move(collaborators)) {}

bool TessalVoiceTurns::isBusy() const {
    return with_.quitState->isQuitting() || with_.foregroundRun->isGenerating() ||
           with_.foregroundRun->isStoppingDevelopment() || with_.computerWork->isComputerWorkActive() ||
           with_.scheduledRun.isRunning() || with_.composer->isEditingQueuedMessage();
}

std::optional<TessalShownText> TessalVoiceTurns::validateVoiceStart(bool live) {
    if (live && !host_.isChatModeCompatible(ComposerMode::chat))
        return TessalShownText::key(
            "workspaceModeLocked",
            "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.");
    if (isBusy() || with_.scheduledTasks->activeTaskID().has_value()) return voiceBusyText();
    if (live) {
        // A live turn overwrites the draft, so one with text in it is refused here; one of blanks
        // alone passes.
        if (!text::trimmed(with_.composer->draft()).empty() || hasQueuedMessages(with_.chats->selected()))
            return TessalShownText::key("voiceDraftRequired",
                                        "Send or clear your draft before starting a live conversation.");
        if (!host_.canAcceptChatMessage(ComposerMode::chat)) return voiceBusyText();
    }
    with_.voice->draftPrefix = with_.composer->draft();
    // The mode's change handling ends voice, which has not started yet.
    if (live) with_.composer->setMode(ComposerMode::chat);
    return std::nullopt;
}

void TessalVoiceTurns::updateVoiceDraft(const std::string& text) {
    if (with_.quitState->isQuitting() || with_.foregroundRun->isGenerating() || with_.scheduledRun.isRunning()) return;
    const std::string& prefix = with_.voice->draftPrefix;
    // Rebuilt from the prefix because a result replaces the one before: with the prefix "Buy
    // milk", the results "and" and then "and eggs" give "Buy milk and eggs". Empty text restores
    // the prefix.
    std::string draft = prefix;
    if (!text.empty()) {
        // The last character, not byte: a no-break space ends in a continuation byte.
        std::size_t last = prefix.size();
        while (last > 0 && (static_cast<unsigned char>(prefix[last - 1]) & 0xC0) == 0x80) --last;
        // Steps onto the character's first byte. An "a" and a no-break space are the bytes 61 C2
        // A0: last goes from 3 to 2 in the loop and to 1 here, so the substring is the whole
        // space.
        if (last > 0) --last;
        const bool joins = !prefix.empty() && !text::isWhitespaceOrEmpty(std::string_view(prefix).substr(last));
        if (joins) draft += ' ';
        draft += text;
    }
    with_.composer->setDraft(std::move(draft));
}

bool TessalVoiceTurns::sendVoiceTurn(const std::string& text) {
    // Asked again for each turn, as the state may have changed since the start. A refusal leaves
    // the draft as it was.
    if (with_.composer->mode() != ComposerMode::chat || isBusy() || !text::trimmed(with_.composer->draft()).empty() ||
        hasQueuedMessages(with_.chats->selected()) || !host_.canAcceptChatMessage(with_.composer->mode()))
        return false;
    with_.composer->setDraft(text);
    with_.voice->isSendingTurn = true;
    host_.send();
    const auto active = with_.foregroundRun->activeResponse();
    if (active) with_.voice->generationID = active->generationID;
    with_.voice->isSendingTurn = false;
    return active.has_value();
}

void TessalVoiceTurns::cancelVoiceTurn() {
    if (with_.voice->generationID) host_.stopGeneration();
}

void TessalVoiceTurns::answerVoiceTurn(const Uuid& generationID, const std::optional<std::string>& answer,
                                       ResponseActivity::State state, const std::optional<std::string>& detail) {
    // With no id noted the two are unequal as well, so an answer outside a voice turn ends here.
    if (with_.voice->generationID != generationID) return;
    // Cleared before the answer is handed over, so a second report for this id is dropped and
    // cancelVoiceTurn() has nothing left to stop.
    with_.voice->clearGenerationID();
    std::optional<TessalShownText> error;
    // The run's own detail comes first, even an empty one, then the status line, then the general
    // sentence.
    if (state != ResponseActivity::State::completed) {
        if (detail)
            error = *detail;
        else if (std::string line = with_.statusLines->errorMessage().toStdString(); !line.empty())
            error = std::move(line);
        else
            error = recognitionFailedText();
    }
    with_.voice->responseFinished(answer, error);
}

}  // namespace tessal
