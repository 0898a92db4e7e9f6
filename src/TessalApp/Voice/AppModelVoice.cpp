// The application model's side of voice turns: may voice start, the dictated draft,
// sending a spoken turn and cancelling its answer.

#include <QPointer>

#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

namespace {

// Holds the application model weakly, so the voice model never keeps it alive.
class AppModelVoiceConversation final : public TessalVoiceConversation {
public:
    // When the model has gone, a draft update or a cancel does nothing and a turn counts as not
    // sent.
    explicit AppModelVoiceConversation(AppModel* model) : model_(model) {}
    std::optional<std::string> validateVoiceStart(bool live) override {
        return model_ ? model_->validateVoiceStart(live) : std::nullopt;
    }
    void updateVoiceDraft(const std::string& text) override {
        if (model_) model_->updateVoiceDraft(text);
    }
    bool sendVoiceTurn(const std::string& text) override { return model_ && model_->sendVoiceTurn(text); }
    void cancelVoiceTurn() override {
        if (model_) model_->cancelVoiceTurn();
    }

private:
    QPointer<AppModel> model_;
};

std::string voiceBusyText() {
    return TessalAppText::string("voiceBusy", "Finish or stop the current task before starting voice input.");
}

// No conversation, a conversation without a queue and an empty queue all count as nothing queued.
bool hasQueuedMessages(const Conversation* conversation) {
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

}  // namespace

std::shared_ptr<TessalVoiceConversation> AppModel::makeVoiceConversation(AppModel* model) {
    return std::make_shared<AppModelVoiceConversation>(model);
}

// Shared by validateVoiceStart and sendVoiceTurn, so a condition added here blocks both starting
// voice and sending a spoken turn.
bool AppModel::isBusyForVoice() const {
    return isShuttingDown_ || foregroundRun_->isGenerating() || foregroundRun_->isStoppingDevelopment() ||
           computerWork_->isComputerWorkActive() || isRunningScheduledTask_ || composer_->isEditingQueuedMessage();
}

// Returns the text that refuses the start, or nullopt when voice may start. Only that last path
// changes state: it records the draft prefix and, for a live conversation, switches the composer
// to chat.
std::optional<std::string> AppModel::validateVoiceStart(bool live) {
    if (live && !isConversationModeCompatible(ComposerMode::chat))
        return TessalAppText::string(
            "workspaceModeLocked",
            "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.");
    if (isBusyForVoice() || scheduledTasks_->activeTaskID()) return voiceBusyText();
    if (live) {
        // Each live turn overwrites the composer's draft in sendVoiceTurn, so typed text has to be
        // gone first. A draft of only whitespace passes.
        if (!text::trimmed(composer_->draft()).empty() || hasQueuedMessages(selectedConversation()))
            return TessalAppText::string("voiceDraftRequired",
                                         "Send or clear your draft before starting a live conversation.");
        // Asks about chat rather than the composer's current mode, which is switched only further
        // down.
        if (!canAcceptConversationMessage(ComposerMode::chat)) return voiceBusyText();
    }
    // updateVoiceDraft rebuilds the draft from this snapshot, so it must hold what was typed
    // before dictation began.
    voice_->draftPrefix = composer_->draft();
    // The mode's change handling ends voice, which has not started yet.
    if (live) composer_->setMode(ComposerMode::chat);
    return std::nullopt;
}

void AppModel::updateVoiceDraft(const std::string& text) {
    if (isShuttingDown_ || foregroundRun_->isGenerating() || isRunningScheduledTask_) return;
    const std::string& prefix = voice_->draftPrefix;
    // Starting from the prefix each time makes a new text replace the previous one: with prefix
    // "Buy", "milk" and then "milk and eggs" end as "Buy milk and eggs". An empty text restores
    // the prefix.
    std::string draft = prefix;
    if (!text.empty()) {
        // The last character, not byte: a no-break space ends in a continuation byte.
        std::size_t last = prefix.size();
        while (last > 0 && (static_cast<unsigned char>(prefix[last - 1]) & 0xC0) == 0x80) --last;
        // Steps from just past the lead byte onto it. For "a" and a no-break space (61 C2 A0),
        // `last` goes 3, 2, 1, so the check below sees C2 A0 whole.
        if (last > 0) --last;
        const bool joins = !prefix.empty() && !text::isWhitespaceOrEmpty(std::string_view(prefix).substr(last));
        if (joins) draft += ' ';
        draft += text;
    }
    composer_->setDraft(std::move(draft));
}

bool AppModel::sendVoiceTurn(const std::string& text) {
    // Every check comes before the draft is touched, so a refused turn leaves the composer as it
    // was.
    if (composer_->mode() != ComposerMode::chat || isBusyForVoice() || !text::trimmed(composer_->draft()).empty() ||
        hasQueuedMessages(selectedConversation()) || !canAcceptConversationMessage(composer_->mode()))
        return false;
    composer_->setDraft(text);
    voice_->isSendingTurn = true;
    send();
    // isBusyForVoice ruled out a running generation above, so a response active now comes from
    // this send. Its ID lets answerVoiceTurn recognise the answer.
    const auto active = foregroundRun_->activeResponse();
    if (active) voice_->generationID = active->generationID;
    voice_->isSendingTurn = false;
    return active.has_value();
}

void AppModel::cancelVoiceTurn() {
    // Without a recorded voice generation this does nothing, so other answers keep running.
    if (voice_->generationID) stopGeneration();
}

void AppModel::answerVoiceTurn(const Uuid& generationID, const std::optional<std::string>& answer,
                               ResponseActivity::State state, const std::optional<std::string>& detail) {
    // An unset ID equals no generation, so answers that voice is not waiting for end here.
    if (voice_->generationID != generationID) return;
    // Cleared before responseFinished, so a turn sent from within that call keeps its own new ID.
    voice_->clearGenerationID();
    std::optional<std::string> error;
    // Any state but completed yields an error: the given detail first, then the workspace's
    // message, then a general text.
    if (state != ResponseActivity::State::completed) {
        if (detail)
            error = detail;
        else if (const QString line = workspaceErrorMessage(); !line.isEmpty())
            error = line.toStdString();
        else
            error = recognitionFailedText();
    }
    voice_->responseFinished(answer, error);
}

}  // namespace tessal
