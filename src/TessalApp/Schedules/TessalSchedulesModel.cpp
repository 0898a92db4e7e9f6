// Turning a chat into a scheduled task: whether the application is quiet enough, the
// prompt of the chat's latest run, and a context that is still usable; and the editors
// and the run results the scheduled tasks' views open.

#include "TessalApp/Schedules/TessalSchedulesModel.h"

#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <filesystem>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledRuns.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Offering a chat for scheduling and actually scheduling it share one path: the gates must pass,
// the chat's messages must yield a prompt, and a context of folder, project, mode and model must
// still hold. canScheduleChat answers yes or no from that path, while scheduleChat builds the
// whole definition and hands it to an editor. Both kinds of editor save through the scheduled
// tasks model. No answer is kept between calls, so a chat offered a moment ago can still be
// refused when it is chosen.
std::optional<std::string> standardized(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return sidebar_text::standardizedPath(*path);
}

}  // namespace

TessalSchedulesModel::TessalSchedulesModel(TessalSchedulesHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {}

QObject* TessalSchedulesModel::makeScheduledTaskEditor(const QString& taskID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    std::optional<TessalScheduledTask> initial;
    // An id that does not parse or matches no task leaves `initial` empty, and the editor then
    // starts a new task.
    if (const auto id = Uuid::parse(taskID.toStdString()))
        for (const auto& task : with_.tasks->tasks())
            if (task.id == *id) initial = task;
    // The editor may outlive the tasks model; the guarded pointer then makes a save return false
    // instead of calling a destroyed object.
    QPointer<TessalScheduledTasksModel> model(with_.tasks);
    auto* editor = new TessalScheduledTaskEditor(
        std::move(initial), std::nullopt, with_.runs->newTaskContext(),
        [model](const TessalScheduledTask& task) { return model && model->save(task); }, with_.tasks->clock());
    // The editor has no parent, so the QML garbage collector deletes it; C++ code must not keep
    // the pointer.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    return editor;
}

void TessalSchedulesModel::openScheduledResult(const QString& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // The tasks close even when the run's chat is gone; the return below then leaves destination
    // and selection as they were.
    with_.navigation->setShowScheduledTasks(false);
    const auto id = Uuid::parse(conversationID.toStdString());
    const auto& chats = with_.chats->chats();
    if (!id || std::none_of(chats.begin(), chats.end(), [&id](const Conversation& chat) { return chat.id == *id; }))
        return;
    with_.navigation->setDestination(TessalAppDestination::workspace);
    host_.selectChatWithProject(*id);
}

bool TessalSchedulesModel::canPrepareChatSchedule(const Uuid& id) const {
    // The composer's mode matters for the selected chat alone; another chat's mode is read from
    // its own record in chatSchedulingContext.
    if (with_.chats->selectedID() == id && !host_.isChatModeCompatible(with_.composer->mode())) return false;
    if (!host_.canLeaveForegroundChat() || host_.isSideChatAnswering(id) || host_.isChatActiveInSidebar(id))
        return false;
    for (const auto& chat : with_.chats->chats())
        if (chat.id == id && chat.queuedMessages && !chat.queuedMessages->empty()) return false;
    return !with_.workspace->isLoadingWorkspace() && !with_.modelSelection->connectionOperationInProgress() &&
           !with_.modelSelection->isStarting() && !with_.modelDownloads->active() &&
           !with_.modelSelection->showsRefresh() && !with_.composer->isEditingQueuedMessage() &&
           with_.voice->phase() == TessalVoicePhase::idle && !with_.attachments->isImporting();
}

std::optional<TessalScheduledTaskContext> TessalSchedulesModel::chatSchedulingContext(const Conversation& chat) const {
    // For the selected chat the live context is returned whole once it matches the chat; for
    // another chat only its model is used, and the rest comes from the chat's record.
    const auto current = with_.runs->newTaskContext();
    if (with_.chats->selectedID() == chat.id) {
        // Two absent paths compare equal, so a chat without a folder passes only while the current
        // context has none either.
        if (standardized(current.workspacePath) != standardized(chat.workspacePath)) return std::nullopt;
        // A chat without a recorded project counts its folder as the project: with folder
        // /work/app and no project, the current project must be /work/app.
        if (standardized(current.projectPath) != standardized(chat.projectPath ? chat.projectPath : chat.workspacePath))
            return std::nullopt;
        if (current.mode != TessalScheduledTaskMode::chat && !host_.selectedProjectBindingMatches())
            return std::nullopt;
        return current;
    }
    // A mode text other than "Plan" or "Chat" is scheduled as agent.
    auto mode = TessalScheduledTaskMode::agent;
    if (chat.mode == "Plan") mode = TessalScheduledTaskMode::plan;
    if (chat.mode == "Chat") mode = TessalScheduledTaskMode::chat;
    if (!chat.workspacePath) {
        // Agent and plan tasks need a folder; a chat task may go without.
        if (mode != TessalScheduledTaskMode::chat) return std::nullopt;
        return TessalScheduledTaskContext(std::nullopt, mode, current.model, chat.projectPath);
    }
    const std::string& folder = *chat.workspacePath;
    if (!text::startsWith(folder, "/") || text::containsControlCharacters(folder)) return std::nullopt;
    const std::string project = chat.projectPath ? *chat.projectPath : folder;
    const auto& organization = with_.sidebar->sidebarOrganization();
    const auto& projects = organization.allProjects();
    // Only a project listed in the sidebar restricts its folders. If its sources are /work/app and
    // /work/lib, a chat in /work/lib passes and one in /work/old is refused; a project not listed
    // goes straight to the folder check.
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
        // Appending an empty path adds a trailing separator, /work/app becoming /work/app/. Only
        // whether the constructor throws counts here.
        ProjectWorkspace workspace(std::filesystem::path(folder) / "");
    } catch (...) {
        return std::nullopt;
    }
    return TessalScheduledTaskContext(folder, mode, current.model, project);
}

// The pointer leads into the chat list, so it must be used before that list changes; the callers
// read it at once and copy what they keep.
const Conversation* TessalSchedulesModel::preparableChat(const Uuid& id) const {
    if (!with_.chatActions->availability(id) || !canPrepareChatSchedule(id)) return nullptr;
    const auto& chats = with_.chats->chats();
    const auto found =
        std::find_if(chats.begin(), chats.end(), [&id](const Conversation& chat) { return chat.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

std::optional<TessalChatSchedulingTemplate> TessalSchedulesModel::chatSchedulingTemplate(const Uuid& id) const {
    const Conversation* chat = preparableChat(id);
    if (!chat) return std::nullopt;
    const auto prompt = TessalChatSchedulingPrompt::prompt(chat->messages);
    if (!prompt) return std::nullopt;
    // The context comes last because it may open the folder, which a chat without a prompt is
    // spared.
    const auto context = chatSchedulingContext(*chat);
    if (!context) return std::nullopt;
    std::string title = TessalScheduledTaskDefinition::titleFrom(chat->title);
    // A chat title that leaves nothing usable is replaced by one taken from the prompt.
    if (title.empty()) title = TessalScheduledTaskDefinition::titleFrom(*prompt);
    return TessalChatSchedulingTemplate{id, TessalScheduledTaskDefinition(title, *prompt, *context)};
}

// Tasks that could not be read take no new one: their file is kept as it is. The same
// checks as the template's, with the prompt's presence for the prompt itself.
bool TessalSchedulesModel::canScheduleChat(const Uuid& id) const {
    if (!with_.tasks->isWritable()) return false;
    const Conversation* chat = preparableChat(id);
    return chat && TessalChatSchedulingPrompt::hasPrompt(chat->messages) && chatSchedulingContext(*chat).has_value();
}

void TessalSchedulesModel::scheduleChat(const QString& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto id = Uuid::parse(conversationID.toStdString());
    // The template does not look at whether the tasks are writable, so that is asked here, and
    // first, before any folder is opened.
    const auto chosen = id && with_.tasks->isWritable() ? chatSchedulingTemplate(*id) : std::nullopt;
    if (!chosen) return;
    QPointer<TessalScheduledTasksModel> model(with_.tasks);
    auto* editor = new TessalScheduledTaskEditor(
        std::nullopt, chosen->definition, chosen->definition.context,
        [model](const TessalScheduledTask& task) { return model && model->save(task); }, with_.tasks->clock());
    // Ownership is settled before the signal, so a handler receives the editor already belonging
    // to the QML side.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    emit scheduledTaskEditorRequested(editor);
}

}  // namespace tessal
