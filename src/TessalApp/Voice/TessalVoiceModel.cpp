/*
 * Drives voice input as a state machine in phase_, for dictation and for the live conversation.
 * start() asks the conversation for leave and begins listening; recognised text comes back through
 * receive(), which rewrites the draft or, in live mode, leads through submitTurn() and
 * responseFinished() to speech and listening again. Replacing operationID_ overtakes work in
 * flight: callbacks that carry an older id do nothing. failWith() and end() bring the phase back
 * to idle.
 */
#include "TessalApp/Voice/TessalVoiceModel.h"

#include <QVariantMap>
#include <utility>

#include "Platform/LanguageNames.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Voice/TessalVoiceList.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

namespace {

constexpr const char* kSelectedVoiceKey = "selectedSpeechVoiceID";

TessalShownText busyText() {
    return TessalShownText::key("voiceBusy", "Finish or stop the current task before starting voice input.");
}

bool isBlank(const std::string& text) { return text::trimmed(text).empty(); }

}  // namespace

TessalVoiceModel::TessalVoiceModel() : TessalVoiceModel(Collaborators{}) {}

TessalVoiceModel::TessalVoiceModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      service_(std::move(collaborators.service)),
      defaults_(std::move(collaborators.defaults)),
      sleeper_(std::move(collaborators.sleeper)),
      silenceDelay_(collaborators.silenceDelay) {
    if (!sleeper_) sleeper_ = TessalAppSleeper::timers(this);
    // errorMessage() reads the kept message anew, so after a language change the signals alone
    // make views fetch the new wording.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (!errorMessage_) return;
        emit errorMessageChanged();
        emit changed();
    });
    std::string stored = defaults_ ? defaults_->stringForKey(kSelectedVoiceKey).value_or("") : "";
    if (!stored.empty() && service_) uncheckedVoiceID_ = std::move(stored);
}

// Settles the stored choice on the first read: an installed voice becomes the selection, one that
// is gone leaves it empty, and the stored value stays as it was. service_ needs no test, because
// the constructor leaves a choice unchecked only when there is a service.
const std::string& TessalVoiceModel::selectedVoiceID() const {
    if (uncheckedVoiceID_) {
        for (const auto& option : service_->voices())
            if (option.id == *uncheckedVoiceID_) {
                selectedVoiceID_ = *uncheckedVoiceID_;
                break;
            }
        uncheckedVoiceID_.reset();
    }
    return selectedVoiceID_;
}

TessalVoiceModel::~TessalVoiceModel() {
    *alive_ = false;
    ++silenceToken_;
    // Stopped only after alive_ is false, so a handler that runs during the stop leaves the
    // half-destroyed model alone.
    if (service_) {
        service_->stopListening();
        service_->stopSpeaking();
    }
}

QString TessalVoiceModel::phaseName() const {
    switch (phase_) {
        case TessalVoicePhase::idle:
            return QStringLiteral("idle");
        case TessalVoicePhase::requestingPermission:
            return QStringLiteral("requestingPermission");
        case TessalVoicePhase::listening:
            return QStringLiteral("listening");
        case TessalVoicePhase::thinking:
            return QStringLiteral("thinking");
        case TessalVoicePhase::speaking:
            return QStringLiteral("speaking");
    }
    return QStringLiteral("idle");
}

void TessalVoiceModel::setPhase(TessalVoicePhase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
    emit changed();
}

void TessalVoiceModel::setTranscript(std::string text) {
    if (transcript_ == text) return;
    transcript_ = std::move(text);
    emit transcriptChanged();
    emit changed();
}

void TessalVoiceModel::setLive(bool live) {
    if (isLiveConversation_ == live) return;
    isLiveConversation_ = live;
    emit isLiveConversationChanged();
    emit changed();
}

std::optional<std::string> TessalVoiceModel::errorMessage() const {
    return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
}

void TessalVoiceModel::setErrorMessage(std::optional<TessalShownText> message) {
    // Compared in the current language before the old message is replaced. An equal text is still
    // stored, since it may read differently in another language, but brings no signal.
    const bool same = message ? errorMessage() == message->text() : !errorMessage_;
    errorMessage_ = std::move(message);
    if (same) return;
    emit errorMessageChanged();
    emit changed();
}

void TessalVoiceModel::setErrorText(const QString& text) {
    (void)text;
    setErrorMessage(std::nullopt);
}

void TessalVoiceModel::setSelectedVoiceID(const std::string& id) {
    if (defaults_) defaults_->setString(kSelectedVoiceKey, id);
    // The call also settles an unchecked stored choice. Otherwise a later read could put the old
    // voice back over the new one, and speechVoiceID() would go on using it.
    if (selectedVoiceID() == id) return;
    selectedVoiceID_ = id;
    emit selectedVoiceIDChanged();
    emit changed();
}

void TessalVoiceModel::failWith(TessalShownText message) {
    // Ending comes first and leaves the error alone, so views told of the message already find
    // voice idle. An answer still awaited is not cancelled.
    end(false);
    setErrorMessage(std::move(message));
}

void TessalVoiceModel::start(bool live) {
    if (lastAttemptWasLive_ != live) {
        lastAttemptWasLive_ = live;
        emit lastAttemptWasLiveChanged();
    }
    setErrorMessage(std::nullopt);
    setTranscript({});
    const auto target = conversation.lock();
    if (!target) {
        failWith(busyText());
        return;
    }
    // The validation may switch the mode to Chat, whose change handling ends voice:
    // that end runs before anything here has started.
    if (const auto refusal = target->validateVoiceStart(live)) {
        failWith(*refusal);
        return;
    }
    // Set any earlier, the flag would be cleared by that end().
    setLive(live);
    beginListening();
}

void TessalVoiceModel::beginListening() {
    const Uuid operation = Uuid::random();
    operationID_ = operation;
    setTranscript({});
    setPhase(TessalVoicePhase::requestingPermission);
    cancelSilence();
    if (!service_) {
        failWith(description(TessalSpeechError::recognitionUnavailable));
        return;
    }
    // Handlers can outlive the model, so they hold the flag weakly and test it before they touch a
    // member.
    std::weak_ptr<bool> alive = alive_;
    service_->startListening(
        [this, alive, operation](const std::string& text, bool final) {
            if (alive.lock() && *alive.lock()) receive(text, final, operation);
        },
        [this, alive, operation](const TessalShownText& message) {
            const auto living = alive.lock();
            if (!living || !*living || operationID_ != operation) return;
            failWith(message);
        },
        [this, alive, operation](std::optional<TessalShownText> failure) {
            const auto living = alive.lock();
            if (!living || !*living || operationID_ != operation) return;
            if (failure) {
                failWith(*failure);
                return;
            }
            if (phase_ == TessalVoicePhase::requestingPermission) setPhase(TessalVoicePhase::listening);
        });
}

void TessalVoiceModel::receive(const std::string& text, bool final, const Uuid& operation) {
    if (operation != operationID_) return;
    if (phase_ != TessalVoicePhase::listening && phase_ != TessalVoicePhase::requestingPermission) return;
    // Worked out before setTranscript(), after which the two texts would be equal.
    const bool matters = text != transcript_ || final;
    setPhase(TessalVoicePhase::listening);
    setTranscript(text);
    if (!isLiveConversation_) {
        if (const auto target = conversation.lock()) target->updateVoiceDraft(text);
        if (final) end(true);
        return;
    }
    // A repeated interim result must not restart the wait. With the default delay, "hello" at 0 ms
    // and again at 1000 ms still goes out at 1500 ms, not at 2500 ms.
    if (!matters) return;
    cancelSilence();
    if (!isBlank(text)) {
        if (final)
            submitTurn();
        else
            startSilence(operation);
    } else if (final) {
        // A final result without words sends nothing and starts a new capture; a blank interim one
        // only stops the silence wait.
        beginListening();
    }
}

void TessalVoiceModel::startSilence(const Uuid& operation) {
    if (!sleeper_) return;
    // Waits are outdated, not cancelled: with the token at 7 this wait takes 8, and the next
    // cancelSilence() makes it 9, so the callback holding 8 returns at once.
    const auto token = ++silenceToken_;
    std::weak_ptr<bool> alive = alive_;
    sleeper_->after(silenceDelay_, [this, alive, token, operation] {
        const auto living = alive.lock();
        if (!living || !*living || token != silenceToken_) return;
        if (operationID_ == operation && phase_ == TessalVoicePhase::listening) submitTurn();
    });
}

void TessalVoiceModel::submitTurn() {
    const std::string text = text::trimmed(transcript_);
    if (text.empty()) return;
    // From here late results of the capture are stale. The phase must be thinking before the turn
    // is sent, because responseFinished() drops an answer that comes in any other phase.
    operationID_ = Uuid::random();
    cancelSilence();
    if (service_) service_->stopListening();
    setPhase(TessalVoicePhase::thinking);
    const auto target = conversation.lock();
    if (!target || !target->sendVoiceTurn(text)) failWith(busyText());
}

void TessalVoiceModel::responseFinished(const std::optional<std::string>& answer,
                                        const std::optional<TessalShownText>& error) {
    if (!isLiveConversation_ || phase_ != TessalVoicePhase::thinking) return;
    if (error) {
        failWith(*error);
        return;
    }
    if (!answer || isBlank(*answer)) {
        beginListening();
        return;
    }
    if (!service_) return;
    setPhase(TessalVoicePhase::speaking);
    // This is still the id submitTurn() set. interrupt() and end() replace it, so an utterance
    // they cut off cannot restart listening.
    const Uuid operation = operationID_;
    std::weak_ptr<bool> alive = alive_;
    service_->speak(*answer, speechVoiceID(), [this, alive, operation] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        if (operationID_ == operation && isLiveConversation_ && phase_ == TessalVoicePhase::speaking) beginListening();
    });
}

void TessalVoiceModel::interrupt() {
    if (!isLiveConversation_ || (phase_ != TessalVoicePhase::speaking && phase_ != TessalVoicePhase::thinking)) return;
    const TessalVoicePhase was = phase_;
    // The idle phase and the new id come before the cancelling, so that an answer or an end() it
    // sets off finds no turn to act on.
    setPhase(TessalVoicePhase::idle);
    operationID_ = Uuid::random();
    if (service_) service_->stopSpeaking();
    // Stopping the response ends voice as a side effect; the conversation goes on.
    if (was == TessalVoicePhase::thinking)
        if (const auto target = conversation.lock()) target->cancelVoiceTurn();
    // Without the live flag receive() would treat the next words as dictation.
    setLive(true);
    beginListening();
}

void TessalVoiceModel::end(bool cancelResponse) {
    // Decided first, because setLive() and setPhase() below clear what it depends on. The
    // cancelling comes last: should it lead back here, the phase is idle and no second cancel
    // follows.
    const bool cancels = cancelResponse && isLiveConversation_ && phase_ == TessalVoicePhase::thinking;
    operationID_ = Uuid::random();
    cancelSilence();
    if (service_) {
        service_->stopListening();
        service_->stopSpeaking();
    }
    setLive(false);
    setPhase(TessalVoicePhase::idle);
    if (cancels)
        if (const auto target = conversation.lock()) target->cancelVoiceTurn();
}

void TessalVoiceModel::previewVoice() {
    if (!service_ || isLiveConversation_ || (phase_ != TessalVoicePhase::idle && phase_ != TessalVoicePhase::speaking))
        return;
    // Stops a preview that is still speaking and renews operationID_. The id is read only
    // afterwards; one taken earlier would be stale, and the phase would stay at speaking when the
    // phrase ends.
    end(true);
    setErrorMessage(std::nullopt);
    setPhase(TessalVoicePhase::speaking);
    const Uuid operation = operationID_;
    std::weak_ptr<bool> alive = alive_;
    service_->speak(kPreviewPhrase, speechVoiceID(), [this, alive, operation] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        if (operationID_ == operation) setPhase(TessalVoicePhase::idle);
    });
}

QVariantList TessalVoiceModel::voiceOptions() const {
    QVariantList list;
    if (!service_) return list;
    // Resolved at each call, so a list fetched after a language change has the new labels and
    // order.
    const std::string language(toRaw(resolved(tessalResourceLanguageSelection())));
    for (const auto& entry : voice_list::entries(service_->voices(), language))
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(entry.id)},
                                {QStringLiteral("label"), QString::fromStdString(entry.label)}});
    return list;
}

int TessalVoiceModel::typeAheadRow(const QStringList& labels, const QString& typed) const {
    // The rows keep their order, so the index found is valid for the caller's list.
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(labels.size()));
    for (const auto& label : labels) rows.push_back(label.toStdString());
    return voice_list::typeAheadRow(rows, typed.toStdString(), toRaw(resolved(tessalResourceLanguageSelection())));
}

}  // namespace tessal
