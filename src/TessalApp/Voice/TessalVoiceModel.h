#pragma once

// Dictation and the live voice conversation: recognised speech fills the composer's
// draft, or each spoken turn goes out after a pause and its answer is read aloud. The
// speech itself is TessalSpeechService's; everything about the conversation goes
// through TessalVoiceConversation. Main thread only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Voice/TessalSpeechService.h"
#include "TessalApp/Voice/TessalVoiceConversation.h"

namespace tessal {

class TessalAppSleeper;
class UserDefaults;

// Where the voice conversation stands; anything but idle holds the microphone or the
// speaker.
enum class TessalVoicePhase { idle, requestingPermission, listening, thinking, speaking };

class TessalVoiceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString transcript READ transcriptText NOTIFY transcriptChanged)
    Q_PROPERTY(QString errorMessage READ errorText WRITE setErrorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isLiveConversation READ isLiveConversation NOTIFY isLiveConversationChanged)
    Q_PROPERTY(bool lastAttemptWasLive READ lastAttemptWasLive NOTIFY lastAttemptWasLiveChanged)
    Q_PROPERTY(QString selectedVoiceID READ selectedVoiceText WRITE setSelectedVoiceText NOTIFY selectedVoiceIDChanged)

public:
    // The silence after which a live turn goes out.
    static constexpr std::chrono::milliseconds kSilenceDelay{1500};

    // Without a service voice cannot start (tests and benchmarks of other features);
    // without a sleeper the silence waits on Qt timers.
    struct Collaborators {
        std::shared_ptr<TessalSpeechService> service;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<TessalAppSleeper> sleeper;
        std::chrono::milliseconds silenceDelay = kSilenceDelay;
    };
    TessalVoiceModel();
    explicit TessalVoiceModel(Collaborators collaborators, QObject* parent = nullptr);
    ~TessalVoiceModel() override;

    // Virtual for the application model's tests, which trace these calls.
    virtual TessalVoicePhase phase() const { return phase_; }
    const std::string& transcript() const { return transcript_; }
    // The error as it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> errorMessage() const;
    void setErrorMessage(std::optional<TessalShownText> message);
    bool isLiveConversation() const { return isLiveConversation_; }
    bool lastAttemptWasLive() const { return lastAttemptWasLive_; }
    // The stored choice is checked against the installed voices on the first read, not at
    // start: listing them loads the speech engine.
    const std::string& selectedVoiceID() const;
    // Stores the value under "selectedSpeechVoiceID" at once, the empty text included.
    void setSelectedVoiceID(const std::string& id);

    Q_INVOKABLE void start(bool live);
    // Ends voice input of either mode; with `cancelResponse`, also the answer of a live
    // turn that is being awaited.
    Q_INVOKABLE virtual void end(bool cancelResponse);
    Q_INVOKABLE void interrupt();
    Q_INVOKABLE void previewVoice();
    // The answer of a live turn, or its error.
    void responseFinished(const std::optional<std::string>& answer, const std::optional<TessalShownText>& error);
    // The installed voices for the settings page: maps of id and label, as
    // TessalVoiceList names and orders them in the interface language.
    Q_INVOKABLE QVariantList voiceOptions() const;
    // The row of the picker's `labels` that the letters `typed` find, folded by the
    // interface language's rules; -1 when none.
    Q_INVOKABLE int typeAheadRow(const QStringList& labels, const QString& typed) const;

    // Set by the application model, held weakly.
    std::weak_ptr<TessalVoiceConversation> conversation;
    std::optional<Uuid> generationID;
    bool isSendingTurn = false;
    std::string draftPrefix;
    void clearGenerationID() { generationID.reset(); }

    QString phaseName() const;
    QString transcriptText() const { return QString::fromStdString(transcript_); }
    QString errorText() const { return QString::fromStdString(errorMessage().value_or("")); }
    // Any assignment from a view clears the error (it only dismisses it).
    void setErrorText(const QString& text);
    bool hasError() const { return errorMessage_.has_value(); }
    QString selectedVoiceText() const { return QString::fromStdString(selectedVoiceID()); }
    void setSelectedVoiceText(const QString& id) { setSelectedVoiceID(id.toStdString()); }

    static constexpr const char* kPreviewPhrase = "Hello, I am Tessal. What would you like to work on today?";

signals:
    // Every published field also reports on `changed`, for callers that watch the whole.
    void changed();
    void phaseChanged();
    void transcriptChanged();
    void errorMessageChanged();
    void isLiveConversationChanged();
    void lastAttemptWasLiveChanged();
    void selectedVoiceIDChanged();

private:
    void beginListening();
    void receive(const std::string& text, bool final, const Uuid& operation);
    void submitTurn();
    void startSilence(const Uuid& operation);
    void cancelSilence() { ++silenceToken_; }
    void setPhase(TessalVoicePhase phase);
    void setTranscript(std::string text);
    void setLive(bool live);
    void failWith(TessalShownText message);
    // The voice to speak with; a stored choice not checked yet goes as it is (the service
    // speaks an unknown voice with the default one).
    const std::string& speechVoiceID() const { return uncheckedVoiceID_ ? *uncheckedVoiceID_ : selectedVoiceID_; }

    std::shared_ptr<TessalSpeechService> service_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<TessalAppSleeper> sleeper_;
    std::chrono::milliseconds silenceDelay_;
    TessalVoicePhase phase_ = TessalVoicePhase::idle;
    std::string transcript_;
    std::optional<TessalShownText> errorMessage_;
    bool isLiveConversation_ = false;
    bool lastAttemptWasLive_ = false;
    mutable std::string selectedVoiceID_;
    mutable std::optional<std::string> uncheckedVoiceID_;
    Uuid operationID_ = Uuid::random();
    // A silence wait acts only while its token is current.
    unsigned long long silenceToken_ = 0;
    // Cleared when the model goes, so that late service callbacks do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessal
