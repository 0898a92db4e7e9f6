// Development events of agent runs on the open project (the inspector, the status line
// of the selected chat, the activity log) and reverting one recorded change.

#include <QPointer>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Counted in graphemes, so the cut never splits a character made of several code points: a message
// of 400 graphemes shows its first 150.
constexpr std::size_t kStatusGraphemes = 150;

}  // namespace

// The inspector gets the events of every chat, but only the selected chat's events refresh the
// project or change the status line. Command output ends at the inspector and never reaches the
// activity log.
void AppModel::handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID,
                                      const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    inspector_->record(event);
    inspector_->trimTerminalOutput();
    if (event.kind == DevelopmentEvent::Kind::commandOutput) return;
    if (selectedConversationID_ == conversationID) {
        if (event.kind == DevelopmentEvent::Kind::fileChanged) refreshProject();
        setStatusMessage(text::graphemePrefix(localizedMessage(event), kStatusGraphemes));
    }
    recordDevelopmentActivity(event, conversationID, messageID);
}

// Joins neighbouring pieces of command output, so that a chatty command costs one inspector update
// instead of one per piece. Output "a", output "b", a file change, output "c" become "ab", the
// file change, "c".
void AppModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                      const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    std::string output;
    const auto flushOutput = [&] {
        if (output.empty()) return;
        inspector_->recordCommandOutput(output);
        inspector_->trimTerminalOutput();
        output.clear();
    };
    for (const auto& tracked : events) {
        if (const auto* event = std::get_if<DevelopmentEvent>(&tracked)) {
            if (event->kind == DevelopmentEvent::Kind::commandOutput) {
                if (event->content) output += *event->content;
                continue;
            }
            // Collected output goes out before the event that follows it, or the inspector would
            // show the two in the wrong order.
            flushOutput();
            handleDevelopmentEvent(*event, conversationID, messageID);
        } else {
            flushOutput();
            recordSubagentEvent(std::get<TessalSubagentEvent>(tracked), conversationID, messageID);
        }
    }
    // A batch may end in output, which no later event would flush.
    flushOutput();
}

void AppModel::revertChange(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Holds the bare `this`, so in the posted step it may be called only after `weak` was found
    // alive.
    const auto workRuns = [this] {
        return foregroundRun_->isGenerating() || foregroundRun_->developmentResponse() ||
               foregroundRun_->isStoppingDevelopment() || isRunningScheduledTask() ||
               scheduledTasks_->execution().has_value();
    };
    if (workRuns() || !workspaceState_->developmentWorkspace) return;
    const auto development = workspaceState_->developmentWorkspace;
    const auto url = workspaceState_->workspaceURL();
    QPointer<AppModel> weak(this);
    // True while the same workspace is open as at the click. After a switch of project, an error
    // or status about the old one is not shown. It reads the model, so it belongs on the main
    // thread.
    const auto stillCaptured = [weak, development, url] {
        return weak && weak->workspaceState_->developmentWorkspace == development &&
               weak->workspaceState_->workspaceURL() == url;
    };
    // The checks again in a later main-thread turn, right before the file is touched.
    executor_->post([weak, development, url, path, workRuns, stillCaptured] {
        if (!weak || weak->isShuttingDown_ || workRuns() || !stillCaptured()) return;
        auto executor = weak->executor_;
        // The revert itself uses only the captured workspace and path. The executor is copied out
        // beforehand so that the result can be posted without touching the model, and an exception
        // travels as a pointer to be reported there.
        startDetachedWork({}, [weak, executor, development, url, path, stillCaptured] {
            std::exception_ptr failure;
            try {
                development->revert(path);
            } catch (...) {
                failure = std::current_exception();
            }
            executor->post([weak, development, url, path, failure, stillCaptured] {
                if (!weak) return;
                if (failure) {
                    if (stillCaptured()) weak->setWorkspaceError(TessalWorkspaceError{errorSentence(failure), false});
                    return;
                }
                // The status waits for the refresh, so "Reverted" appears once the development
                // state has been read again.
                weak->refreshDevelopmentState(development, url, [weak, path, stillCaptured] {
                    if (!weak || !stillCaptured()) return;
                    weak->setStatusMessage(
                        TessalAppText::bundle().format("statusRevertedFile", "Reverted %@.", {path}));
                });
            });
        });
    });
}

}  // namespace tessal
