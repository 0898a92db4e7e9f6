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

class TessalScheduledRunState;

class TessalChatList;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalScheduledTaskActivity;
class TessalStatusLines;
class TessalVoiceModel;

class TessalVoiceTurns final : public TessalVoiceConversation {
public:
    struct Collaborators {
        TessalComposerModel* composer = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // The error line, which a failed turn without a detail of its own repeats.
        TessalStatusLines* statusLines = nullptr;
        // Which task runs: voice waits while one has the main window.
        const TessalScheduledTaskActivity* scheduledTasks = nullptr;
        // Whether a scheduled task's run executes; always the application's one value.
        const TessalScheduledRunState& scheduledRun;
    };

    TessalVoiceTurns(TessalVoiceTurnsHost& host, Collaborators collaborators);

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

    TessalVoiceTurnsHost& host_;
    Collaborators with_;
};

}  // namespace tessal
