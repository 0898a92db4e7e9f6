/*
 * Opens chosen project folders, passes the events of agent runs on to the inspector, status line
 * and activity log, and reverts single recorded changes. Slow file work runs detached and posts
 * its result back to the main thread, where the model's state is read and changed. Since the user
 * may have moved on by then, each such result is checked against what was captured at the start: a
 * selection token when a folder is loaded, the project and its URL when a change is reverted.
 */
#include "TessalApp/Projects/TessalWorkspaceModel.h"

#include <QPointer>

#include "Development/Guidance/TessalProjectSetup.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Core/TessalStatusLines.h"
#include "TessalApp/Projects/TessalWorkspaceInspectorState.h"
#include "TessalApp/Projects/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

constexpr std::size_t kStatusGraphemes = 150;

// "<folder name>: <reason>", or none when the setup succeeded.
std::optional<std::string> prepareProjectFolder(const std::filesystem::path& folder) {
    try {
        TessalProjectSetup::prepare(folder);
        return std::nullopt;
    } catch (...) {
        return folder.filename().string() + ": " + errorSentence(std::current_exception());
    }
}

}  // namespace

TessalWorkspaceModel::TessalWorkspaceModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      workspace_(collaborators.workspace),
      inspector_(collaborators.inspector),
      activity_(collaborators.activity),
      statusLines_(collaborators.statusLines),
      composer_(collaborators.composer),
      attachments_(collaborators.attachments),
      interactions_(std::move(collaborators.interactions)),
      host_(*collaborators.host) {}

// Choosing the folder that is already open does nothing, provided its development workspace has
// loaded; if it has not, the folder is opened again. Paths are compared in standardized form, so
// two spellings of one folder can count as the same.
void TessalWorkspaceModel::openChosenWorkspace(const std::filesystem::path& folder) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto& current = workspace_->workspaceURL();
    if (current &&
        sidebar_text::standardizedPath(current->string()) == sidebar_text::standardizedPath(folder.string()) &&
        workspace_->developmentWorkspace)
        return;
    host_.newConversation();
    const Uuid token = host_.prepareWorkspaceSelection(folder, std::nullopt);
    loadAddedWorkspace(folder, token);
}

// The token is compared twice: before the work starts, and again on the main thread once the setup
// has ended, because another folder may have been selected meanwhile. The worker holds its own
// reference to the executor, so it can post even after the model is gone, and the weak pointer is
// followed only in the posted turn.
void TessalWorkspaceModel::loadAddedWorkspace(const std::filesystem::path& folder, const Uuid& expectedSelectionID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (attachments_->selectionToken != expectedSelectionID) return;
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [weak, executor, folder, expectedSelectionID] {
        const auto failure = prepareProjectFolder(folder);
        executor->post([weak, folder, expectedSelectionID, failure] {
            // A newer selection: the starter files stay, nothing is reported or loaded.
            if (!weak || weak->host_.isQuitting() || weak->attachments_->selectionToken != expectedSelectionID) return;
            // A failed setup is reported but does not stop the load. An empty list is passed on
            // success too, as that withdraws an earlier setup error.
            weak->reportProjectSetupFailures(failure ? std::vector<std::string>{*failure} : std::vector<std::string>{});
            weak->host_.loadWorkspaceFolder(folder, std::nullopt, expectedSelectionID, std::nullopt, nullptr);
        });
    });
}

void TessalWorkspaceModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (folders.empty()) return;
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    // One worker prepares the folders in turn, and a failure does not keep the later ones from
    // being tried. The failures arrive as one report, so they share one message instead of
    // replacing each other.
    startDetachedWork({}, [weak, executor, folders] {
        std::vector<std::string> failures;
        for (const auto& folder : folders)
            if (auto failure = prepareProjectFolder(folder)) failures.push_back(std::move(*failure));
        executor->post([weak, failures] {
            if (weak && !weak->host_.isQuitting()) weak->reportProjectSetupFailures(failures);
        });
    });
}

void TessalWorkspaceModel::reportProjectSetupFailures(const std::vector<std::string>& failures) {
    auto& raised = workspace_->projectSetupError;
    // The error line is shared with other operations, so it is cleared only while it still shows
    // the message remembered here; an error that has replaced it stays.
    if (raised && statusLines_->error() && statusLines_->error()->message == *raised)
        statusLines_->setError(std::nullopt);
    if (failures.empty()) {
        raised.reset();
        return;
    }
    std::string lines;
    // The failures "a: x" and "b: y" become two lines of one message, without a trailing line
    // break.
    for (const auto& failure : failures) lines += (lines.empty() ? "" : "\n") + failure;
    const std::string message = TessalAppText::bundle().format(
        "workspaceProjectSetupFailure", "Project added, but some setup files could not be created: %@", {lines});
    raised = message;
    statusLines_->setErrorMessage(message);
}

bool TessalWorkspaceModel::canChangeProjectApprovalMode() const {
    return host_.canManageModelSelection() && !composer_->isEditingQueuedMessage() &&
           !workspace_->isLoadingWorkspace() && !host_.isImportingAttachments();
}

QString TessalWorkspaceModel::projectApprovalModeName() const {
    const auto raw = TessalProjectApprovalModeSetting::toRaw(interactions_->projectApprovalMode());
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void TessalWorkspaceModel::handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID,
                                                  const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    inspector_->record(event);
    inspector_->trimTerminalOutput();
    // Command output stops here, after the inspector: it neither replaces the status line nor
    // enters the activity log.
    if (event.kind == DevelopmentEvent::Kind::commandOutput) return;
    // A run may belong to a chat that is not selected. Its events still reach the inspector and
    // the activity log, but they leave the status line alone and start no refresh.
    if (host_.selectedChatID() == conversationID) {
        if (event.kind == DevelopmentEvent::Kind::fileChanged) host_.refreshProject();
        // Cut by graphemes rather than bytes, so that a long message does not end in the middle of
        // a visible character.
        statusLines_->setStatus(text::graphemePrefix(localizedMessage(event), kStatusGraphemes));
    }
    activity_->recordDevelopmentActivity(event, conversationID, messageID);
}

void TessalWorkspaceModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events,
                                                  const Uuid& conversationID, const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    std::string output;
    // Must run before any other event is handled, or that event would overtake output that came
    // earlier. For output "a", output "b", a file change and output "c", the inspector gets "ab",
    // then the file change, then "c".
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
    // A batch may end in command output, which no later event would flush.
    flushOutput();
}

// A run that is still being stopped counts as work, as do scheduled tasks, since a revert must not
// start while an agent may be changing the same files.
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
    // Tells whether the project seen at the start is still the open one; false as well once the
    // model is gone. It reads main-thread state, so the worker only carries it along and leaves
    // the call to the posted turns.
    const auto stillCaptured = [weak, development, url] {
        return weak && weak->workspace_->developmentWorkspace == development && weak->workspace_->workspaceURL() == url;
    };
    // The checks again in a later main-thread turn, right before the file is touched.
    executor_->post([weak, development, url, path, stillCaptured] {
        // Between the first check and this turn a run may have started, the project may have
        // changed or the application may have begun to quit; in each case the revert is dropped
        // silently.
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
                    // A failure is shown only while the same project is open, so it does not
                    // appear under another one. No refresh follows it.
                    if (stillCaptured())
                        weak->statusLines_->setError(TessalWorkspaceError{errorSentence(failure), false});
                    return;
                }
                // The refresh is given the captured project and URL, not the current ones. Success
                // is reported only when it has ended, and only if the project is still open then.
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
