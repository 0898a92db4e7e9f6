// Opening chosen project folders, the project setup of newly added folders (off the
// main thread, reported in the banner), and the approval mode gate.

#include <QPointer>

#include "Development/Guidance/TessalProjectSetup.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Gives two spellings of a path a common form before they are compared.
std::string standardizedPath(const std::filesystem::path& path) {
    return sidebar_text::standardizedPath(path.string());
}

// "<folder name>: <reason>", or none when the setup succeeded.
std::optional<std::string> prepareFolder(const std::filesystem::path& folder) {
    // Whatever is thrown becomes text, so one bad folder does not end a batch and no exception
    // leaves the worker's closure.
    try {
        TessalProjectSetup::prepare(folder);
        return std::nullopt;
    } catch (...) {
        return folder.filename().string() + ": " + errorSentence(std::current_exception());
    }
}

}  // namespace

// Choosing the folder that is already open does nothing, but only if its development workspace was
// loaded; after a failed load the same choice tries again. Otherwise a new chat is started, the
// selection is prepared, and its token is passed on to tie the setup and the load to this choice.
void AppModel::openChosenWorkspace(const std::filesystem::path& folder) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto& current = workspaceState_->workspaceURL();
    if (current && standardizedPath(*current) == standardizedPath(folder) && workspaceState_->developmentWorkspace)
        return;
    conversationsModel_->newConversation();
    const Uuid token = prepareWorkspaceSelection(folder, std::nullopt);
    loadAddedWorkspace(folder, token);
}

void AppModel::loadAddedWorkspace(const std::filesystem::path& folder, const Uuid& expectedSelectionID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The token is compared here, again after the setup, and once more in loadWorkspaceFolder,
    // which then replaces it with one of its own.
    if (composerAttachments_->selectionToken != expectedSelectionID) return;
    QPointer<AppModel> weak(this);
    auto executor = executor_;
    // The setup finishes before the load is started, so the listing can include the files it has
    // just written.
    startDetachedWork({}, [weak, executor, folder, expectedSelectionID] {
        const auto failure = prepareFolder(folder);
        executor->post([weak, folder, expectedSelectionID, failure] {
            // A newer selection: the starter files stay, nothing is reported or loaded.
            if (!weak || weak->isShuttingDown_ || weak->composerAttachments_->selectionToken != expectedSelectionID)
                return;
            // A failed setup does not stop the folder from opening. On success the empty list is
            // still reported, because that clears the message of an earlier failure.
            weak->reportProjectSetupFailures(failure ? std::vector<std::string>{*failure} : std::vector<std::string>{});
            weak->loadWorkspaceFolder(folder, std::nullopt, expectedSelectionID, std::nullopt, nullptr);
        });
    });
}

// Prepares folders without opening them, so no selection token is involved and a change of chat
// does not drop the report.
void AppModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (folders.empty()) return;
    QPointer<AppModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [weak, executor, folders] {
        std::vector<std::string> failures;
        for (const auto& folder : folders)
            if (auto failure = prepareFolder(folder)) failures.push_back(std::move(*failure));
        // One report for the whole batch, in the order of the folders; separate reports would each
        // replace the one before.
        executor->post([weak, failures] {
            if (weak && !weak->isShuttingDown_) weak->reportProjectSetupFailures(failures);
        });
    });
}

void AppModel::reportProjectSetupFailures(const std::vector<std::string>& failures) {
    auto& raised = workspaceState_->projectSetupError;
    // The banner is shared with other errors, so it is cleared only while it still shows the text
    // raised here last time.
    if (raised && workspaceError() && workspaceError()->message == *raised) setWorkspaceError(std::nullopt);
    if (failures.empty()) {
        raised.reset();
        return;
    }
    std::string lines;
    // One line per folder with no trailing break: "a: x" and "b: y" become "a: x\nb: y".
    for (const auto& failure : failures) lines += (lines.empty() ? "" : "\n") + failure;
    const std::string message = TessalAppText::bundle().format(
        "workspaceProjectSetupFailure", "Project added, but some setup files could not be created: %@", {lines});
    // Kept so that the next report can recognise its own message in the banner.
    raised = message;
    setErrorMessage(message);
}

// A change is refused while a queued message is being edited, a project is loading or attachments
// are being imported, as well as when the model selection cannot be managed.
bool AppModel::canChangeProjectApprovalMode() const {
    return modelManager_->canManageModelSelection() && !composer_->isEditingQueuedMessage() &&
           !workspaceState_->isLoadingWorkspace() && !isImportingAttachments();
}

QString AppModel::projectApprovalModeName() const {
    const auto raw = TessalProjectApprovalModeSetting::toRaw(interactions_->projectApprovalMode());
    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

}  // namespace tessal
