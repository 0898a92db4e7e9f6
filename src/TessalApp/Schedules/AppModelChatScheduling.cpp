// Turning a chat into a scheduled task: whether the application is quiet enough, the
// prompt of the chat's latest run, and a context that is still usable. It builds and
// stores nothing; the editor it opens does the rest.

#include <QQmlEngine>
#include <algorithm>
#include <filesystem>

#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Keeps an absent path absent, so two missing paths compare equal and a missing one differs from
// every present one.
std::optional<std::string> standardized(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return sidebar_text::standardizedPath(*path);
}

}  // namespace

// The composer's mode matters just for the selected chat. The other checks on the id cover its own
// activity and queue, while the final expression asks about the application as a whole and can
// refuse any chat.
bool AppModel::canPrepareChatSchedule(const Uuid& id) const {
    if (selectedConversationID_ == id && !isConversationModeCompatible(composer_->mode())) return false;
    if (!canTransitionForegroundConversation() || isSideChatGenerating(id) || isSidebarConversationActive(id))
        return false;
    for (const auto& chat : conversations_)
        if (chat.id == id && chat.queuedMessages && !chat.queuedMessages->empty()) return false;
    return !workspaceState_->isLoadingWorkspace() && !modelSelection_->connectionOperationInProgress() &&
           !modelSelection_->isStarting() && !modelDownloads_->active() && !modelSelection_->showsRefresh() &&
           !composer_->isEditingQueuedMessage() && voice_->phase() == TessalVoicePhase::idle &&
           !isImportingAttachments();
}

// The selected chat takes the live context, provided it still describes that chat's folders.
// Another chat gets a context built from its saved fields, except for the model, which comes from
// the current context in both cases.
std::optional<TessalScheduledTaskContext> AppModel::chatSchedulingContext(const Conversation& chat) const {
    const auto current = scheduledTaskContext();
    if (selectedConversationID_ == chat.id) {
        if (standardized(current.workspacePath) != standardized(chat.workspacePath)) return std::nullopt;
        // A chat without a project counts its workspace as the project: with workspace /a and no
        // project, the current project must be /a.
        if (standardized(current.projectPath) != standardized(chat.projectPath ? chat.projectPath : chat.workspacePath))
            return std::nullopt;
        if (current.mode != TessalScheduledTaskMode::chat && !selectedProjectBindingMatches()) return std::nullopt;
        return current;
    }
    // Agent is the fallback: a saved mode other than "Plan" or "Chat", whatever its text, ends up
    // here.
    auto mode = TessalScheduledTaskMode::agent;
    if (chat.mode == "Plan") mode = TessalScheduledTaskMode::plan;
    if (chat.mode == "Chat") mode = TessalScheduledTaskMode::chat;
    // Without a folder there is nothing for an agent or plan task to work on, so just a chat task
    // passes.
    if (!chat.workspacePath) {
        if (mode != TessalScheduledTaskMode::chat) return std::nullopt;
        return TessalScheduledTaskContext(std::nullopt, mode, current.model, chat.projectPath);
    }
    const std::string& folder = *chat.workspacePath;
    if (!text::startsWith(folder, "/") || text::containsControlCharacters(folder)) return std::nullopt;
    const std::string project = chat.projectPath ? *chat.projectPath : folder;
    const auto& organization = sidebarState_->sidebarOrganization();
    const auto& projects = organization.allProjects();
    // A project the sidebar lists must still have the folder among its sources: with sources /p
    // and /lib, a chat in /tmp gets no context. A project it does not list skips this test.
    if (std::find(projects.begin(), projects.end(), sidebar_text::standardizedPath(project)) != projects.end()) {
        const auto sources = organization.projectSourceFolders(project);
        const auto wanted = sidebar_text::standardizedPath(folder);
        if (std::none_of(sources.begin(), sources.end(), [&wanted](const std::string& source) {
                return sidebar_text::standardizedPath(source) == wanted;
            }))
            return std::nullopt;
    }
    // The folder must still be a folder, not a link nor gone; the workspace is not kept.
    try {
        // Constructed for its checks alone; whatever it throws becomes "no context" instead of
        // reaching the caller.
        ProjectWorkspace workspace(std::filesystem::path(folder) / "");
    } catch (...) {
        return std::nullopt;
    }
    return TessalScheduledTaskContext(folder, mode, current.model, project);
}

// Runs the state checks first and the context last, so the folder is not touched for a chat that
// is busy or has no prompt. Any step that fails yields no template.
std::optional<TessalChatSchedulingTemplate> AppModel::chatSchedulingTemplate(const Uuid& id) const {
    if (!chatActions(id) || !canPrepareChatSchedule(id)) return std::nullopt;
    const auto found = std::find_if(conversations_.begin(), conversations_.end(),
                                    [&id](const Conversation& chat) { return chat.id == id; });
    if (found == conversations_.end()) return std::nullopt;
    const auto prompt = TessalChatSchedulingPrompt::prompt(found->messages);
    if (!prompt) return std::nullopt;
    const auto context = chatSchedulingContext(*found);
    if (!context) return std::nullopt;
    std::string title = text::trimmed(found->title);
    // A blank title borrows the prompt, and the limit below then applies to either, counted in
    // graphemes so that no character is split.
    if (title.empty()) title = *prompt;
    title = text::graphemePrefix(title, TessalScheduledTaskLimits::titleCharacters);
    return TessalChatSchedulingTemplate{id, TessalScheduledTaskDefinition(title, *prompt, *context)};
}

// Tasks that could not be read take no new one: their file is kept as it is.
bool AppModel::canScheduleChat(const Uuid& id) const {
    // Writability comes first, which spares building a template that could not be stored.
    return scheduledTasks_->isWritable() && chatSchedulingTemplate(id).has_value();
}

// Builds the template afresh instead of relying on an earlier canScheduleChat. An id that does not
// parse, or a chat that no longer qualifies, ends quietly with no editor and no signal.
void AppModel::scheduleChat(const QString& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto id = Uuid::parse(conversationID.toStdString());
    const auto chosen = id && scheduledTasks_->isWritable() ? chatSchedulingTemplate(*id) : std::nullopt;
    if (!chosen) return;
    // The editor may outlive the tasks model; the guarded pointer then reads null and saving
    // reports false.
    QPointer<TessalScheduledTasksModel> model(scheduledTasks_);
    auto* editor = new TessalScheduledTaskEditor(
        std::nullopt, chosen->definition, chosen->definition.context,
        [model](const TessalScheduledTask& task) { return model && model->save(task); }, scheduledTasks_->clock());
    // Set before the signal hands the editor out: from here the QML engine may delete it once no
    // script refers to it, and no pointer is kept here.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    emit scheduledTaskEditorRequested(editor);
}

}  // namespace tessal
