#include "TessalApp/Projects/TessalWorkspaceModel.h"

#include <QPointer>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Core/TessalStatusLines.h"
#include "TessalApp/Projects/TessalWorkspaceInspectorState.h"
#include "TessalApp/Projects/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::size_t kStatusGraphemes = 150;

}  // namespace

TessalWorkspaceModel::TessalWorkspaceModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      workspace_(collaborators.workspace),
      inspector_(collaborators.inspector),
      activity_(collaborators.activity),
      statusLines_(collaborators.statusLines),
      host_(*collaborators.host) {}

void TessalWorkspaceModel::handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID,
                                                  const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    inspector_->record(event);
    inspector_->trimTerminalOutput();
    if (event.kind == DevelopmentEvent::Kind::commandOutput) return;
    if (host_.selectedChatID() == conversationID) {
        if (event.kind == DevelopmentEvent::Kind::fileChanged) host_.refreshProject();
        statusLines_->setStatus(text::graphemePrefix(localizedMessage(event), kStatusGraphemes));
    }
    activity_->recordDevelopmentActivity(event, conversationID, messageID);
}

void TessalWorkspaceModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events,
                                                  const Uuid& conversationID, const Uuid& messageID) {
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
            flushOutput();
            handleDevelopmentEvent(*event, conversationID, messageID);
        } else {
            flushOutput();
            activity_->recordSubagentEvent(std::get<TessalSubagentEvent>(tracked), conversationID, messageID);
        }
    }
    flushOutput();
}

bool TessalWorkspaceModel::workRuns() const {
    return foregroundRun_->isGenerating() || foregroundRun_->developmentResponse() ||
           foregroundRun_->isStoppingDevelopment() || host_.isRunningScheduledTask() ||
           host_.isScheduledTaskExecuting();
}

void TessalWorkspaceModel::revertChange(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (workRuns() || !workspace_->developmentWorkspace) return;
    const auto development = workspace_->developmentWorkspace;
    const auto url = workspace_->workspaceURL();
    QPointer<TessalWorkspaceModel> weak(this);
    const auto stillCaptured = [weak, development, url] {
        return weak && weak->workspace_->developmentWorkspace == development && weak->workspace_->workspaceURL() == url;
    };
    // The checks again in a later main-thread turn, right before the file is touched.
    executor_->post([weak, development, url, path, stillCaptured] {
        if (!weak || weak->host_.isQuitting() || weak->workRuns() || !stillCaptured()) return;
        auto executor = weak->executor_;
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
                    if (stillCaptured())
                        weak->statusLines_->setError(TessalWorkspaceError{errorSentence(failure), false});
                    return;
                }
                weak->host_.refreshDevelopmentState(development, url, [weak, path, stillCaptured] {
                    if (!weak || !stillCaptured()) return;
                    weak->statusLines_->setStatus(
                        TessalAppText::bundle().format("statusRevertedFile", "Reverted %@.", {path}));
                });
            });
        });
    });
}

}  // namespace tessal
