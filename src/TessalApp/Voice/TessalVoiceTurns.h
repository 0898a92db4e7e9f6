#pragma once

// The conversation's side of voice: may voice start, the dictated draft, sending a spoken
// turn as a Chat message, cancelling its answer, and handing the finished answer (or its
// error) back to the voice model. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"
#include "TessalApp/Voice/TessalVoiceConversation.h"
#include "TessalApp/Voice/TessalVoiceTurnsHost.h"

namespace tessal {

class TessalComposerModel;
class TessalComputerWorkState;
class TessalForegroundRun;
class TessalVoiceModel;

class TessalVoiceTurns final : public TessalVoiceConversation {
public:
    struct Collaborators {
        TessalComposerModel* composer = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalComputerWorkState* computerWork = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalVoiceTurnsHost* host = nullptr;
    };

    explicit TessalVoiceTurns(Collaborators collaborators);

    // Nothing when voice may start, else why not; records the draft and, live, switches
    // to Chat.
    std::optional<TessalShownText> validateVoiceStart(bool live) override;
    // The draft becomes the recorded draft, a separator and `text`.
    void updateVoiceDraft(const std::string& text) override;
    // Sends a spoken turn as a Chat message; true when its response started.
    bool sendVoiceTurn(const std::string& text) override;
    void cancelVoiceTurn() override;
    // A foreground response ended; the voice model hears of it only when it is its turn.
    void answerVoiceTurn(const Uuid& generationID, const std::optional<std::string>& answer,
                         ResponseActivity::State state, const std::optional<std::string>& detail);

private:
    bool isBusy() const;

    Collaborators with_;
    TessalVoiceTurnsHost& host_;
};

}  // namespace tessal
